// A whole game in one scene, built the way the executable builds it, with
// in-memory settings, a captured log and a journal of every dispatch; and a
// throw-away assets folder for templates written by a test.
//
// The bodies live in game_fixture.cpp, built once for every game test
// program, so this header pulls in only what its declarations need.
#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/e_levels.h"
#include "platform/ioc/ioc.h"
#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/scene/scene.h"
#include "support/repo_assets.h"
#include "support/scratch_dir.h"

class MainContextView;

namespace engine {
class MemorySettingsStore;
class Settings;
class TypeRegistry;
}  // namespace engine

namespace game_test {

/// The repository's assets folder.
using test_support::RepoAssets;

/// A temporary assets folder: starts with the repository's world template,
/// the cameras, the character's templates and the interface's, takes templates written by the test,
/// and is removed at the end.
class TempAssets {
 public:
  TempAssets();
  /// Writes <root>/<path>.json.
  void Write(const std::string& path, const std::string& json) const {
    root_.Write(path + ".json", json);
  }
  void Remove(const std::string& path) const { std::filesystem::remove(root_ / (path + ".json")); }
  const std::filesystem::path& root() const { return root_.path(); }

 private:
  test_support::ScratchDir root_{"assets"};
};

/// One dispatch as the journal keeps it: "EGlobal.PrefabLoad Prefabs/World/World".
std::string Describe(const engine::ioc::EventRecord& record, const engine::TypeRegistry& types);

class TestGame {
 public:
  explicit TestGame(const std::filesystem::path& assets = RepoAssets(),
                    std::map<std::string, int32_t> stored = {});

  /// Builds the start scene's root with its context view and lets it wake:
  /// the whole start-up and the first stage load run inside.
  MainContextView& Start(bool debug = false, ELevels level = ELevels::Level_1F);

  engine::ioc::Context& context();
  engine::ioc::Dispatcher& dispatcher() { return context().dispatcher(); }
  engine::Settings& settings();
  void Tick(int frames = 1, float seconds = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) scene.Tick(seconds);
  }
  /// How many dispatches the journal holds that read exactly `text`.
  int Dispatched(const std::string& text) const;
  /// How many dispatches the journal holds that start with `prefix`.
  int DispatchedStartingWith(const std::string& prefix) const;

  engine::Scene scene;
  engine::LogCapture log{scene.log()};
  engine::MemorySettingsStore* settingsStore = nullptr;
  std::vector<std::string> dispatched;
};

/// Records every payload of one key, on the game's dispatcher.
template <class T>
struct PayloadRecorder {
  void On(engine::ioc::EventRecord& record) {
    values.push_back(std::any_cast<T>(record.payload()));
  }
  std::vector<T> values;
};

/// A level template: a start node at `start`, listed checkpoints at `listed`
/// and, after them, unlisted checkpoint volumes at `extra`.
std::string LevelJson(const std::string& name, engine::Vec3 start,
                      const std::vector<engine::Vec3>& listed,
                      const std::vector<engine::Vec3>& extra = {});

}  // namespace game_test
