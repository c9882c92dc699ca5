/*
 * Checks the touch interface from layout to clicks by building small scenes of canvases and
 * widgets and asking what came of them. The usual path is to create objects, queue touches under
 * frame numbers, tick the scene, then read click counters, placements or the list of shapes in the
 * overlay. Placements and hit tests answer at once after a change, while clicks and shapes are
 * looked at after a tick. Positions are in pixels with y growing upwards, so an anchor of 1 is the
 * top edge. Most tests share one fixture; the table tests that need untouched press state build a
 * scene per case, and the last test drives the event type without any interface.
 */
#include "platform/ui/ui.h"
#include "support/repo_assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// GoogleTest builds a new fixture for each test, so objects, queued touches and log entries do not
// carry over from one to the next.
struct UiTest : ::testing::Test {
  UiTest() {
    scene.log().SetEchoToStderr(false);
    // This is the reference size, at which the layout scale is 1. Sizes and offsets given to a
    // UiRect can therefore be compared directly with pixels unless a test changes the screen or
    // viewport.
    input.SetScreen({1080, 1920, 320});
  }

  GameObject& MakeCanvas(const std::string& name, int32_t sortOrder = 0) {
    GameObject& root = scene.CreateObject(name);
    root.AddComponent<Canvas>().sortOrder = sortOrder;
    return root;
  }
  /// A child placed with equal anchors at `anchor`, pivot `pivot`.
  GameObject& Place(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pivot,
                    Vec2 offset, Vec2 size) {
    GameObject& o = scene.CreateObject(name, &parent.transform());
    UiRect& r = o.AddComponent<UiRect>();
    // With both anchors on one point the parent adds nothing to the extent, so `size` is the full
    // width and height. With separate anchors it would be added to the span between them.
    r.anchorMin = r.anchorMax = anchor;
    r.pivot = pivot;
    r.offset = offset;
    r.size = size;
    return o;
  }
  /// A 400 x 200 button in the middle of a reference screen, counting clicks.
  Button& CentredButton(GameObject& canvas, int& clicks) {
    GameObject& o = Place(canvas, "Button", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(400, 200));
    Button& b = o.AddComponent<Button>();
    // The listener keeps a reference to the caller's counter, so the counter has to outlive every
    // frame that could still deliver a click.
    b.onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }

  // `at` is in screen pixels even when a smaller viewport is set, and `frame` decides which tick
  // sees the report. A begin and an end queued on successive frames make a tap.
  void Touch(int frame, int32_t finger, TouchPhase phase, Vec2 at) {
    input.Queue(frame, TouchReport{finger, phase, at});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Tick(kFrame);
  }
  Rect RectOf(const GameObject& o) const {
    auto p = ui().PlacementOf(o);
    // A helper that returns a value cannot use ASSERT, so a missing placement is recorded as a
    // failure and an empty rectangle is returned, which keeps the empty optional from being
    // dereferenced.
    EXPECT_TRUE(p.has_value()) << o.name() << " is not laid out";
    return p ? p->rect : Rect{};
  }
  Ui& ui() const { return scene.Module<Ui>(); }
  // Returns a copy of the list, so a reference to an element of the result dies with the
  // statement. Copy the element or keep the whole vector, and call again after a tick to see new
  // shapes.
  std::vector<Overlay::Shape> Shapes() { return scene.Module<Overlay>().shapes(); }

  // Mutable so that the const helpers can still ask for modules. It must stay declared before
  // `input` and `log`, which are initialised from it; members are destroyed in reverse order, so
  // the log capture goes before the scene it listens to.
  mutable Scene scene;
  Input& input = scene.Module<Input>();
  LogCapture log{scene.log()};
};

// The tolerance of a thousandth of a pixel absorbs float rounding in scaled layouts, and `what`
// names the table case in a failure.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

