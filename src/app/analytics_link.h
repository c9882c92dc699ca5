// The run's link to an analytics collector (--analytics URL): connects the
// publisher SDK's back-end to the host's delivery for as long as it lives,
// and tells it the level template in play (watched from the template
// loads, as the game itself never names it to the SDK).
//
// The queue goes beside the settings file ("<settings stem>.analytics-queue.json"),
// so what a run could not deliver is sent by the next one; a run given no
// queue file (a headless run without --settings never touches the player's
// files) keeps it in memory. Build it before the start scene wakes; it must
// go before the scene, and going it waits up to 5 s for the last events.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/scene/scene.h"

class AnalyticsLink {
 public:
  AnalyticsLink(engine::Scene& scene, const std::string& url,
                std::optional<std::filesystem::path> queueFile);
  ~AnalyticsLink();
  AnalyticsLink(const AnalyticsLink&) = delete;
  AnalyticsLink& operator=(const AnalyticsLink&) = delete;

  /// The queue file that belongs beside `settingsFile`.
  static std::filesystem::path QueueFileBeside(const std::filesystem::path& settingsFile);

 private:
  engine::Scene& scene_;
  std::shared_ptr<std::string> levelTemplate_;
  int observerId_ = 0;
};
