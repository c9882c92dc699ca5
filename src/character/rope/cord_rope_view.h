// The whip rope's game side, on the rope object ("Prefabs/Cord/Ropes/CordRope").
//
// Pinning: while `isInteraclable` is on, each contact of the solver's
// per-step report whose gap is below kTouchDistance pins the touching
// particle to the collider at the point it touched, once, unless the
// collider's object is tagged "Ignore", the collider is gone, or the
// particle is already pinned in any batch of the rope. Each pin is its own
// batch of one rigid, unbreakable constraint; DeAttache deactivates and
// clears every batch this view made (they stay in the rope's set, empty),
// so the same particles can be pinned again later. Pins take effect from
// the solver's next step.
//
// The character calls OnWhip(target) on a hit (pinning on, the end flies to
// the target and along its wrap path), OnWhipWrong(point) on a miss (the end
// flies to the point, pinning unchanged) and OnWhipRelease() on landing
// (pinning off, pins dropped, end body dynamic).
#pragma once

#include <memory>
#include <vector>

#include "core/base_view.h"
#include "platform/rope/rope.h"
#include "platform/scene/scene.h"

class CordRopeEndView;

class CordRopeView : public BaseView {
 public:
  /// A contact with a gap below this counts as touching, units.
  static constexpr float kTouchDistance = 0.01f;
  /// Objects with this tag never catch the rope.
  static constexpr const char* kIgnoreTag = "Ignore";

  engine::Ref<engine::Rope> rope;            // template
  engine::Ref<CordRopeEndView> ropeEndView;  // template
  /// Every batch this view has added to the rope and not yet dropped.
  std::vector<std::shared_ptr<engine::PinBatch>> cordPinConstraintsBatches;
  /// Pinning switch: while true, contacts become pins.
  bool isInteraclable = false;
  /// Template: the attachments that tie rope particles to the character's hand.
  std::vector<engine::Ref<engine::ParticleAttachment>> characterAttachments;
  /// Template: parent of the close positions (children that each carry a
  /// rigid body and hold the coiled rope).
  engine::Ref<engine::Transform> closePositionHolder;

  engine::Transform* ClosePositionHolder() const { return closePositionHolder.Get(); }

  /// Creates the empty batch list and subscribes to the solver's report.
  void OnRegister() override;
  /// Unsubscribes.
  void OnRemove() override;

  /// Every character attachment now holds its particles at `node`.
  void InitRopeAttachment(engine::Transform& node);
  /// A hit: pinning on, then the end's hit throw (nothing moves for a null target).
  void OnWhip(engine::Transform* target);
  /// A miss: the end's throw to the world point `point`; pinning unchanged.
  void OnWhipWrong(engine::Vec3 point);
  /// Landing: pinning off, every pin dropped, the end body dynamic.
  void OnWhipRelease();
  void RopeAttacheble();
  void RopeUnAttacheble();
  /// The solver's per-step report: Attache while pinning is on.
  void OnCollisiontCord(engine::RopeSolver& sender, const engine::RopeCollisionReport& report);
  /// Pins the touching particles of `report` (see the top of this file).
  void Attache(engine::RopeSolver& sender, const engine::RopeCollisionReport& report);
  /// Drops every pin this view made.
  void DeAttache();

 private:
  engine::Ref<engine::RopeSolver> subscribedSolver_;
  engine::RopeSubscription subscription_;
};
