// Start-up step: loads the touch-input template (its TouchInputHandler owns
// the touch tracker), keeps it for the whole process, then hangs the swipe
// service on the tracker.
#pragma once

#include "core/base_command.h"
#include "platform/scene/scene.h"

class IInputService;

class InputInitCommand : public BaseCommand {
 public:
  static constexpr const char* INPUTPREFAB_PATH = "Prefabs/[TouchInput]";

  void Inject(engine::ioc::Injector& injector) override;
  void Execute() override;
  /// Completion callback of the template load: the object survives scene changes.
  static void Action(engine::GameObject& instance);

  engine::ioc::Injected<IInputService> inputService;
};
