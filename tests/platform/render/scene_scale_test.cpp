/*
 * Plays simulated devices against the governor that picks the scene's scale, then checks that the
 * renderer honours such a scale. In the simulation the loop is closed: the scale sets the frame
 * time, the frame time is fed back, and the governor may answer with a new scale. No clock or GPU
 * is involved there, so minutes of play run at once and repeat exactly. The drawing tests compare
 * frames at reduced scale with a full one, and the overlay must not change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gl_fixture.h"
#include "platform/render/render.h"

namespace engine {
namespace {

// A device whose frame costs `fixed` seconds plus `perScreen` seconds for a
// scene at scale 1 (pixels: the scale squared), shown at the next refresh
// of a 60 Hz display, as a browser's animation frames are.
struct Device {
  double fixed = 0.004;
  double perScreen = 0.010;
  double Frame(float scale) const {
    const double work = fixed + perScreen * scale * scale;
    // Rounds up to whole refreshes: 0.014 s is 0.84 of one and takes 1/60 s, 0.044 s is 2.64 and
    // takes 3/60 s. The small subtraction keeps work of exactly one refresh from being rounded up
    // to two.
    return std::ceil(work * 60 - 1e-9) / 60;
  }
};

// What one run showed: how often the scale changed, the smallest scale seen and the simulated
// time, which can end slightly past the time asked for.
struct Played {
  int changes = 0;
  float lowest = 1;
  double seconds = 0;
};

// Feeds the governor frames until the simulated time is up. The governor is the caller's, so a
// second call carries on from the state the first one left.
Played Play(SceneScale& governor, const Device& device, double seconds) {
  Played run;
  while (run.seconds < seconds) {
    const double frame = device.Frame(governor.scale());
    run.seconds += frame;
    if (governor.AddFrame(frame)) ++run.changes;
    run.lowest = std::min(run.lowest, governor.scale());
  }
  return run;
}

TEST(SceneScale, FollowsWhatTheDeviceCanAfford) {
  struct Case {
    const char* what;
    Device device;
    float floor;
    float lowest, highest;  // where the scale ends up
  } cases[] = {
      {"a desktop GPU keeps the full picture", {0.002, 0.008}, 1.0f / 3, 1, 1},
      {"a phone at three device pixels per CSS pixel: about half",
       {0.004, 0.040},
       1.0f / 3,
       0.4f,
       0.65f},
      {"a device too slow for any scale stays at the floor",
       {0.030, 0.100},
       1.0f / 3,
       1.0f / 3,
       1.0f / 3},
      {"a floor of 1 never scales", {0.004, 0.100}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SceneScale governor(60, c.floor);
    Play(governor, c.device, 30);
    EXPECT_GE(governor.scale(), c.lowest - 1e-4f) << c.what;
    EXPECT_LE(governor.scale(), c.highest + 1e-4f) << c.what;
    EXPECT_GE(governor.scale(), c.floor) << c.what;
    // Picks the phone's row: the others end at full scale or at their floor, where the frames need
    // not fit.
    if (c.highest < 1 && c.lowest > c.floor) {
      EXPECT_LE(c.device.Frame(governor.scale()), 1.0 / 60 + 1e-9)
          << c.what << ": the frames fit the budget unless at the floor";
    }
  }
}

TEST(SceneScale, ShrinksWithinASecondOfSlowFramesAndGrowsBackWhenThereIsRoom) {
  SceneScale governor(60, 1.0f / 3);
  // Fits at a scale of about 0.375, just above the floor of 1/3, while a full-size frame takes 0.1
  // s.
  const Device slow{0.004, 0.090};
  const Played shrinking = Play(governor, slow, 1.5);
  EXPECT_LT(governor.scale(), 0.5f) << "slow frames shrink at once, in proportion";
  // So few changes mean that the scale jumps close to its goal rather than creeping there.
  EXPECT_LE(shrinking.changes, 3);
  const Device fast{0.002, 0.006};
  Play(governor, fast, 60);
  EXPECT_EQ(governor.scale(), 1) << "room again: back to the full picture";
}

TEST(SceneScale, ScaleThatJustMissesTheBudgetDoesNotFlicker) {
  // Fits at about 0.66, misses above it: each probe up is taken back and
  // the probes grow rarer.
  SceneScale governor(60, 1.0f / 3);
  const Device device{0.004, 0.028};
  // The first ten seconds let the scale settle; their changes are not counted.
  Play(governor, device, 10);
  const Played later = Play(governor, device, 120);
  EXPECT_LE(later.changes, 10) << "two minutes of play, few changes";
  EXPECT_LE(device.Frame(governor.scale()), 1.0 / 60 + 1e-9);
}

TEST(SceneScale, SingleSlowFramesAndPausesMoveNothing) {
  SceneScale governor(60, 1.0f / 3);
  int changes = 0;
  for (int i = 0; i < 600; ++i) {
    double frame = 1.0 / 60;
    if (i % 10 == 0) frame = 0.1;  // a garbage collection now and then
    // 300 is also a multiple of 10, so this must come after the line above to replace its 0.1.
    if (i == 300) frame = 5;       // the tab was away
    if (i == 301) frame = std::numeric_limits<double>::quiet_NaN();
    if (i == 302) frame = -1;
    changes += governor.AddFrame(frame);
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(governor.scale(), 1);
}

TEST(SceneScale, FloorAndRefreshRateChangesHold) {
  SceneScale governor(60, 0.5f);
  // The fixed cost alone exceeds the budget, which drives the scale down to its floor.
  Play(governor, {0.030, 0.100}, 5);
  EXPECT_FLOAT_EQ(governor.scale(), 0.5f);
  governor.SetFloor(0.75f);
  EXPECT_FLOAT_EQ(governor.scale(), 0.75f) << "kept above a new floor";
  governor.SetFloor(std::numeric_limits<float>::quiet_NaN());
  // A floor that is not a number counts as 1, and the scale is lifted with it.
  EXPECT_EQ(governor.floor(), 1);
  EXPECT_EQ(governor.scale(), 1);
  SceneScale fastDisplay(120, 0.25f);
  EXPECT_DOUBLE_EQ(fastDisplay.budgetSeconds(), 1.0 / 120);
  // Two seconds of frames that each last twice the budget of 1/120 s.
  for (int i = 0; i < 120; ++i) fastDisplay.AddFrame(1.0 / 60);
  EXPECT_LT(fastDisplay.scale(), 1) << "60 fps misses a 120 Hz display's budget";
  fastDisplay.SetRefreshRate(60);
  const float kept = fastDisplay.scale();
  for (int i = 0; i < 30; ++i) fastDisplay.AddFrame(1.0 / 60);
  EXPECT_EQ(fastDisplay.scale(), kept) << "within the new budget: no shrink";
}

// ------------------------------------------------------------ drawing

using testing::At;
using testing::Difference;
using testing::GlTest;
using testing::kHeight;
using testing::kWidth;

struct ScaledSceneTest : GlTest {
  // Puts the full scale back, so that the next test to use this renderer does not draw a reduced
  // scene.
  void TearDown() override { renderer->SetSceneScale(1); }
};

TEST_F(ScaledSceneTest, TheSceneIsDrawnSmallerAndStretchedWhileTheOverlayKeepsItsPixels) {
  Camera& camera = AddCamera({0, 2, -8}, {0, 0, 0});
  AddLight();
  const Vec3 spots[] = {{-1.6f, 0, 0}, {1.6f, 0, 0}};
  AddMesh(PrimitiveMesh::Box, spots[0], {0.9f, 0.1f, 0.1f, 1});
  AddMesh(PrimitiveMesh::Box, spots[1], {0.1f, 0.2f, 0.9f, 1});
  // Called again after the Tick in each round, so that the pictures compared hold the same HUD.
  const auto drawHud = [&] {
    Overlay& overlay = scene.Module<Overlay>();
    overlay.DrawRect({10, kHeight - 70.0f, 200, 60}, {0.1f, 0.1f, 0.1f, 1}, 8);
    overlay.DrawText("Level 12", {20, kHeight - 20.0f}, 28, {1, 1, 1, 1});
  };

  drawHud();
  const Image full = Frame();
  EXPECT_EQ(renderer->stats().sceneWidth, kWidth);

  // Half: whole blocks of 2 x 2; 0.7: smoothed.
  for (const float scale : {0.5f, 0.7f}) {
    SCOPED_TRACE(scale);
    renderer->SetSceneScale(scale);
    scene.Tick(0.01f);
    drawHud();
    const Image scaled = Frame();
    // The scene's size is rounded to the nearest whole pixel, not cut off.
    EXPECT_EQ(renderer->stats().sceneWidth, std::lround(kWidth * scale));
    EXPECT_EQ(renderer->stats().sceneHeight, std::lround(kHeight * scale));

    // The scene in the same places and colours, filling the whole picture.
    for (const Vec3& spot : spots) {
      const Vec2 at = ScreenOf(camera, spot);
      // Stretching softens edges and shading, so the colours need only be close.
      EXPECT_LT(Difference(At(full, at), At(scaled, at)), 40);
    }
    // A point by the corner and one on the middle column show that the smaller scene is stretched
    // over the picture rather than left in a part of it.
    EXPECT_LT(Difference(full.At(kWidth - 3, 3), scaled.At(kWidth - 3, 3)), 40);
    EXPECT_LT(Difference(full.At(kWidth / 2, kHeight / 3), scaled.At(kWidth / 2, kHeight / 3)), 40);

    // The HUD card and its text: the very same pixels at every scale.
    int differing = 0;
    // Stays two pixels inside the card, clear of its border, where the scene may show through.
    for (int y = kHeight - 68; y < kHeight - 12; ++y) {
      for (int x = 12; x < 208; ++x) differing += Difference(full.At(x, y), scaled.At(x, y)) > 3;
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(SceneScaleSetting, OutOfRangeScalesAreClamped) {
  testing::Gl& gl = testing::Gl::Get();
  ASSERT_TRUE(gl.renderer) << gl.error;
  Renderer& renderer = *gl.renderer;
  renderer.SetSceneScale(0);
  EXPECT_FLOAT_EQ(renderer.sceneScale(), 1.0f / 16);
  renderer.SetSceneScale(7);
  EXPECT_EQ(renderer.sceneScale(), 1);
  // Ending on a value that yields 1 also leaves the shared renderer at full scale.
  renderer.SetSceneScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(renderer.sceneScale(), 1);
}

}  // namespace
}  // namespace engine