// A bar pinned to the top centre, a panel stretched with a 20-pixel inset
// and a label pinned inside the panel's bottom-left corner, at the
// reference size, at half of it and on a landscape screen (scaled by its
// height, centred by its anchors).
TEST_F(UiTest, LayoutScalesTheReferenceLayoutToFitTheScreen) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& bar = Place(canvas, "Bar", Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0, -40), Vec2(760, 44));
  GameObject& panel = scene.CreateObject("Panel", &canvas.transform());
  UiRect& stretch = panel.AddComponent<UiRect>();
  stretch.anchorMin = Vec2(0);
  stretch.anchorMax = Vec2(1);
  // A negative size on stretched anchors is an inset: 1080 - 40 = 1040 wide. The pivot is left at
  // its default, and the 40 pixels are shared evenly, 20 on each side.
  stretch.size = Vec2(-40);
  GameObject& label = Place(panel, "Label", Vec2(0), Vec2(0), Vec2(10, 10), Vec2(100, 50));
  GameObject& unplaced = scene.CreateObject("Fills", &label.transform());

  struct Case {
    Screen screen;
    Rect bar, panel, label;
  };
  // The bar shows the arithmetic: its top is 40 below the screen's, so its bottom is at 1920 - 40
  // - 44 = 1836. At half size each number halves, giving 960 - 20 - 22 = 918.
  const Case cases[] = {
      {{1080, 1920, 320}, {160, 1836, 760, 44}, {20, 20, 1040, 1880}, {30, 30, 100, 50}},
      {{540, 960, 160}, {80, 918, 380, 22}, {10, 10, 520, 940}, {15, 15, 50, 25}},
      // scale = min(1920 / 1080, 1080 / 1920) = 0.5625
      {{1920, 1080, 96},
       {960 - 213.75f, 1080 - 22.5f - 24.75f, 427.5f, 24.75f},
       {11.25f, 11.25f, 1920 - 22.5f, 1080 - 22.5f},
       {16.875f, 16.875f, 56.25f, 28.125f}},
  };
  for (const Case& c : cases) {
    // No tick follows the change of screen, so the placements below also show that layout is
    // brought up to date when it is asked for.
    input.SetScreen(c.screen);
    const std::string at = std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height);
    ExpectRect(RectOf(canvas), Rect{0, 0, float(c.screen.width), float(c.screen.height)},
               "canvas at " + at);
    ExpectRect(RectOf(bar), c.bar, "bar at " + at);
    ExpectRect(RectOf(panel), c.panel, "panel at " + at);
    ExpectRect(RectOf(label), c.label, "label at " + at);
    ExpectRect(RectOf(unplaced), c.label, "an object without a UiRect fills its parent, at " + at);
  }
}

TEST_F(UiTest, AReportedViewportIsLaidOutInAndTouchesAreMappedIntoIt) {
  GameObject& canvas = MakeCanvas("Canvas");
  int clicks = 0;
  Button& button = CentredButton(canvas, clicks);
  // The layout scale becomes 540 / 1080 = 0.5, so the 400 x 200 button is 200 x 100 about the
  // viewport centre (270, 480), which puts its corner at (170, 430).
  ui().SetViewportSize(540, 960);  // pictures half the size of the 1080 x 1920 screen
  const auto placed = ui().PlacementOf(button.gameObject());
  ASSERT_TRUE(placed);
  ExpectRect(placed->rect, Rect{170, 430, 200, 100}, "viewport pixels");
  ExpectRect(placed->screenRect, Rect{340, 860, 400, 200}, "screen pixels");

  // The mapping is what makes this a hit: (540, 960) halves to (270, 480), inside the button's
  // 170..370 x 430..530. Taken as viewport pixels, the unmapped point would miss it.
  Touch(0, 0, TouchPhase::Began, Vec2(540, 960));  // screen centre = viewport centre
  Touch(1, 0, TouchPhase::Ended, Vec2(540, 960));
  Frames(3);
  EXPECT_EQ(clicks, 1);

  // A zero width leaves the size set earlier in force; it does not fall back to the screen. Only
  // the explicit clear below does that.
  ui().SetViewportSize(0, 960);  // refused
  EXPECT_EQ(ui().viewportSize(), Vec2(540, 960));
  ui().ClearViewportSize();
  EXPECT_EQ(ui().viewportSize(), Vec2(1080, 1920));
}

