/*
 * Turns level start, win and lose calls into progression events on the publisher's SDK. All three
 * go through Report, which reads the level number, fetches the analytics object and makes the
 * matching call on that level.
 */
#include "services/analytics_service.h"

#include <string>

#include "core/level_count.h"
#include "platform/publisher/publisher.h"
#include "platform/settings/settings.h"

void AnalyticsService::LevelStartEvent() {
  Report(Progression::Start);
}
// The number is read at the moment of the call. With 4 wins stored this reports level 5; if the
// count were raised first, it would report 6.
void AnalyticsService::LevelWinEvent() {
  Report(Progression::Complete);
}
void AnalyticsService::LevelLoseEvent() {
  Report(Progression::Failed);
}

int32_t AnalyticsService::GetLevel() const {
  if (!scene) return 1;
  const engine::Settings& settings = scene->Module<engine::Settings>();
  return level_count::Shown(level_count::Read(settings));
}

void AnalyticsService::Report(Progression progression) {
  // Read before the SDK check because the error message uses it too.
  const int32_t levelNumber = GetLevel();
  using Quillfen::SorbSDK::QuillfenSDK;
  auto* analytics = QuillfenSDK::Analytics();
  if (!analytics) {
    // The SDK's start-up object should have run; say so rather than fail.
    if (scene) {
      scene->log().Error("QuillfenSDK.Analytics is not set up: level " +
                         std::to_string(levelNumber) + " event not reported");
    }
    return;
  }
  Quillfen::SorbSDK::Analytics::ILevel& level = analytics->GetLevel(levelNumber);
  switch (progression) {
    case Progression::Start:
      level.ProgressionStart();
      break;
    case Progression::Complete:
      level.ProgressionComplete();
      break;
    case Progression::Failed:
      level.ProgressionFailed();
      break;
  }
}
