// Cost of the interface per frame: laying out and drawing a HUD under a
// result pop-up (the most the game shows at once), and one hit test, as a
// landing finger costs.
#include "platform/ui/ui.h"

#include <benchmark/benchmark.h>

#include <string>

namespace engine {
namespace {

// Creates an object under parent with a UiRect and returns it, so calls can be chained to add a
// widget or nest further children.
GameObject& Child(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor,
                  Vec2 size) {
  GameObject& o = scene.CreateObject(name, &parent.transform());
  UiRect& r = o.AddComponent<UiRect>();
  // Equal anchors tie the rect to a single point of the parent instead of a span; Vec2(0.5f, 1) is
  // the middle of one edge.
  r.anchorMin = r.anchorMax = anchor;
  r.size = size;
  return o;
}

/// The shapes of the game's HUD and pop-up: 12 objects, 11 widgets.
void BuildHudAndPopUp(Scene& scene) {
  // The sizes below are chosen against this 1080 by 1920 screen; Dim matches it exactly.
  scene.Module<Input>().SetScreen({1080, 1920, 320});
  GameObject& hud = scene.CreateObject("UIHUD");
  hud.AddComponent<Canvas>();
  GameObject& top = Child(scene, hud, "Top", Vec2(0.5f, 1), Vec2(860, 250));
  GameObject& badge = Child(scene, top, "Badge", Vec2(0.5f, 1), Vec2(440, 130));
  // Half the badge's height of 130, which makes its short ends fully round.
  badge.AddComponent<Panel>().cornerRadius = 65;
  Child(scene, badge, "Caption", Vec2(0.3f, 0.5f), Vec2(200, 100)).AddComponent<Text>().text =
      "LEVEL";
  Child(scene, badge, "Number", Vec2(0.8f, 0.5f), Vec2(120, 100)).AddComponent<Text>().text = "12";
  Child(scene, top, "Progress", Vec2(0.5f, 0), Vec2(780, 56)).AddComponent<Slider>().value = 0.4f;

  GameObject& popUp = scene.CreateObject("UIWinPopUp");
  // Sorts the pop-up's canvas apart from the HUD's, which keeps the default order.
  popUp.AddComponent<Canvas>().sortOrder = 10;
  GameObject& dim = Child(scene, popUp, "Dim", Vec2(0.5f), Vec2(1080, 1920));
  dim.AddComponent<Panel>().blocksTouches = true;
  GameObject& card = Child(scene, popUp, "Card", Vec2(0.5f), Vec2(900, 860));
  card.AddComponent<Panel>().blocksTouches = true;
  Child(scene, card, "Accent", Vec2(0.5f, 0.9f), Vec2(220, 22)).AddComponent<Panel>();
  Child(scene, card, "Title", Vec2(0.5f, 0.7f), Vec2(800, 360)).AddComponent<Text>().text =
      "WOW LEVEL 12\nCOMPLETED!";
  Button& next =
      Child(scene, card, "NextButton", Vec2(0.5f, 0.2f), Vec2(660, 220)).AddComponent<Button>();
  next.label = "NEXT";
}

void BM_DrawHudUnderPopUp(benchmark::State& state) {
  Scene scene;
  BuildHudAndPopUp(scene);
  Ui& ui = scene.Module<Ui>();
  Overlay& overlay = scene.Module<Overlay>();
  for (auto _ : state) {
    // Clearing before the draw, not after it, starts each frame empty and leaves the last frame's
    // shapes for the counter below.
    overlay.Clear();
    ui.Draw();
    benchmark::DoNotOptimize(overlay.shapes().data());
  }
  state.counters["shapes"] = double(overlay.shapes().size());
}
BENCHMARK(BM_DrawHudUnderPopUp);

void BM_HitTest(benchmark::State& state) {
  Scene scene;
  BuildHudAndPopUp(scene);
  Ui& ui = scene.Module<Ui>();
  // With y counted up and rects centred on their anchors, the card spans y 530 to 1390 and
  // NextButton's anchor is at 530 + 0.2 * 860 = 702, so this point falls on the button. No Draw
  // runs beforehand.
  for (auto _ : state) benchmark::DoNotOptimize(ui.ButtonAt(Vec2(540, 700)));
}
BENCHMARK(BM_HitTest);

}  // namespace
}  // namespace engine
