// Runs routines for commands and services on a host object that outlives
// stages (created by Init at the scene root, kept across loads).
#pragma once

#include "core/base_service.h"
#include "core/coroutine_executor.h"
#include "core/icoroutine_service.h"

class CoroutineService : public BaseService, public ICoroutineService {
 public:
  void Init() override;
  /// Without a host (before Init, or after the host was destroyed) the
  /// routine cannot run: one error line, and it is dropped.
  void Execute(engine::Routine routine) override;

  /// The host; empty until Init.
  engine::Ref<CoroutineExecutor> coroutineExecutor;
};
