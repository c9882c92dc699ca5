// One animator evaluation of a 15-bone stick figure: every bone rotates
// through five keys, the hips also move; all clips are inline.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "platform/animation/animation.h"

namespace engine {
namespace {

// Builds a 15-bone figure and its animator controller from JSON made in memory, then times
// Animator::Advance with one clip playing and with two cross-fading. Clip writes its keys under
// the paths in kBones, and Figure creates objects at those same paths. ReadAnimatorController
// reads the JSON through this context, which throws on any reference or asset request, so a clip
// that is not inline stops the set-up.
struct InlineOnly : ReadContext {
  const TypeRegistry& registry() const override { return types; }
  void DeferReference(const std::string&, const SourcePlace& at,
                      std::function<void(GameObject&)>) override {
    throw ReadError(at, "no references");
  }
  std::shared_ptr<const void> LoadAsset(std::type_index, const std::string&,
                                        const SourcePlace& at) override {
    throw ReadError(at, "inline clips only");
  }
  TypeRegistry types;
};

// Parents come before their children, because Figure looks up each bone's parent by path while
// creating the bones in this order.
const char* const kBones[15] = {"Hips",
                                "Hips/Spine",
                                "Hips/Spine/Chest",
                                "Hips/Spine/Chest/Neck",
                                "Hips/Spine/Chest/Neck/Head",
                                "Hips/Spine/Chest/ArmL",
                                "Hips/Spine/Chest/ArmL/ForearmL",
                                "Hips/Spine/Chest/ArmR",
                                "Hips/Spine/Chest/ArmR/ForearmR",
                                "Hips/LegL",
                                "Hips/LegL/ShinL",
                                "Hips/LegL/ShinL/FootL",
                                "Hips/LegR",
                                "Hips/LegR/ShinR",
                                "Hips/LegR/ShinR/FootR"};

Json Clip(float duration, float swing) {
  Json bones = Json::object();
  for (int b = 0; b < 15; ++b) {
    Json rotation = Json::array();
    for (int k = 0; k < 5; ++k) {
      // Five keys span the clip: for a duration of 0.6 they fall at 0, 0.15, 0.3, 0.45 and 0.6.
      // The swing starts and ends negative, so the first and last keys match and the loop closes
      // without a jump.
      float t = duration * k / 4;
      rotation.push_back({t, {swing * ((k % 2) ? 1 : -1), 5.0f * b, 0}});
    }
    bones[kBones[b]]["rotation"] = rotation;
  }
  bones["Hips"]["position"] =
      Json::array({{0, {0, 1, 0}}, {duration / 2, {0, 1.1, 0}}, {duration, {0, 1, 0}}});
  return {{"duration", duration}, {"interpolation", "smooth"}, {"bones", bones}};
}

struct Figure {
  Figure() {
    GameObject& root = scene.CreateObject("Figure");
    for (const char* path : kBones) {
      std::string p(path);
      // "Hips/Spine/Chest" splits into the parent "Hips/Spine" and the name "Chest"; "Hips" has no
      // slash and goes directly under the root.
      size_t slash = p.rfind('/');
      Transform* parent = slash == std::string::npos ? &root.transform()
                                                     : root.transform().Find(p.substr(0, slash));
      scene.CreateObject(slash == std::string::npos ? p : p.substr(slash + 1), parent);
    }
    Json controller = {
        {"triggers", {"Whip"}},
        {"states",
         {{{"name", "Run"}, {"loop", true}, {"clip", Clip(0.6f, 30)}},
          {{"name", "Whip"}, {"loop", true}, {"clip", Clip(0.8f, 60)}}}},
        {"transitions",
         {{{"from", "Run"}, {"to", "Whip"}, {"trigger", "Whip"}, {"duration", 1e6}}}}};
    InlineOnly ctx;
    animator = &root.AddComponent<Animator>();
    animator->SetController(std::make_shared<const AnimatorController>(
        ReadAnimatorController(controller, ctx, {"Bench", ""})));
  }
  Scene scene;
  // Declared after scene, whose log it takes, and constructed before the constructor body runs, so
  // it is in place while the figure is built.
  LogCapture log{scene.log()};
  Animator* animator;
};

void BM_AnimatorUpdate15Bones(benchmark::State& state) {
  Figure figure;
  if (figure.log.Errors() > 0) state.SkipWithError(figure.log.lines()[0].text.c_str());
  for (auto _ : state) figure.animator->Advance(1.0f / 60);
  benchmark::DoNotOptimize(figure.animator->normalizedTime());
}
BENCHMARK(BM_AnimatorUpdate15Bones);

void BM_AnimatorUpdate15BonesCrossFade(benchmark::State& state) {
  Figure figure;
  figure.animator->SetTrigger("Whip");
  figure.animator->Advance(0);  // the fade lasts longer than the run
  for (auto _ : state) figure.animator->Advance(1.0f / 60);
  // Checked after the loop because a fade that ended early would leave part of the timing to a
  // single clip.
  if (!figure.animator->isInTransition()) state.SkipWithError("the cross-fade ended");
}
BENCHMARK(BM_AnimatorUpdate15BonesCrossFade);

}  // namespace
}  // namespace engine
