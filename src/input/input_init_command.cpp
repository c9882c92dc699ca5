/*
 * The template load is dispatched before the swipe service's Init, since InputSwipeService looks
 * the tracker up once there and subscribes to nothing if it is absent.
 */
#include "input/input_init_command.h"

#include "core/e_global.h"
#include "core/iinput_service.h"
#include "core/prefab_load_model.h"

void InputInitCommand::Inject(engine::ioc::Injector& injector) {
  BaseCommand::Inject(injector);
  inputService = injector.Get<IInputService>();
}

void InputInitCommand::Execute() {
  dispatcher->Dispatch(EGlobal::PrefabLoad,
                       PrefabLoadModel(INPUTPREFAB_PATH, nullptr,
                                       [](engine::GameObject& instance) { Action(instance); }));
  // Tested after the load, so the template is requested even without a service.
  if (!inputService) {
    scene->log().Error("InputInitCommand: no IInputService is bound; swipes are off");
    return;
  }
  inputService->Init();
}

void InputInitCommand::Action(engine::GameObject& instance) {
  instance.SetKeepAcrossLoads(true);
}
