// Sits on the root of a level template that teaches something. On its first
// frame it asks the tutorial service whether tutorialKey has been passed:
//   not yet  it waits for EGlobal::Win and marks the tutorial passed then
//            (only a won level passes it; a loss or a retry plays it again);
//   passed   it switches every object of tutorialObjects off, in list
//            order, and ignores the win.
// It uses the dispatcher MainContextView publishes, so it does nothing with
// events when built without a running game.
#pragma once

#include <vector>

#include "core/e_tutorials.h"
#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class TutorialComponent : public engine::Component {
 public:
  /// Set in the template.
  ETutorials tutorialKey = ETutorials::None;
  /// Set in the template: what goes off once the tutorial is passed.
  std::vector<engine::Ref<engine::GameObject>> tutorialObjects;

  void OnWin();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher_;  // where OnWin listens
  engine::ioc::Listeners listeners_;
};
