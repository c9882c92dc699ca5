/*
 * Tests the scene's overlay both as a list of shapes and as drawn pixels. The drawing tests queue
 * text or rectangles, render a frame and look for dark or coloured pixels where the shapes should
 * be; the plain tests need no GL context and inspect the list directly. Shapes stay queued across
 * a tick and are dropped by the first draw call after it, so a test that draws several frames must
 * tick between them. Coordinates are pixels with y growing upward.
 */
#include <gtest/gtest.h>

#include <climits>

#include "gl_fixture.h"
#include "platform/render/render.h"

namespace engine {
namespace {

using testing::GlTest;
using testing::kHeight;
using testing::kWidth;

// Bounding box of the pixels that are dark (the text is black on the sky).
struct Ink {
  // The limits start inside out so that the first dark pixel sets all four. With no ink the
  // minimum stays above the maximum and count is 0.
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN, count = 0;
};
Ink FindInk(const Image& image) {
  Ink ink;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Rgba8 p = image.At(x, y);
      // The sum runs from 0 to 765, so 150 also takes in most of the dark edge pixels that are
      // blended with the sky.
      if (p.r + p.g + p.b > 150) continue;
      ++ink.count;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  }
  return ink;
}

struct OverlayDrawTest : GlTest {
  Overlay& overlay() { return scene.Module<Overlay>(); }
};

TEST_F(OverlayDrawTest, TextInksGlyphPixelsWhereItWasMeasuredToBe) {
  // Measuring needs a font, so this comes before MeasureText; without one the result is zero.
  overlay().SetFont(renderer->font());
  const Vec2 anchor{kWidth / 2.0f, kHeight / 2.0f};
  const float size = 40;
  struct Case {
    TextAlign align;
    float expectedLeft;
  };
  const Vec2 measured = overlay().MeasureText("Lash", size);
  ASSERT_GT(measured.x, size);
  // The anchor is at x = 135. If the text measured 90 wide, its left edge would be at 135, 90 and
  // 45 for the three alignments.
  for (Case c :
       {Case{TextAlign::Left, anchor.x}, Case{TextAlign::Center, anchor.x - measured.x / 2},
        Case{TextAlign::Right, anchor.x - measured.x}}) {
    overlay().DrawText("Lash", anchor, size, Color{0, 0, 0, 1}, c.align);
    Ink ink = FindInk(Frame());
    SCOPED_TRACE(static_cast<int>(c.align));
    EXPECT_GT(ink.count, 200);
    EXPECT_NEAR(ink.minX, c.expectedLeft, 5);
    EXPECT_NEAR(ink.maxX, c.expectedLeft + measured.x, 5);
    EXPECT_LE(ink.maxY, anchor.y + 1) << "text hangs below its top";
    EXPECT_NEAR(ink.minY, anchor.y - measured.y, size * 0.3f);
    scene.Tick(0.01f);  // a new frame: the next Draw starts afresh
  }
}

TEST_F(OverlayDrawTest, LinesStackDownwardByTheLineHeight) {
  overlay().DrawText("H\nH", {20, kHeight - 20.0f}, 30, Color{0, 0, 0, 1});
  Image image = Frame();
  // The column through the first H's left stem: two runs of ink.
  Ink ink = FindInk(image);
  ASSERT_GT(ink.count, 0);
  // Two pixels in from the leftmost ink lands inside the stem instead of on its blended edge.
  const int column = ink.minX + 2;
  std::vector<int> runStarts;
  bool inside = false;
  // Scans from the top of the screen down, so a run starts at the top of a letter and the upper H
  // comes first.
  for (int y = kHeight - 1; y >= 0; --y) {
    Rgba8 p = image.At(column, y);
    bool dark = p.r + p.g + p.b <= 150;
    if (dark && !inside) runStarts.push_back(y);
    inside = dark;
  }
  ASSERT_EQ(runStarts.size(), 2u);
  // Both runs start at the top of the same letter, so their distance is the line height whatever
  // the letter's own height.
  EXPECT_NEAR(runStarts[0] - runStarts[1], renderer->font()->LineHeight(30), 2);
}

TEST_F(OverlayDrawTest, RoundedCornersLeaveTheCornerPixelsOut) {
  // Covers x 40 to 160 and y 100 to 180. With radius 30 the lower left arc is centred on (70,
  // 130), and (42, 102) lies about 39.6 away from it, outside the arc.
  const Rect box{40, 100, 120, 80};
  overlay().DrawRect(box, Color{0, 0, 0, 1}, 30);
  overlay().DrawRect({200, 100, 40, 40}, Color{0, 0, 0, 1});  // square corners
  Image image = Frame();
  const auto dark = [&](int x, int y) {
    Rgba8 p = image.At(x, y);
    return p.r + p.g + p.b < 30;
  };
  EXPECT_TRUE(dark(100, 140));
  // The left edge is straight between y = 130 and y = 150, so a pixel just inside it is filled.
  EXPECT_TRUE(dark(41, 140)) << "straight edge inside";
  EXPECT_FALSE(dark(42, 102)) << "corner cut by the radius";
  EXPECT_FALSE(dark(157, 177));
  EXPECT_TRUE(dark(201, 101)) << "no radius: square corner";
  EXPECT_FALSE(dark(38, 140)) << "outside the rect";
}

TEST_F(OverlayDrawTest, LaterShapesPaintOverEarlierOnesAndAlphaBlends) {
  overlay().DrawRect({0, 0, 100, 100}, Color{1, 0, 0, 1});
  overlay().DrawRect({0, 0, 50, 50}, Color{0, 0, 1, 1});
  overlay().DrawRect({50, 50, 50, 50}, Color{0, 0, 1, 0.5f});
  Image image = Frame();
  EXPECT_EQ(image.At(25, 25), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(image.At(75, 25), (Rgba8{255, 0, 0, 255}));
  Rgba8 mixed = image.At(75, 75);
  // Half blue over full red leaves 255 * 0.5 = 127.5 of each.
  EXPECT_NEAR(mixed.r, 128, 3);
  EXPECT_NEAR(mixed.b, 128, 3);
}

TEST(Overlay, ANewFrameDropsThePreviousFramesShapes) {
  Scene scene;
  Overlay& overlay = scene.Module<Overlay>();
  overlay.DrawRect({0, 0, 10, 10}, Color{});
  overlay.DrawText("hi", {0, 0}, 12, Color{});
  ASSERT_EQ(overlay.shapes().size(), 2u);
  EXPECT_EQ(overlay.TextOf(overlay.shapes()[1]), "hi");
  scene.Tick(0.01f);
  // Clearing waits for the next draw call, so a frame rendered after the tick still shows the
  // overlay.
  EXPECT_EQ(overlay.shapes().size(), 2u) << "kept until something draws in the new frame";
  overlay.DrawText("again", {0, 0}, 12, Color{});
  ASSERT_EQ(overlay.shapes().size(), 1u);
  EXPECT_EQ(overlay.TextOf(overlay.shapes()[0]), "again");
}

TEST(Overlay, IgnoresShapesThatCannotBeDrawnAndClampsTheCornerRadius) {
  Scene scene;
  Overlay& overlay = scene.Module<Overlay>();
  // Comparisons with NaN are false, so a test for sizes of zero or less would not catch it by
  // itself.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  overlay.DrawRect({0, 0, 0, 10}, Color{});
  overlay.DrawRect({0, 0, 10, -1}, Color{});
  overlay.DrawRect({nan, 0, 10, 10}, Color{});
  overlay.DrawText("", {0, 0}, 12, Color{});
  overlay.DrawText("x", {0, 0}, 0, Color{});
  overlay.DrawText("x", {0, nan}, 12, Color{});
  EXPECT_TRUE(overlay.shapes().empty());
  overlay.DrawRect({0, 0, 40, 10}, Color{}, 50);
  overlay.DrawRect({0, 0, 40, 10}, Color{}, -3);
  ASSERT_EQ(overlay.shapes().size(), 2u);
  // The radius is limited to half the shorter side: 50 on a 40 by 10 rectangle becomes 5, and a
  // negative one becomes 0.
  EXPECT_EQ(overlay.shapes()[0].cornerRadius, 5);
  EXPECT_EQ(overlay.shapes()[1].cornerRadius, 0);
  EXPECT_EQ(overlay.MeasureText("x", 12), Vec2(0)) << "no font: nothing to measure with";
}

}  // namespace
}  // namespace engine
