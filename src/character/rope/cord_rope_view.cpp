// Turns the rope solver's contacts into pins while a hit throw is on.
//
// Each pin is its own batch of one rigid, unbreakable constraint, so
// dropping them all is a walk over this view's list. A contact is matched to
// this rope's own particle through the rope's particle-to-solver table: the
// solver numbers the particles of all its ropes in one run, so a contact of
// another rope on the same solver is not this rope's to pin. Assumes the
// rope object sits under its solver (the rope command builds it there).
#include "character/rope/cord_rope_view.h"

#include <algorithm>
#include <limits>

#include "character/rope/cord_rope_end_view.h"

void CordRopeView::OnRegister() {
  cordPinConstraintsBatches.clear();
  engine::Rope* actor = rope.Get();
  if (!actor) {
    scene().log().Error("CordRopeView on '" + gameObject().name() + "': rope is not set");
    return;
  }
  engine::RopeSolver* solver = actor->solver();
  if (!solver) solver = gameObject().GetComponentInParent<engine::RopeSolver>();
  if (!solver) {
    scene().log().Error("CordRopeView on '" + gameObject().name() +
                        "': the rope has no RopeSolver above it; it will never pin");
    return;
  }
  engine::Ref<CordRopeView> self(this);
  subscribedSolver_ = engine::Ref<engine::RopeSolver>(solver);
  subscription_ = solver->SubscribeCollisions(
      [self](engine::RopeSolver& sender, const engine::RopeCollisionReport& report) {
        if (self) self->OnCollisiontCord(sender, report);
      });
}

void CordRopeView::OnRemove() {
  if (engine::RopeSolver* solver = subscribedSolver_.Get())
    solver->UnsubscribeCollisions(subscription_);
  subscription_ = {};
  subscribedSolver_.Reset();
}

void CordRopeView::InitRopeAttachment(engine::Transform& node) {
  for (const auto& attachment : characterAttachments) {
    if (attachment) attachment->SetTarget(&node);
  }
}

void CordRopeView::OnWhip(engine::Transform* target) {
  isInteraclable = true;
  if (ropeEndView) ropeEndView->OnWhip(target);
}

void CordRopeView::OnWhipWrong(engine::Vec3 point) {
  if (ropeEndView) ropeEndView->OnWhip(point);
}

void CordRopeView::OnWhipRelease() {
  isInteraclable = false;
  DeAttache();
  if (ropeEndView) ropeEndView->OnWhipRelease();
}

void CordRopeView::RopeAttacheble() {
  isInteraclable = true;
}

void CordRopeView::RopeUnAttacheble() {
  isInteraclable = false;
  DeAttache();
}

void CordRopeView::OnCollisiontCord(engine::RopeSolver& sender,
                                    const engine::RopeCollisionReport& report) {
  if (isInteraclable) Attache(sender, report);
}

void CordRopeView::Attache(engine::RopeSolver& sender, const engine::RopeCollisionReport& report) {
  engine::Rope* actor = rope.Get();
  const engine::PhysicsWorld* physics = scene().FindModule<engine::PhysicsWorld>();
  if (!actor || !physics) return;
  const auto simplices = sender.simplices();
  const auto solverIndices = actor->solverIndices();
  for (const engine::RopeContact& contact : report.contacts) {
    if (!(contact.distance < kTouchDistance)) continue;
    engine::Collider* collider = physics->FindCollider(contact.collider);
    if (!collider || collider->gameObject().CompareTag(kIgnoreTag)) continue;
    if (contact.simplexIndex < 0 || contact.simplexIndex >= static_cast<int32_t>(simplices.size()))
      continue;
    const int32_t solverIndex = simplices[contact.simplexIndex];
    const auto own = std::find(solverIndices.begin(), solverIndices.end(), solverIndex);
    if (own == solverIndices.end()) continue;  // a particle of another rope
    const auto particle = static_cast<int32_t>(own - solverIndices.begin());

    const auto& batches = actor->pinConstraints().batches();
    const bool alreadyPinned = std::any_of(batches.begin(), batches.end(), [&](const auto& batch) {
      const auto pinned = batch->particleIndices();
      return std::find(pinned.begin(), pinned.end(), particle) != pinned.end();
    });
    if (alreadyPinned) continue;

    auto batch = std::make_shared<engine::PinBatch>();
    const engine::Vec3 offset =
        collider->transform().InverseTransformPoint(engine::Vec3(contact.point));
    batch->AddConstraint({.particle = particle,
                          .collider = collider->handle(),
                          .offset = offset,
                          .breakThreshold = std::numeric_limits<float>::infinity()});
    batch->SetActiveConstraintCount(1);
    actor->pinConstraints().AddBatch(batch);
    cordPinConstraintsBatches.push_back(std::move(batch));
    actor->SetPinConstraintsDirty();
  }
}

void CordRopeView::DeAttache() {
  engine::Rope* actor = rope.Get();
  for (const auto& batch : cordPinConstraintsBatches) {
    batch->DeactivateAllConstraints();
    batch->Clear();
    // Off the rope too: a released pin kept as an empty batch would be
    // scanned by every later pinning, more of them with every swing.
    if (actor) actor->pinConstraints().RemoveBatch(*batch);
  }
  cordPinConstraintsBatches.clear();
  if (actor) actor->SetPinConstraintsDirty();
}
