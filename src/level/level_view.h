// The level on the root of each level template: where the character starts,
// the checkpoint volumes in course order, and how far the player has come.
//
// Every frame, until the run is finished by checkpoints or lost, it
// dispatches EGlobal::PlayerDistanceToFinishChange with the level progress:
// (course length up to the last checkpoint passed + straight-line distance
// from the player to that checkpoint, or to the start before the first) /
// course length. It is 0 on the start point and not clamped; the pass after
// the last listed checkpoint reports exactly 1.0 once and ends reporting.
// Passes are counted, not identified. A template without a start node or
// checkpoints is bad content: one error line, and the level reports nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base_view.h"
#include "platform/scene/scene.h"

class CheckpointTriggerView;
class PlayerControllerView;

class LevelView : public BaseView {
 public:
  /// Set in the template: the character's start and the origin of the course.
  engine::Ref<engine::Transform> playerStartTransform;
  /// Set in the template: the checkpoint volumes in course order (at least one).
  std::vector<engine::Ref<CheckpointTriggerView>> checkpoints;
  /// Built at registration: the length of each course segment.
  std::vector<float> checkpointDistances;
  /// The object whose position is measured; set at stage load.
  engine::Ref<PlayerControllerView> playerController;
  /// Sum of checkpointDistances, units.
  float totalDistance = 0;
  /// Index of the last checkpoint passed; -1 before the first.
  int32_t currentCheckPoint = -1;
  /// Course length up to the last checkpoint passed, units.
  float playerPassedCheckpointDistance = 0;
  /// Progress reporting has stopped.
  bool isFinish = false;

  engine::Transform* PlayerStartTransform() const { return playerStartTransform.Get(); }

  void OnRegister() override;
  void OnRemove() override {}
  /// Builds checkpointDistances and totalDistance.
  void Init();
  void InitPlayer(PlayerControllerView& controller);
  float CalculatePlayerDistanceToPreviousCheckpoint() const;
  float CalculateTotalPlayerDistancePassed() const;
  void OnCheckpointReach();
  void OnLose();

 protected:
  void Update() override;

 private:
  engine::Vec3 PreviousCheckpointPosition() const;
  /// Init fills the segment lengths only once the whole course has passed its checks.
  bool CourseIsValid() const { return !checkpointDistances.empty(); }
};
