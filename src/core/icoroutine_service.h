// The routine service: a place for commands and services to run routines
// that wait across frames, on a host that outlives stages.
#pragma once

#include "platform/routines/routines.h"

class ICoroutineService {
 public:
  virtual ~ICoroutineService() = default;
  /// Creates the host; called once, by CoroutineServiceInitCommand.
  virtual void Init() = 0;
  /// Starts `routine` now: it runs up to its first wait before this returns,
  /// and the frame loop resumes it after each wait (game time).
  virtual void Execute(engine::Routine routine) = 0;
};
