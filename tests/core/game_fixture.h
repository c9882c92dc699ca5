// A whole game in one scene, built the way the executable builds it, with
// in-memory settings, a captured log and a journal of every dispatch; and a
// throw-away assets folder for templates written by a test.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "core/main_context_view.h"
#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "input/touch/touch_input_handler.h"
#include "platform/ioc/ioc.h"
#include "platform/publisher/publisher.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"
#include "support/repo_assets.h"
#include "support/scratch_dir.h"

namespace game_test {

/// The repository's assets folder.
using test_support::RepoAssets;

/// A temporary assets folder: starts with the repository's world template,
/// the cameras, the character's templates and the interface's, takes templates written by the test,
/// and is removed at the end.
class TempAssets {
 public:
  TempAssets() {
    std::filesystem::create_directories(root_ / "Prefabs/World");
    std::filesystem::copy_file(RepoAssets() / "Prefabs/World/World.json",
                               root_ / "Prefabs/World/World.json");
    // The character, its rope and its effects, and the in-game display,
    // which every stage load makes.
    for (const char* folder : {"Prefabs/Camera", "Prefabs/Characters", "Prefabs/Cord",
                               "Prefabs/VFX", "Prefabs/UI", "Animations"}) {
      std::filesystem::copy(RepoAssets() / folder, root_ / folder,
                            std::filesystem::copy_options::recursive);
    }
    std::filesystem::create_directories(root_ / "Configs");
    std::filesystem::copy_file(RepoAssets() / "Configs/CharacterConfig.json",
                               root_ / "Configs/CharacterConfig.json");
    std::filesystem::copy_file(RepoAssets() / "Configs/RenderSettings.json",
                               root_ / "Configs/RenderSettings.json");
  }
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
inline std::string Describe(const engine::ioc::EventRecord& record,
                            const engine::TypeRegistry& types) {
  std::string text = engine::ioc::KeyName(record.key(), types);
  if (const auto* model = std::any_cast<PrefabLoadModel>(&record.payload()))
    text += " " + model->Path();
  if (const auto* name = std::any_cast<std::string>(&record.payload())) text += " " + *name;
  return text;
}

class TestGame {
 public:
  explicit TestGame(const std::filesystem::path& assets = RepoAssets(),
                    std::map<std::string, int32_t> stored = {}) {
    auto& types = scene.Module<engine::TypeRegistry>();
    RegisterGameTypes(types);
    RegisterGameAssetLoaders(scene.Module<engine::Resources>());
    scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
    auto store = std::make_unique<engine::MemorySettingsStore>(std::move(stored));
    settingsStore = store.get();
    scene.SetModule(std::make_unique<engine::Settings>(scene, std::move(store)));
    scene.Module<engine::Resources>().SetRoot(assets);
    scene.Module<engine::ioc::DispatchObservers>().Add([this](const engine::ioc::EventRecord& r) {
      dispatched.push_back(Describe(r, scene.Module<engine::TypeRegistry>()));
    });
  }

  /// Builds the start scene's root with its context view and lets it wake:
  /// the whole start-up and the first stage load run inside.
  MainContextView& Start(bool debug = false, ELevels level = ELevels::Level_1F) {
    engine::GameObject* root = nullptr;
    MainContextView* view = nullptr;
    {
      engine::Scene::Construction holdBack(scene);
      root = &scene.CreateObject("Main");
      view = &root->AddComponent<MainContextView>();
    }
    view->debug = debug;
    view->level = level;
    scene.Awaken(*root);
    return *view;
  }

  engine::ioc::Context& context() { return *MainContextView::instance->context(); }
  engine::ioc::Dispatcher& dispatcher() { return context().dispatcher(); }
  engine::Settings& settings() { return scene.Module<engine::Settings>(); }
  void Tick(int frames = 1, float seconds = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) scene.Tick(seconds);
  }
  /// How many dispatches the journal holds that read exactly `text`.
  int Dispatched(const std::string& text) const {
    return static_cast<int>(std::count(dispatched.begin(), dispatched.end(), text));
  }
  /// How many dispatches the journal holds that start with `prefix`.
  int DispatchedStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const auto& d : dispatched) n += d.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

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
inline std::string LevelJson(const std::string& name, engine::Vec3 start,
                             const std::vector<engine::Vec3>& listed,
                             const std::vector<engine::Vec3>& extra = {}) {
  auto vec = [](engine::Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
  };
  auto volume = [&](const std::string& n, engine::Vec3 at) {
    return "{\"name\": \"" + n + "\", \"transform\": {\"position\": " + vec(at) +
           "}, \"components\": [{\"type\": \"BoxCollider\", \"isTrigger\": true, \"size\": [8, 4, "
           "1]}, "
           "{\"type\": \"CheckpointTriggerView\"}]}";
  };
  std::string names,
      children = "{\"name\": \"Start\", \"transform\": {\"position\": " + vec(start) + "}}";
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string n = "C" + std::to_string(i);
    names += (i ? ", \"" : "\"") + n + "\"";
    children += ", " + volume(n, listed[i]);
  }
  for (size_t i = 0; i < extra.size(); ++i)
    children += ", " + volume("Extra" + std::to_string(i), extra[i]);
  return "{\"name\": \"" + name +
         "\", \"components\": [{\"type\": \"LevelView\", \"playerStartTransform\": "
         "\"Start\", \"checkpoints\": [" +
         names + "]}], \"children\": [" + children + "]}";
}

}  // namespace game_test
