// Pin batches and a rope's set of them: plain bookkeeping that the rope turns
// into drives when its pins are marked changed (see rope.cpp).
#include <algorithm>
#include "platform/log/engine_assert.h"
#include "platform/rope/rope.h"

namespace engine {

int PinBatch::AddConstraint(const Constraint& pin) {
  constraints_.push_back(pin);
  particleIndices_.push_back(pin.particle);
  return constraintCount() - 1;
}

void PinBatch::SetActiveConstraintCount(int count) {
  // Raising the count after DeactivateConstraint brings back the constraint it swapped out last.
  activeCount_ = std::clamp(count, 0, constraintCount());
}

void PinBatch::DeactivateConstraint(int index) {
  if (index < 0 || index >= activeCount_) return;
  int last = activeCount_ - 1;
  // With 4 active, deactivating 1 swaps slots 1 and 3 and leaves 3 active, so an index from
  // AddConstraint may name another constraint afterwards.
  std::swap(constraints_[index], constraints_[last]);
  std::swap(particleIndices_[index], particleIndices_[last]);
  --activeCount_;
}

void PinBatch::Clear() {
  constraints_.clear();
  particleIndices_.clear();
  activeCount_ = 0;
}

void PinConstraints::AddBatch(std::shared_ptr<PinBatch> batch) {
  LL_ASSERT(batch, "PinConstraints::AddBatch: null batch");
  batches_.push_back(std::move(batch));
}

bool PinConstraints::RemoveBatch(const PinBatch& batch) {
  auto at = std::find_if(batches_.begin(), batches_.end(),
                         [&](const std::shared_ptr<PinBatch>& b) { return b.get() == &batch; });
  if (at == batches_.end()) return false;
  // This may destroy the batch if the set held the last reference, so it must not be read
  // afterwards. Pins already built from it stay in the rope until its next rebuild.
  batches_.erase(at);
  return true;
}

}  // namespace engine
