// Progress along a course of straight segments: start -> checkpoint 0 ->
// checkpoint 1 ... Segment lengths are fixed at registration; each frame
// costs one distance and one division. The checkpoint list is validated
// once, in Init, so the per-frame path never meets an unset reference.
#include "level/level_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/e_global.h"
#include "input/player_controller_view.h"
#include "level/checkpoint_trigger_view.h"

void LevelView::OnRegister() {
  listeners.Add(*dispatcher, EGlobal::CheckpointPass, this, &LevelView::OnCheckpointReach);
  listeners.Add(*dispatcher, EGlobal::Lose, this, &LevelView::OnLose);
  Init();
}

void LevelView::Init() {
  checkpointDistances.clear();
  totalDistance = 0;
  const std::string where = "LevelView on '" + gameObject().name() + "': ";
  if (!playerStartTransform) {
    scene().log().Error(where + "playerStartTransform is not set");
    return;
  }
  if (checkpoints.empty()) {
    scene().log().Error(where + "checkpoints is empty; a level needs at least one checkpoint");
    return;
  }
  for (size_t i = 0; i < checkpoints.size(); ++i) {
    if (!checkpoints[i]) {
      scene().log().Error(where + "checkpoints[" + std::to_string(i) + "] is not set");
      return;
    }
  }
  engine::Vec3 from = playerStartTransform->position();
  for (const auto& checkpoint : checkpoints) {
    const engine::Vec3 to = checkpoint->transform().position();
    const float length = glm::distance(from, to);
    checkpointDistances.push_back(length);
    totalDistance += length;
    from = to;
  }
  // Progress is a fraction of the course: a course of no length (or one
  // placed where no length can be measured) has no fractions to report.
  if (!(totalDistance > 0) || !std::isfinite(totalDistance)) {
    scene().log().Error(where + "the checkpoints' total length is " +
                        std::to_string(totalDistance) +
                        "; a course needs checkpoints away from its start");
    checkpointDistances.clear();
    totalDistance = 0;
  }
}

void LevelView::InitPlayer(PlayerControllerView& controller) {
  playerController = engine::Ref<PlayerControllerView>(controller);
}

engine::Vec3 LevelView::PreviousCheckpointPosition() const {
  if (currentCheckPoint < 0) return playerStartTransform->position();
  const size_t index = std::min(static_cast<size_t>(currentCheckPoint), checkpoints.size() - 1);
  return checkpoints[index]->transform().position();
}

float LevelView::CalculatePlayerDistanceToPreviousCheckpoint() const {
  if (!CourseIsValid() || !playerController) return 0;
  return glm::distance(playerController->transform().position(), PreviousCheckpointPosition());
}

float LevelView::CalculateTotalPlayerDistancePassed() const {
  return playerPassedCheckpointDistance + CalculatePlayerDistanceToPreviousCheckpoint();
}

void LevelView::Update() {
  if (isFinish) return;
  // Nothing to measure without a course or a player (an incomplete stage).
  if (!CourseIsValid() || !playerController || !dispatcher) return;
  dispatcher->Dispatch(EGlobal::PlayerDistanceToFinishChange,
                       CalculateTotalPlayerDistancePassed() / totalDistance);
}

void LevelView::OnCheckpointReach() {
  // A course that failed its checks reports nothing, not even the finish;
  // and once reporting has stopped (the finish, or a loss) nothing follows.
  if (!CourseIsValid() || isFinish) return;
  ++currentCheckPoint;
  const auto passes = static_cast<int32_t>(checkpointDistances.size());
  if (currentCheckPoint == passes) {
    isFinish = true;
    dispatcher->Dispatch(EGlobal::PlayerDistanceToFinishChange, 1.0f);
    return;
  }
  // A pass after the finishing one has no segment: it changes nothing.
  if (currentCheckPoint > passes) return;
  playerPassedCheckpointDistance += checkpointDistances[static_cast<size_t>(currentCheckPoint)];
}

void LevelView::OnLose() {
  isFinish = true;
}
