// A whole game on a flat test course (the debug start forces it, whatever
// "level" holds), built with the shipped character,
// rope and effect templates: the character stands at the origin facing +z
// on a wide floor, with one checkpoint far ahead. Tests may add children to
// the level (JSON nodes) and stored settings.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "character/character_view.h"
#include "character/move_component.h"
#include "character/rope/cord_rope_view.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "platform/rope/rope.h"
#include "support/game_fixture.h"

namespace character_test {

/// The flat course: floor top at y = 0 from z = -20 to z = 300.
inline std::string FlatLevel(const std::string& extraChildren,
                             const std::string& startTransform = "{}") {
  return R"({"name": "Level_1F",
    "components": [{"type": "LevelView", "playerStartTransform": "Start", "checkpoints": ["Far"]}],
    "children": [
      {"name": "Start", "transform": )" +
         startTransform + R"(},
      {"name": "Floor", "transform": {"position": [0, -0.5, 140]},
       "components": [{"type": "BoxCollider", "size": [40, 1, 320]}]},
      {"name": "Far", "transform": {"position": [0, 0, 290]},
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]},
                      {"type": "CheckpointTriggerView"}]})" +
         (extraChildren.empty() ? "" : ", " + extraChildren) + "]}";
}

class Stage {
 public:
  /// `startTransform`: the level's start node's transform (JSON object).
  explicit Stage(const std::string& extraChildren = "", std::map<std::string, int32_t> stored = {},
                 const std::string& startTransform = "{}")
      : root_(Prepare(assets_, extraChildren, startTransform)), game(root_, std::move(stored)) {
    game.scene.log().SetEchoToStderr(false);
    game.Start(/*debug=*/true, ELevels::Level_1F);  // the test course, whatever the stored count
    engine::GameObject* found = game.scene.Find("Player_stickman");
    if (!found || !found->GetComponent<CharacterView>())
      throw std::runtime_error("the stage has no character");
    character = found->GetComponent<CharacterView>();
  }

  /// Runs frames of `frameSeconds` until `seconds` of game time have passed.
  void Run(float seconds, float frameSeconds = 1.0f / 60) {
    const double until = game.scene.time().time() + seconds - 1e-6;
    while (game.scene.time().time() < until) game.scene.Tick(frameSeconds);
  }
  double Now() const { return game.scene.time().time(); }

  /// Only the test calls the whip clip's operations.
  void StopAnimating() { character->animator->SetEnabled(false); }

  CordRopeView& rope() { return *character->ropeView; }
  engine::Transform& holder() { return *rope().ClosePositionHolder(); }
  /// Coiled: the holder hangs from the hand and every close body is kinematic.
  bool RopeCoiled() {
    if (holder().parent() != character->RopeAttachmentTransform()) return false;
    for (const auto& body : character->closePositionRigidboies) {
      if (!body || !body->isKinematic()) return false;
    }
    return true;
  }
  /// Uncoiled: the holder is back under the rope and every close body is dynamic.
  bool RopeOpen() {
    if (holder().parent() != &rope().transform()) return false;
    for (const auto& body : character->closePositionRigidboies) {
      if (!body || body->isKinematic()) return false;
    }
    return true;
  }
  std::vector<engine::GameObject*> Effects(const std::string& name) const {
    return game.scene.FindAll(name);
  }

 private:
  static std::filesystem::path Prepare(game_test::TempAssets& assets, const std::string& extra,
                                       const std::string& startTransform) {
    std::filesystem::copy(game_test::RepoAssets(), assets.root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    assets.Write("Prefabs/Levels/Level_1F", FlatLevel(extra, startTransform));
    return assets.root();
  }

  game_test::TempAssets assets_;
  std::filesystem::path root_;

 public:
  game_test::TestGame game;
  CharacterView* character = nullptr;
};

}  // namespace character_test
