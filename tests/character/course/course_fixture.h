// What the course tests share: a game started the way the executable starts
// it, with every type a course template names registered; a course written
// by a test laid over the shipped assets; and a bare character to push
// through volumes without the running stage.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "character/character_types.h"
#include "character/character_view.h"
#include "character/course/course_types.h"
#include "character/move_component.h"
#include "character/rope/cord_rope_view.h"
#include "input/player_controller_view.h"
#include "level/level_view.h"
#include "level/result_types.h"
#include "platform/animation/animation.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/resources/resources.h"
#include "platform/rope/rope.h"
#include "support/game_fixture.h"

namespace course_test {

/// Registers, once each, the types course and character templates name
/// beyond what the plain test game registers.
inline void RegisterCourseGameTypes(engine::Scene& scene) {
  auto& types = scene.Module<engine::TypeRegistry>();
  if (!types.Find("MeshRenderer")) engine::RegisterRenderTypes(types);
  if (!types.Find("ParticleSystem")) engine::RegisterParticlesTypes(types);
  if (!types.Find("Animator")) {
    engine::RegisterAnimationTypes(types);
    engine::RegisterAnimationLoaders(scene.Module<engine::Resources>());
  }
  if (!types.Find("Rope")) engine::RegisterRopeTypes(types);
  if (!types.Find("CharacterView")) RegisterCharacterTypes(types);
  if (!types.Find("FinishTriggerView")) RegisterResultTypes(types);
  if (!types.Find("WhipStartTriggerView")) RegisterCourseTypes(types);
}

/// The shipped assets with some files replaced (resource path -> JSON);
/// without replacements it reads the repository's folder itself.
class CourseAssets {
 public:
  explicit CourseAssets(const std::map<std::string, std::string>& replaced = {}) {
    if (replaced.empty()) return;
    temp_ = std::make_unique<game_test::TempAssets>();
    std::filesystem::copy(game_test::RepoAssets(), temp_->root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    for (const auto& [path, json] : replaced) temp_->Write(path, json);
  }
  std::filesystem::path root() const { return temp_ ? temp_->root() : game_test::RepoAssets(); }

 private:
  std::unique_ptr<game_test::TempAssets> temp_;
};

/// A started game whose stage is built from `assets`.
class CourseGame {
 public:
  explicit CourseGame(const CourseAssets& assets, std::map<std::string, int32_t> stored = {},
                      ELevels level = ELevels::Level_1F, bool debug = false)
      : game(assets.root(), std::move(stored)) {
    game.scene.log().SetEchoToStderr(false);
    RegisterCourseGameTypes(game.scene);
    game.Start(debug, level);
  }

  engine::Scene& scene() { return game.scene; }
  /// The object named `name` (active), or a test failure.
  engine::GameObject& Object(const std::string& name) {
    engine::GameObject* found = game.scene.Find(name);
    if (!found) throw std::runtime_error("no active object named '" + name + "'");
    return *found;
  }
  /// The stage's level (the root the level template was built into).
  engine::Transform& Level() {
    engine::Transform* world = Object("World").transform().GetChild(0);
    for (engine::Transform* child : Object("World").transform().children())
      if (child->gameObject().GetComponent<LevelView>()) return *child;
    if (!world) throw std::runtime_error("no level under the world");
    throw std::runtime_error("no LevelView under the world");
  }
  /// A node of the level by its path of child names ("Gap/Anchor/Target").
  engine::Transform& Part(const std::string& path) {
    engine::Transform* found = Level().Find(path);
    if (!found) throw std::runtime_error("the level has no '" + path + "'");
    return *found;
  }
  template <class T>
  T& PartComponent(const std::string& path) {
    T* found = Part(path).gameObject().GetComponent<T>();
    if (!found) throw std::runtime_error("'" + path + "' has no such component");
    return *found;
  }
  template <class T>
  T& Component(const std::string& objectName) {
    T* found = Object(objectName).GetComponent<T>();
    if (!found) throw std::runtime_error("'" + objectName + "' has no such component");
    return *found;
  }
  /// Runs frames of `frameSeconds` until `seconds` of game time have passed.
  void Run(float seconds, float frameSeconds = 1.0f / 60) {
    const double until = game.scene.time().time() + seconds - 1e-6;
    while (game.scene.time().time() < until) game.scene.Tick(frameSeconds);
  }

  game_test::TestGame game;
};

/// A bare character: a body without gravity, its capsule, the drive, a swing
/// trail (to see Jump), a rope that pins nothing (so JumpEnd can run) and the
/// CharacterView, optionally with the player's controller. Not the stage's
/// character: nothing moves it but the test and the volumes.
struct StandIn {
  engine::GameObject* object = nullptr;
  CharacterView* view = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::CapsuleCollider* capsule = nullptr;
  MoveComponent* drive = nullptr;
  engine::TrailRenderer* trail = nullptr;

  static StandIn Make(engine::Scene& scene, engine::Vec3 at, bool player) {
    StandIn s;
    s.object = &scene.CreateObject(player ? "PlayerStandIn" : "StandIn");
    s.object->transform().SetPosition(at);
    s.body = &s.object->AddComponent<engine::Rigidbody>();
    s.body->SetUseGravity(false);
    s.capsule = &s.object->AddComponent<engine::CapsuleCollider>();
    s.capsule->SetHeight(CharacterView::kRunHeight);
    s.capsule->SetCenter(engine::Vec3(0, CharacterView::kRunCenterY, 0));
    s.drive = &s.object->AddComponent<MoveComponent>();
    s.trail = &s.object->AddComponent<engine::TrailRenderer>();
    s.view = &s.object->AddComponent<CharacterView>();
    s.view->swingParticles = {engine::Ref<engine::TrailRenderer>(s.trail)};
    s.view->SwingParticlesDisable();
    s.view->animSpeed = 1;
    if (player) s.object->AddComponent<PlayerControllerView>();
    // A rope view that never wakes: no solver, no pins, but JumpEnd and the
    // rope-close waits have a rope to act on.
    engine::GameObject& ropeObject = scene.CreateObject("StandInRope", &s.object->transform());
    {
      engine::Scene::Construction asleep(scene);
      s.view->InitRope(ropeObject.AddComponent<CordRopeView>());
    }
    return s;
  }
  engine::Vec3 position() const { return object->transform().position(); }
};

/// Builds the JSON of a node: name, position [x, y, z], Euler rotation,
/// components and children (already JSON text).
inline std::string Node(const std::string& name, engine::Vec3 at, const std::string& components,
                        const std::string& children = "", engine::Vec3 euler = engine::Vec3(0)) {
  auto vec = [](engine::Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
  };
  return "{\"name\": \"" + name + "\", \"transform\": {\"position\": " + vec(at) +
         ", \"rotation\": " + vec(euler) + "}, \"components\": [" + components +
         "], \"children\": [" + children + "]}";
}

}  // namespace course_test
