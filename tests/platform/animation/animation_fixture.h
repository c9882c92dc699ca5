// Shared pieces of the animation tests: an asset context that serves clip
// documents from memory, a component that records the events it receives,
// and a small figure of bones.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/animation/animation.h"

namespace engine::testing {

/// Serves clips (and controllers) from in-memory documents, as the
/// resource loader does from files.
struct MemoryAssets : ReadContext {
  const TypeRegistry& registry() const override { return types; }
  void DeferReference(const std::string&, const SourcePlace& at,
                      std::function<void(GameObject&)>) override {
    throw ReadError(at, "no references here");
  }
  std::shared_ptr<const void> LoadAsset(std::type_index type, const std::string& path,
                                        const SourcePlace& at) override {
    auto found = documents.find(path);
    if (found == documents.end()) throw ReadError(at, "no asset '" + path + "'");
    SourcePlace root{path, ""};
    if (type == typeid(AnimationClip)) {
      return std::make_shared<const AnimationClip>(ReadAnimationClip(found->second, root));
    }
    if (type == typeid(AnimatorController)) {
      return std::make_shared<const AnimatorController>(
          ReadAnimatorController(found->second, *this, root));
    }
    throw ReadError(at, "unexpected asset type");
  }

  AssetPtr<AnimatorController> Controller(const std::string& json,
                                          const std::string& file = "Animations/Test") {
    return std::make_shared<const AnimatorController>(
        ReadAnimatorController(Json::parse(json), *this, {file, ""}));
  }

  TypeRegistry types;
  std::map<std::string, Json> documents;
};

/// Records every event it is sent, with the scene time it came at.
class EventRecorder : public Component {
 public:
  struct Call {
    std::string name;
    double time;
  };
  void OnWhip() { Record("OnWhip"); }
  void WhipEnd() { Record("WhipEnd"); }
  void A() { Record("A"); }
  void B() { Record("B"); }
  void Fail() {
    Record("Fail");
    throw std::runtime_error("the rope snapped");
  }
  std::string Names() const {
    std::string out;
    for (auto& c : calls) out += (out.empty() ? "" : " ") + c.name;
    return out;
  }
  std::vector<Call> calls;

 private:
  void Record(const char* name) { calls.push_back({name, scene().time().time()}); }
};

/// A scene with a figure Figure/Hips/Spine/ArmR carrying an Animator and an
/// EventRecorder whose operations are registered by name.
struct AnimatorFixture : ::testing::Test {
  AnimatorFixture() {
    scene.log().SetEchoToStderr(false);
    TypeRegistry& types = scene.Module<TypeRegistry>();
    RegisterAnimationTypes(types);
    types.Component<EventRecorder>("EventRecorder")
        .Method("OnWhip", &EventRecorder::OnWhip)
        .Method("WhipEnd", &EventRecorder::WhipEnd)
        .Method("A", &EventRecorder::A)
        .Method("B", &EventRecorder::B)
        .Method("Fail", &EventRecorder::Fail);
    figure = &scene.CreateObject("Figure");
    hips = &scene.CreateObject("Hips", &figure->transform()).transform();
    spine = &scene.CreateObject("Spine", hips).transform();
    arm = &scene.CreateObject("ArmR", spine).transform();
    recorder = &figure->AddComponent<EventRecorder>();
    animator = &figure->AddComponent<Animator>();
  }

  void Play(const std::string& controllerJson) {
    animator->SetController(assets.Controller(controllerJson));
  }
  void RunFrames(int frames, float seconds = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) scene.Tick(seconds);
  }

  Scene scene;
  LogCapture log{scene.log()};
  MemoryAssets assets;
  GameObject* figure;
  Transform* hips;
  Transform* spine;
  Transform* arm;
  EventRecorder* recorder;
  Animator* animator;
};

}  // namespace engine::testing
