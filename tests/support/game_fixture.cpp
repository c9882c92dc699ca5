/*
 * Builds the surroundings in which tests run the whole game: a temporary asset folder filled from
 * the repository's, a scene with the game's types and loaders, settings held in memory, and a
 * journal of dispatched events as text. Constructing a TestGame prepares the modules but starts
 * nothing; Start then makes the root view and wakes it. The counting helpers search the journal,
 * and LevelJson writes small levels with checkpoints at chosen places.
 */
#include "support/game_fixture.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/game_types.h"
#include "core/main_context_view.h"
#include "core/prefab_load_model.h"
#include "platform/publisher/publisher.h"
#include "platform/reflect/reflect.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"

namespace game_test {

TempAssets::TempAssets() {
  // copy_file makes no folders, so the target folder has to exist before each copy.
  std::filesystem::create_directories(root_ / "Prefabs/World");
  std::filesystem::copy_file(RepoAssets() / "Prefabs/World/World.json",
                             root_ / "Prefabs/World/World.json");
  // The character, its rope and its effects, and the in-game display,
  // which every stage load makes.
  for (const char* folder : {"Prefabs/Camera", "Prefabs/Characters", "Prefabs/Cord", "Prefabs/VFX",
                             "Prefabs/UI", "Animations"}) {
    std::filesystem::copy(RepoAssets() / folder, root_ / folder,
                          std::filesystem::copy_options::recursive);
  }
  std::filesystem::create_directories(root_ / "Configs");
  std::filesystem::copy_file(RepoAssets() / "Configs/CharacterConfig.json",
                             root_ / "Configs/CharacterConfig.json");
  std::filesystem::copy_file(RepoAssets() / "Configs/RenderSettings.json",
                             root_ / "Configs/RenderSettings.json");
}

std::string Describe(const engine::ioc::EventRecord& record, const engine::TypeRegistry& types) {
  std::string text = engine::ioc::KeyName(record.key(), types);
  // any_cast on a pointer gives null for another type and does not throw, so an event with any
  // other payload, or none, is described by its key alone.
  if (const auto* model = std::any_cast<PrefabLoadModel>(&record.payload()))
    text += " " + model->Path();
  if (const auto* name = std::any_cast<std::string>(&record.payload())) text += " " + *name;
  return text;
}

TestGame::TestGame(const std::filesystem::path& assets, std::map<std::string, int32_t> stored) {
  auto& types = scene.Module<engine::TypeRegistry>();
  RegisterGameTypes(types);
  RegisterGameAssetLoaders(scene.Module<engine::Resources>());
  scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
  auto store = std::make_unique<engine::MemorySettingsStore>(std::move(stored));
  // Taken before the store is moved into the Settings module, which owns it from then on.
  settingsStore = store.get();
  scene.SetModule(std::make_unique<engine::Settings>(scene, std::move(store)));
  scene.Module<engine::Resources>().SetRoot(assets);
  scene.Module<engine::ioc::DispatchObservers>().Add([this](const engine::ioc::EventRecord& r) {
    dispatched.push_back(Describe(r, scene.Module<engine::TypeRegistry>()));
  });
}

MainContextView& TestGame::Start(bool debug, ELevels level) {
  engine::GameObject* root = nullptr;
  MainContextView* view = nullptr;
  {
    // Holds back the waking of new objects while it lives, so debug and level can be set first;
    // the Awaken call below then starts the view with these values in place.
    engine::Scene::Construction holdBack(scene);
    root = &scene.CreateObject("Main");
    view = &root->AddComponent<MainContextView>();
  }
  view->debug = debug;
  view->level = level;
  scene.Awaken(*root);
  return *view;
}

// Usable only after Start, which makes the view that instance points to.
engine::ioc::Context& TestGame::context() {
  return *MainContextView::instance->context();
}

engine::Settings& TestGame::settings() {
  return scene.Module<engine::Settings>();
}

// Matches the whole text, so an event described with a path or name is not counted under its bare
// key; DispatchedStartingWith finds those.
int TestGame::Dispatched(const std::string& text) const {
  return static_cast<int>(std::count(dispatched.begin(), dispatched.end(), text));
}

int TestGame::DispatchedStartingWith(const std::string& prefix) const {
  int n = 0;
  for (const auto& d : dispatched) n += d.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Listed positions become trigger volumes C0, C1 and so on, named in the level's checkpoints.
// Extra ones become the same kind of volume but stay out of that list. Names go in unescaped, so
// they must not contain quotes or backslashes.
std::string LevelJson(const std::string& name, engine::Vec3 start,
                      const std::vector<engine::Vec3>& listed,
                      const std::vector<engine::Vec3>& extra) {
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
    // The comma goes before each name except the first: two positions give "C0", "C1", and none
    // leaves the list empty.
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
