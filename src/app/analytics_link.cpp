/*
 * Follows the level template in play and lets the SDK's collector connection ask for it. An
 * observer on dispatched events picks out prefab loads under the level path and stores the rest of
 * the path in a string; a callback handed to the SDK returns that string. Both lambdas hold it by
 * shared pointer, so neither refers back to this object. The destructor takes the observer out
 * first, then disconnects the collector.
 */
#include "app/analytics_link.h"

#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "level/level_load_command.h"
#include "platform/ioc/ioc.h"
#include "platform/publisher/publisher.h"

AnalyticsLink::AnalyticsLink(engine::Scene& scene, const std::string& url,
                             std::optional<std::filesystem::path> queueFile)
    : scene_(scene), levelTemplate_(std::make_shared<std::string>()) {
  observerId_ = scene.Module<engine::ioc::DispatchObservers>().Add(
      [levelTemplate = levelTemplate_](const engine::ioc::EventRecord& record) {
        if (record.key() != EGlobal::PrefabLoad) return;
        const auto* model = std::any_cast<PrefabLoadModel>(&record.payload());
        constexpr std::string_view levelPath = LevelLoadCommand::LEVELPATH;
        // Only a path that begins with the level path counts (`rfind` from 0 is a prefix test), so
        // other prefab loads leave the last template in place.
        if (model && model->Path().rfind(levelPath, 0) == 0)
          *levelTemplate = model->Path().substr(levelPath.size());
      });
  Quillfen::SorbSDK::Analytics::CollectorSettings settings;
  settings.url = url;
  settings.queueFile = std::move(queueFile);
  settings.storageKey = "lashline.analytics";
  scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>().ConnectCollector(
      Quillfen::SorbSDK::Analytics::MakeCollectorDelivery(settings),
      [levelTemplate = levelTemplate_] { return *levelTemplate; });
}

AnalyticsLink::~AnalyticsLink() {
  // `FindModule` results are tested, so a module the scene doesn't have is skipped.
  if (auto* observers = scene_.FindModule<engine::ioc::DispatchObservers>())
    observers->Remove(observerId_);
  if (auto* sdk = scene_.FindModule<Quillfen::SorbSDK::QuillfenSDKStartup>())
    sdk->DisconnectCollector();
}

std::filesystem::path AnalyticsLink::QueueFileBeside(const std::filesystem::path& settingsFile) {
  return settingsFile.parent_path() / (settingsFile.stem().string() + ".analytics-queue.json");
}
