// Level events for the publisher's analytics. Each carries the one-based
// level number: the stored count of levels won ("level") plus 1, or 1 when
// it is not stored yet.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base_service.h"
#include "core/ianalytics_service.h"
#include "core/level_count.h"

class AnalyticsService : public BaseService, public IAnalyticsService {
 public:
  static constexpr std::string_view LEVEL_KEY = level_count::kKey;

  void LevelStartEvent() override;
  void LevelWinEvent() override;
  void LevelLoseEvent() override;

  /// "level" + 1 when stored, else 1; does not create the setting.
  int32_t GetLevel() const;

 private:
  enum class Progression { Start, Complete, Failed };
  void Report(Progression progression);
};
