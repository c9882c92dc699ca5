// Level events for the publisher's analytics, with the one-based level
// number (levels won so far + 1).
#pragma once

class IAnalyticsService {
 public:
  virtual ~IAnalyticsService() = default;
  virtual void LevelStartEvent() = 0;
  virtual void LevelWinEvent() = 0;
  virtual void LevelLoseEvent() = 0;
};