// Each path is one finger, a frame per step; the button covers 340..740 x
// 860..1060 of the screen.
TEST_F(UiTest, AButtonClicksWhenATouchBeginsAndEndsOverIt) {
  struct Step {
    TouchPhase phase;
    Vec2 at;
  };
  struct Case {
    const char* name;
    int32_t finger;
    std::vector<Step> steps;
    int clicks;
  };
  // `inside2` is a second point within the button, so a release there shows that the finger may
  // wander as long as it ends over the button where it began.
  const Vec2 inside(540, 960), inside2(700, 1000), outside(100, 100);
  const Case cases[] = {
      {"tap inside", 0, {{TouchPhase::Began, inside}, {TouchPhase::Ended, inside}}, 1},
      {"tap outside", 0, {{TouchPhase::Began, outside}, {TouchPhase::Ended, outside}}, 0},
      {"another finger", 7, {{TouchPhase::Began, inside}, {TouchPhase::Ended, inside2}}, 1},
      {"drag out and release outside",
       0,
       {{TouchPhase::Began, inside}, {TouchPhase::Moved, outside}, {TouchPhase::Ended, outside}},
       0},
      {"drag out and back in",
       0,
       {{TouchPhase::Began, inside},
        {TouchPhase::Moved, outside},
        {TouchPhase::Moved, inside2},
        {TouchPhase::Ended, inside2}},
       1},
      {"landing outside, released inside",
       0,
       {{TouchPhase::Began, outside}, {TouchPhase::Moved, inside}, {TouchPhase::Ended, inside}},
       0},
      {"cancelled over it", 0, {{TouchPhase::Began, inside}, {TouchPhase::Cancelled, inside}}, 0},
  };
  for (const Case& c : cases) {
    // A scene per case keeps a press, a frame count or a listener of one path from affecting the
    // next.
    Scene local;
    local.log().SetEchoToStderr(false);
    Input& in = local.Module<Input>();
    in.SetScreen({1080, 1920, 320});
    GameObject& canvas = local.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& o = local.CreateObject("Button", &canvas.transform());
    o.AddComponent<UiRect>().size = Vec2(400, 200);
    int clicks = 0;
    o.AddComponent<Button>().onClick.AddListener([&clicks] { ++clicks; });
    for (size_t i = 0; i < c.steps.size(); ++i)
      in.Queue(int(i), TouchReport{c.finger, c.steps[i].phase, c.steps[i].at});
    // Step i is queued for frame i, and the loop runs one tick more than there are steps, so a
    // click that came late or twice would be counted too.
    for (size_t i = 0; i <= c.steps.size(); ++i) local.Tick(kFrame);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST_F(UiTest, APressedButtonShowsItWhileTheFingerIsOverIt) {
  GameObject& canvas = MakeCanvas("Canvas");
  int clicks = 0;
  Button& button = CentredButton(canvas, clicks);
  button.color = Color{0, 1, 0, 1};
  button.pressedColor = Color{0, 0.5f, 0, 1};
  // The three reports are spread over three frames so that the state can be checked between them:
  // pressed after the first, released in looks after the second, and no click after the last.
  Touch(0, 0, TouchPhase::Began, Vec2(540, 960));
  Touch(1, 0, TouchPhase::Moved, Vec2(10, 10));
  Touch(2, 0, TouchPhase::Ended, Vec2(10, 10));
  Frames(1);
  EXPECT_TRUE(button.pressed());
  ASSERT_FALSE(Shapes().empty());
  // The button's background is its first shape, and no other widget is in the scene, so index 0
  // carries the colour under test.
  EXPECT_EQ(Shapes()[0].color, button.pressedColor);
  Frames(1);
  EXPECT_FALSE(button.pressed()) << "dragged off";
  EXPECT_EQ(Shapes()[0].color, button.color);
  Frames(2);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, TheTopmostTargetTakesTheTouch) {
  GameObject& low = MakeCanvas("Low", 0);
  int clicks = 0;
  Button& button = CentredButton(low, clicks);
  const Vec2 centre(540, 960);
  EXPECT_EQ(ui().ButtonAt(centre), &button);

  // A label on top is no target; a panel on a higher canvas that blocks is.
  GameObject& high = MakeCanvas("High", 5);
  GameObject& label = Place(high, "Label", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(1000, 1000));
  label.AddComponent<Text>().text = "hello";
  EXPECT_EQ(ui().ButtonAt(centre), &button);
  Panel& veil = label.AddComponent<Panel>();
  EXPECT_EQ(ui().ButtonAt(centre), &button) << "a panel that does not block lets it through";
  // From here the veil takes the touch although it is no button: ButtonAt finds nothing, yet
  // IsOverUI is true. The tap that follows must therefore not reach the button underneath.
  veil.blocksTouches = true;
  EXPECT_EQ(ui().ButtonAt(centre), nullptr);
  EXPECT_TRUE(ui().IsOverUI(centre));

  Touch(0, 0, TouchPhase::Began, centre);
  Touch(1, 0, TouchPhase::Ended, centre);
  Frames(3);
  EXPECT_EQ(clicks, 0);

  // Sort order, not creation order, decides: the low canvas rises above.
  low.GetComponent<Canvas>()->sortOrder = 10;
  EXPECT_EQ(ui().ButtonAt(centre), &button);
}

TEST_F(UiTest, ThePointerTestAnswersForButtonsAndBlockingPanelsOnly) {
  GameObject& canvas = MakeCanvas("Canvas");
  int clicks = 0;
  CentredButton(canvas, clicks);
  // Anchored at a tenth of the height, the panel is centred on y = 192 and covers 142..242; the
  // bar below is centred on 0.9 * 1920 = 1728. The touches are aimed at these centres.
  GameObject& panel = Place(canvas, "Panel", Vec2(0.5f, 0.1f), Vec2(0.5f), Vec2(0), Vec2(400, 100));
  panel.AddComponent<Panel>().blocksTouches = true;
  GameObject& bar = Place(canvas, "Bar", Vec2(0.5f, 0.9f), Vec2(0.5f), Vec2(0), Vec2(400, 100));
  bar.AddComponent<Panel>();  // decoration
  bar.AddComponent<Slider>();
  // The answers below depend on this test being installed in the input module, so there is no
  // point in going on without it.
  ASSERT_TRUE(input.hasPointerOverUITest());

  Touch(0, 1, TouchPhase::Began, Vec2(540, 960));   // the button
  Touch(0, 2, TouchPhase::Began, Vec2(540, 192));   // the blocking panel
  Touch(0, 3, TouchPhase::Began, Vec2(540, 1728));  // the bar
  Touch(0, 4, TouchPhase::Began, Vec2(20, 20));     // nothing
  // Polling alone brings in the touches queued for frame 0. The scene is not ticked, so no widget
  // has reacted to them when the questions are asked.
  input.Poll();
  EXPECT_TRUE(input.IsPointerOverUI(1));
  EXPECT_TRUE(input.IsPointerOverUI(2));
  EXPECT_FALSE(input.IsPointerOverUI(3));
  EXPECT_FALSE(input.IsPointerOverUI(4));
  EXPECT_FALSE(input.IsPointerOverUI(9)) << "a finger that is not down";
}

TEST_F(UiTest, GroupAlphaMultipliesDownTheTree) {
  GameObject& canvas = MakeCanvas("Canvas");
  CanvasGroup& outer = canvas.AddComponent<CanvasGroup>();
  // The two groups give 0.5 * 0.5 = 0.25 for what is inside. The image's own 0.8 makes that 0.2,
  // while the opaque text stays at 0.25.
  outer.SetAlpha(0.5f);
  GameObject& inner = Place(canvas, "Inner", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(500, 500));
  inner.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  Panel& image = inner.AddComponent<Panel>();
  image.color = Color{1, 0, 0, 0.8f};
  Text& text = inner.AddComponent<Text>();
  text.text = "x";
  Frames(1);
  ASSERT_EQ(Shapes().size(), 2u);
  EXPECT_NEAR(Shapes()[0].color.a, 0.2f, 1e-6f);
  EXPECT_NEAR(Shapes()[1].color.a, 0.25f, 1e-6f);
  EXPECT_NEAR(ui().PlacementOf(inner)->alpha, 0.25f, 1e-6f);

  // Alpha is kept within 0..1: 7 is stored as 1 and -1 as 0. After a NaN it must still read 0, so
  // that no NaN gets into the products down the tree.
  outer.SetAlpha(7);
  EXPECT_EQ(outer.alpha(), 1);
  outer.SetAlpha(-1);
  EXPECT_EQ(outer.alpha(), 0);
  outer.SetAlpha(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(outer.alpha(), 0);
}

// Every way of hiding a button: it is then neither drawn nor clicked.
TEST_F(UiTest, HiddenWidgetsAreNotDrawnAndNotClickable) {
  struct Case {
    const char* name;
    // The table's lambdas capture nothing, so they convert to a plain function pointer and receive
    // the objects of the current case as arguments.
    void (*hide)(GameObject& canvas, Button& button);
  };
  const Case cases[] = {
      {"object inactive", [](GameObject&, Button& b) { b.gameObject().SetActive(false); }},
      {"canvas object inactive", [](GameObject& c, Button&) { c.SetActive(false); }},
      {"button disabled", [](GameObject&, Button& b) { b.SetEnabled(false); }},
      {"canvas disabled",
       [](GameObject& c, Button&) { c.GetComponent<Canvas>()->SetEnabled(false); }},
      {"group alpha 0", [](GameObject& c, Button&) { c.AddComponent<CanvasGroup>().SetAlpha(0); }},
  };
  for (const Case& c : cases) {
    Scene local;
    local.log().SetEchoToStderr(false);
    Input& in = local.Module<Input>();
    in.SetScreen({1080, 1920, 320});
    GameObject& canvas = local.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& o = local.CreateObject("Button", &canvas.transform());
    o.AddComponent<UiRect>().size = Vec2(400, 200);
    Button& button = o.AddComponent<Button>();
    button.label = "GO";
    int clicks = 0;
    button.onClick.AddListener([&clicks] { ++clicks; });
    local.Tick(kFrame);
    // Two shapes are the background and the "GO" label. Seeing them first proves that the empty
    // list further down comes from hiding the button, not from a scene that never drew it.
    ASSERT_EQ(local.Module<Overlay>().shapes().size(), 2u) << c.name << ": drawn while shown";

    c.hide(canvas, button);
    in.Queue(0, TouchReport{0, TouchPhase::Began, Vec2(540, 960)});
    in.Queue(1, TouchReport{0, TouchPhase::Ended, Vec2(540, 960)});
    for (int i = 0; i < 3; ++i) local.Tick(kFrame);
    EXPECT_TRUE(local.Module<Overlay>().shapes().empty()) << c.name;
    EXPECT_EQ(clicks, 0) << c.name;
    EXPECT_EQ(local.Module<Ui>().ButtonAt(Vec2(540, 960)), nullptr) << c.name;
  }
}

TEST_F(UiTest, ANonInteractableButtonLooksDisabledAndDoesNotClick) {
  GameObject& canvas = MakeCanvas("Canvas");
  int clicks = 0;
  Button& button = CentredButton(canvas, clicks);
  CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
  // Switching the group off reaches the button below it without touching the button's own flag. It
  // is still drawn, in its disabled colour, unlike a hidden one.
  group.interactable = false;
  Touch(0, 0, TouchPhase::Began, Vec2(540, 960));
  Touch(1, 0, TouchPhase::Ended, Vec2(540, 960));
  Frames(3);
  EXPECT_EQ(clicks, 0);
  ASSERT_FALSE(Shapes().empty());
  EXPECT_EQ(Shapes()[0].color, button.disabledColor);

  group.interactable = true;
  // Either flag alone is enough to stop the button being a target: here the group allows it and
  // the button itself does not.
  button.interactable = false;
  EXPECT_EQ(ui().ButtonAt(Vec2(540, 960)), nullptr);
  button.interactable = true;
  EXPECT_EQ(ui().ButtonAt(Vec2(540, 960)), &button);
}

// Two fingers lift off the button in one frame; the first click hides the
// button's interface, so the second finger clicks nothing.
TEST_F(UiTest, AClickThatHidesItsButtonEndsOtherPressesOnIt) {
  GameObject& canvas = MakeCanvas("PopUp");
  int clicks = 0;
  Button& button = CentredButton(canvas, clicks);
  // Listeners run in the order they were added, so the counter goes up before this one hides the
  // canvas. The second finger's release, in the same frame, then finds the press ended and the
  // count stays at 1.
  button.onClick.AddListener([&canvas] { canvas.SetActive(false); });
  Touch(0, 0, TouchPhase::Began, Vec2(500, 950));
  Touch(0, 1, TouchPhase::Began, Vec2(600, 970));
  Touch(1, 0, TouchPhase::Ended, Vec2(500, 950));
  Touch(1, 1, TouchPhase::Ended, Vec2(600, 970));
  Frames(3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, TheSliderStoresItsValueAndDrawsItClamped) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& o = Place(canvas, "Bar", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(800, 60));
  Slider& slider = o.AddComponent<Slider>();
  // The inset is taken off both ends, which leaves 800 - 2 * 10 = 780 pixels to fill. A value of 5
  // in 0..10 fills half of that, 390.
  slider.fillInset = 10;
  struct Case {
    float value, min, max;
    float normalized;  // also the share of the 780-pixel inner width drawn filled
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Besides plain clamping, the table fixes the awkward inputs: a NaN value, a range of no width
  // (1..1) and a reversed one (1..0) all normalise to 0, without a division by zero showing
  // through.
  const Case cases[] = {
      {0.25f, 0, 1, 0.25f}, {1.7f, 0, 1, 1}, {-0.3f, 0, 1, 0}, {5, 0, 10, 0.5f},
      {nan, 0, 1, 0},       {0.5f, 1, 1, 0}, {0.5f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    slider.value = c.value;
    slider.minValue = c.min;
    slider.maxValue = c.max;
    const std::string what = "value " + std::to_string(c.value) + " in " + std::to_string(c.min) +
                             ".." + std::to_string(c.max);
    EXPECT_EQ(slider.normalizedValue(), c.normalized) << what;
    // NaN is unequal to itself, so the check that the value is stored unclamped would fail for it
    // even if it were kept exactly.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(slider.value, c.value) << "stored as given, " << what;
    }
    Frames(1);
    const auto shapes = Shapes();
    ASSERT_FALSE(shapes.empty()) << what;
    EXPECT_EQ(shapes[0].rect.width, 800) << "the background, " << what;
    if (c.normalized > 0) {
      ASSERT_EQ(shapes.size(), 2u) << what;
      EXPECT_NEAR(shapes[1].rect.width, 780 * c.normalized, 1e-3f) << what;
      EXPECT_EQ(shapes[1].rect.x, shapes[0].rect.x + 10) << what;
    } else {
      EXPECT_EQ(shapes.size(), 1u) << "nothing filled, " << what;
    }
  }
}

TEST_F(UiTest, AScaledRectGrowsRoundItsPivotWithEverythingUnderIt) {
  GameObject& canvas = MakeCanvas("Canvas");
  // A 400 x 200 card centred on the reference screen, a 100 x 50 corner
  // piece 20 in from its top-left corner.
  GameObject& card = Place(canvas, "Card", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(400, 200));
  GameObject& corner = Place(card, "Corner", Vec2(0, 1), Vec2(0, 1), Vec2(20, -20), Vec2(100, 50));
  Panel& panel = corner.AddComponent<Panel>();
  panel.cornerRadius = 10;
  // The centre pivot stays at (540, 960), so the card shrinks to 440..640 x 910..1010. The corner
  // piece halves in offset as well as size: its top is 1010 - 10 and its bottom 25 lower, at 975.
  // Its corner radius goes from 10 to 5.
  card.GetComponent<UiRect>()->scale = 0.5f;
  ExpectRect(RectOf(card), Rect{540 - 100, 960 - 50, 200, 100}, "card at half size");
  ExpectRect(RectOf(corner), Rect{440 + 10, 1010 - 10 - 25, 50, 25}, "its corner piece with it");
  Frames(1);
  ASSERT_EQ(Shapes().size(), 1u);
  EXPECT_NEAR(Shapes()[0].cornerRadius, 5, 1e-4f);
  // The scale-in starts from its own size each time it comes on and ends at 1.
  UiScaleIn& grow = card.AddComponent<UiScaleIn>();
  grow.from = 0.6f;
  grow.duration = 0.25f;
  // Switching off and on again restarts the growth, and the card has its starting scale at once,
  // before any tick.
  grow.SetEnabled(false);
  grow.SetEnabled(true);
  EXPECT_NEAR(card.GetComponent<UiRect>()->scale, 0.6f, 1e-5f);
  // Eight frames are 8 / 60 = 0.133 s of 0.25 s. A linear growth from 0.6 to 1 would be at about
  // 0.81, and the bounds also make sure that it has not finished yet.
  Frames(8);  // half way in time: an out-ease is past half way in size
  const float half = card.GetComponent<UiRect>()->scale;
  EXPECT_GT(half, 0.8f);
  EXPECT_LT(half, 1.0f);
  // Sixteen frames in all last 0.267 s, just over the duration, so the scale has to land on 1
  // exactly, not merely near it.
  Frames(8);
  EXPECT_EQ(card.GetComponent<UiRect>()->scale, 1.0f);
}

TEST_F(UiTest, ATriangleIsOneShapePointingItsWayAndAnOutlineRingsTheText) {
  GameObject& canvas = MakeCanvas("Canvas");
  Triangle& head = Place(canvas, "Head", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(140, 96))
                       .AddComponent<Triangle>();
  head.direction = TriangleDirection::Left;
  Text& label = Place(canvas, "Label", Vec2(0.5f), Vec2(0.5f), Vec2(0, 300), Vec2(600, 100))
                    .AddComponent<Text>();
  label.text = "SWIPE";
  label.outlineWidth = 4;
  label.outlineColor = Color{0, 0, 0, 0.8f};
  Frames(1);
  std::vector<Overlay::Shape> shapes = Shapes();
  // One shape for the triangle and nine for the text. Shapes are listed in drawing order, so the
  // letters must come last or their outline would cover them.
  ASSERT_EQ(shapes.size(), 1u + 9u);
  EXPECT_EQ(shapes[0].kind, Overlay::Shape::Kind::Triangle);
  EXPECT_EQ(shapes[0].direction, 3);
  ExpectRect(shapes[0].rect, Rect{540 - 70, 960 - 48, 140, 96}, "the triangle fills its rect");
  // Eight dark copies round the letters, then the letters themselves on top.
  for (int i = 1; i < 9; ++i) {
    EXPECT_EQ(shapes[i].color, (Color{0, 0, 0, 0.8f}));
    // The distance is the same for all eight copies, so the diagonal ones lie on the circle of
    // radius 4 too, not at the corners of a square, which would be about 5.66 away.
    EXPECT_NEAR(glm::length(shapes[i].position - shapes[9].position), 4, 1e-3f);
  }
  EXPECT_EQ(shapes[9].color, (Color{1, 1, 1, 1}));
  label.outlineWidth = 0;
  Frames(1);
  EXPECT_EQ(Shapes().size(), 2u);
}

TEST_F(UiTest, TheInterfaceIsGoneFromTheOverlayWithItsLastCanvas) {
  GameObject& canvas = MakeCanvas("Canvas");
  Place(canvas, "Panel", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100, 100)).AddComponent<Panel>();
  Frames(1);
  EXPECT_EQ(Shapes().size(), 1u);
  scene.Destroy(canvas);
  // The object is destroyed between frames; ticks then have to clear the shapes already in the
  // overlay, even though no canvas is left to draw new ones.
  Frames(2);
  EXPECT_TRUE(Shapes().empty());
  EXPECT_EQ(ui().canvasCount(), 0u);
}

// Adds a real font to the fixture, for checks that depend on measured text.
struct FontFixture : UiTest {
  static std::shared_ptr<const Font> LoadFont() {
    const std::string root = test_support::RepoAssets().string();
    auto font = Font::Load(root + "/Fonts/DejaVuSans-Bold.ttf");
    EXPECT_TRUE(font) << font.error();
    // A font that fails to load is reported here and comes back as null, so a caller has to assert
    // on the pointer before measuring with it.
    return font ? std::move(font).value() : nullptr;
  }
};

// Text is placed by the top of its first line; the block of lines is
// aligned in its rectangle, and shrinks to fit it when asked to.
TEST_F(FontFixture, TextIsAlignedInItsRectangleAndMayShrinkToFit) {
  auto font = LoadFont();
  ASSERT_TRUE(font);
  scene.Module<Overlay>().SetFont(font);
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& o = Place(canvas, "Title", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(600, 400));
  Text& text = o.AddComponent<Text>();
  text.text = "WOW LEVEL 1\nCOMPLETED!";
  text.fontSize = 60;
  const Rect r = RectOf(o);  // 240..840 x 760..1160
  // Measured with the same font and size as the drawn text, so the expected positions hold for any
  // font metrics. The screen is at reference size, so 60 units are 60 pixels.
  const float h = font->MeasureText(text.text, 60).y;

  struct Case {
    TextAlign align;
    VerticalAlign vertical;
    Vec2 position;
  };
  // The x is the left edge, centre or right edge to match the alignment. The y is the top of the
  // block: the rectangle's top, its middle plus half the block's height, or its bottom plus the
  // whole height.
  const Case cases[] = {
      {TextAlign::Left, VerticalAlign::Top, {r.x, r.yMax()}},
      {TextAlign::Center, VerticalAlign::Middle, {r.x + 300, r.y + 200 + h / 2}},
      {TextAlign::Right, VerticalAlign::Bottom, {r.xMax(), r.y + h}},
  };
  for (const Case& c : cases) {
    text.alignment = c.align;
    text.verticalAlignment = c.vertical;
    Frames(1);
    ASSERT_EQ(Shapes().size(), 1u);
    const Overlay::Shape s = Shapes()[0];
    EXPECT_EQ(scene.Module<Overlay>().TextOf(s), text.text) << "both lines in one shape";
    EXPECT_EQ(s.align, c.align);
    EXPECT_NEAR(s.position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(s.position.y, c.position.y, 1e-3f);
    EXPECT_EQ(s.sizePixels, 60);
  }

  text.fontSize = 400;  // far too wide for 600 pixels
  Frames(1);
  EXPECT_EQ(Shapes()[0].sizePixels, 400) << "no shrinking unless asked";
  // The chosen size is not fixed by the test, only that it is below 400 and that both lines,
  // measured at that size, fit 600 x 400 with a hundredth of a pixel to spare for rounding.
  text.shrinkToFit = true;
  Frames(1);
  const float size = Shapes()[0].sizePixels;
  EXPECT_LT(size, 400);
  const Vec2 m = font->MeasureText(text.text, size);
  EXPECT_LE(m.x, 600 + 1e-2f);
  EXPECT_LE(m.y, 400 + 1e-2f);
}

TEST(UiEventTest, ListenersRunInOrderGuardedAndNeverOnDeadOwners) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  LogCapture log(scene.log());
  UiEvent event;
  std::vector<std::string> calls;
  GameObject* owner = &scene.CreateObject("Owner");
  // Declared before the first listener, which captures it by reference and reads it only during
  // the call, when it holds the id of "b".
  UiEvent::Id second = 0;
  event.AddListener([&] {
    calls.push_back("a");
    event.RemoveListener(second);                         // removed before its turn
    event.AddListener([&] { calls.push_back("late"); });  // waits for the next call
  });
  second = event.AddListener([&] { calls.push_back("b"); });
  event.AddListener([&] {
    calls.push_back("c");
    // The exception must not leave Invoke or stop the listeners after it: "owned" still runs, and
    // the log gets one error made of the name passed to Invoke and the message.
    throw std::runtime_error("boom");
  });
  event.AddListener(*owner, [&] { calls.push_back("owned"); });
  event.Invoke(scene, "click");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "owned"}));
  EXPECT_EQ(log.Errors("click: boom"), 1);

  calls.clear();
  scene.Destroy(*owner);
  // Carries out the pending destruction now, since this test never ticks the scene. The owned
  // listener must then be skipped.
  scene.FlushDestroyed();
  event.Invoke(scene, "click");
  // The first listener runs again and adds another "late", but that one waits in turn. Only the
  // "late" added during the first call is heard, so it appears once.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "late"}));
}

}  // namespace
}  // namespace engine
