// A started game whose first level is a long flat floor: the real character,
// rope, touch input and controller, with nothing on the course to get in the
// way, so a test drives the controller with swipes and watches the character.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "character/character_view.h"
#include "core/e_global.h"
#include "input/player_controller_view.h"
#include "level/level_view.h"
#include "platform/animation/animation.h"
#include "platform/haptics/haptics.h"
#include "platform/particles/particles.h"
#include "platform/publisher/publisher.h"
#include "platform/render/render.h"
#include "platform/resources/resources.h"
#include "platform/rope/rope.h"
#include "support/game_fixture.h"

namespace input_test {

/// The shipped assets with Level_1F replaced by a floor 400 units long.
class FlatAssets {
 public:
  FlatAssets() {
    std::filesystem::copy(game_test::RepoAssets(), temp_.root(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    temp_.Write("Prefabs/Levels/Level_1F", R"({
      "name": "Level_1F",
      "components": [{"type": "LevelView", "playerStartTransform": "Start",
                      "checkpoints": ["Far"]}],
      "children": [
        {"name": "Start", "transform": {"position": [0, 0, 0]}},
        {"name": "Floor", "tag": "Ignore",
         "transform": {"position": [0, -0.5, 190], "scale": [10, 1, 400]},
         "components": [{"type": "BoxCollider"}]},
        {"name": "Far", "transform": {"position": [0, 1, 380]},
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]},
                        {"type": "CheckpointTriggerView"}]}
      ]})");
  }
  const std::filesystem::path& root() const { return temp_.root(); }

 private:
  game_test::TempAssets temp_;
};

class ControllerGame {
 public:
  ControllerGame() : game(assets.root()) {
    game.scene.log().SetEchoToStderr(false);
    hapticObserver = game.scene.Module<engine::Haptics>().AddObserver(
        [this](engine::HapticKind kind) { haptics += kind == engine::HapticKind::MediumImpact; });
    game.scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>().AddObserver(
        [this](Quillfen::SorbSDK::ProgressionEvent event, int32_t level) {
          if (event == Quillfen::SorbSDK::ProgressionEvent::Start) starts.push_back(level);
        });
    game.Start();
  }

  /// The stage's character and its controller (the newest stage's).
  CharacterView& character() {
    engine::GameObject* object = game.scene.Find("Player_stickman");
    if (!object || !object->GetComponent<CharacterView>())
      throw std::runtime_error("no character on the stage");
    return *object->GetComponent<CharacterView>();
  }
  PlayerControllerView* controller() { return character().GetComponent<PlayerControllerView>(); }
  ECharacterState state() { return character().CharacterState(); }

  void Dispatch(engine::ioc::EventKey key) { game.dispatcher().Dispatch(key); }
  int Count(const std::string& dispatch) const { return game.Dispatched("EGlobal." + dispatch); }
  /// Analytics level starts reported so far, by level number.
  std::vector<int32_t> starts;

  /// Runs frames until `done` holds (at most `seconds` of game time); false if it never did.
  template <class F>
  bool RunUntil(F done, float seconds = 5) {
    const double until = game.scene.time().time() + seconds;
    while (!done()) {
      if (game.scene.time().time() > until) return false;
      game.Tick();
    }
    return true;
  }

  FlatAssets assets;
  game_test::TestGame game;
  int hapticObserver = 0;
  int haptics = 0;
};

}  // namespace input_test
