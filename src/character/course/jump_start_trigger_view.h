// The volume that ends just before a jump volume: a jumping character that
// leaves it plays its jump animation and switches its swing trails on
// (CharacterView::Jump; the state does not change). Anything else: nothing.
#pragma once

#include "core/base_view.h"
#include "platform/physics/physics.h"

class JumpStartTriggerView : public BaseView {
 public:
  void OnRegister() override {}
  void OnRemove() override {}

 protected:
  void OnTriggerExit(engine::Collider& other) override;
};
