// The view check follows the run through its dispatches (the same keys that
// switch the camera shots) and measures once per frame, after LateUpdate,
// where the camera brain has placed the camera and the occluder fade has
// faded what it fades. The chest is the top of the spine when the figure
// has one, else a point 2.4 above the character's feet. The rope's hand end
// is the last particle the hand holds, so rope taken into the hand is not
// slack.
#include "app/view_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "character/character_view.h"
#include "character/rope/cord_rope_view.h"
#include "core/e_global.h"
#include "core/prefab_load_model.h"
#include "input/player_controller_view.h"
#include "level/level_load_command.h"
#include "platform/cameras/cameras.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/rope/rope.h"

namespace {

// Goes through the spine's transform, so the measured point leans and turns with the body.
constexpr float kChestAboveSpine = 0.7f;  // units, in the spine's frame
constexpr float kChestAboveFeet = 2.4f;   // units, when there is no spine

}  // namespace

// kCount only sizes the per-moment arrays, so it falls through to "?" like a value outside the
// enum.
const char* ViewCheck::MomentName(Moment moment) {
  switch (moment) {
    case Moment::Start:
      return "start";
    case Moment::RunStart:
      return "run start";
    case Moment::ForwardSwing:
      return "forward swing";
    case Moment::LeftSwing:
      return "left swing";
    case Moment::RightSwing:
      return "right swing";
    case Moment::SlideExit:
      return "slide exit";
    case Moment::Finish:
      return "finish";
    case Moment::kCount:
      break;
  }
  return "?";
}

ViewCheck::ViewCheck(engine::Scene& scene, Settings settings) : scene_(scene), settings_(settings) {
  // Both callbacks capture this, so the destructor has to take them off again.
  observerId_ = scene.Module<engine::ioc::DispatchObservers>().Add(
      [this](const engine::ioc::EventRecord& record) { Observe(record); });
  hookId_ = scene.AddFrameHook(
      engine::FramePhase::Render, [this] { Measure(); }, kHookOrder);
}

ViewCheck::~ViewCheck() {
  // The observers module may already be gone from the scene at this point, hence the lookup that
  // can give null.
  if (auto* observers = scene_.FindModule<engine::ioc::DispatchObservers>())
    observers->Remove(observerId_);
  scene_.RemoveFrameHook(hookId_);
}

// Both limits are inclusive. The slack test runs for every moment, but Measure records slack for
// the three swings only.
bool ViewCheck::WithinLimits(Moment moment, const MomentFigures& figures) const {
  (void)moment;
  return figures.longestHiddenFrames <= settings_.hiddenFramesLimit &&
         figures.largestSlack <= settings_.slackLimit;
}

// Judges only the stages Flush has stored: the one still being watched does not count, and with
// none stored the result is true.
bool ViewCheck::passed() const {
  for (const StageFigures& stage : stages_) {
    for (int m = 0; m < kMoments; ++m) {
      if (!WithinLimits(static_cast<Moment>(m), stage.moments[m])) return false;
    }
  }
  return true;
}

std::vector<std::string> ViewCheck::Describe(const StageFigures& stage) const {
  std::vector<std::string> lines;
  for (int m = 0; m < kMoments; ++m) {
    const MomentFigures& f = stage.moments[m];
    // A moment that never opened gets no line, although passed() still goes over its figures.
    if (!f.seen) continue;
    const auto moment = static_cast<Moment>(m);
    std::string line = "stage " + std::to_string(stage.stage) + "  " + stage.levelTemplate + "  " +
                       MomentName(moment) + "  hidden " + std::to_string(f.longestHiddenFrames) +
                       " frames";
    if (f.longestHiddenFrames > 0) line += " (" + f.longestHiddenWhy + ")";
    if (moment == Moment::ForwardSwing || moment == Moment::LeftSwing ||
        moment == Moment::RightSwing) {
      char slack[32];
      std::snprintf(slack, sizeof slack, "  slack %.2f", f.largestSlack);
      line += slack;
    }
    line += WithinLimits(moment, f) ? "  ok" : "  FAILED";
    lines.push_back(line);
  }
  return lines;
}

// Clearing watching_ first makes a second call do nothing. A level load flushes the stage before
// it; the last stage has no such load after it and needs a call of its own.
void ViewCheck::Flush() {
  if (!watching_) return;
  watching_ = false;
  CloseAll();
  stages_.push_back(current_);
  if (onStage) onStage(stages_.back());
}

// Reopening a moment that is still in its tail replaces the closing time, and its current run of
// hidden frames carries on.
void ViewCheck::Open(Moment moment, std::optional<double> closesAt) {
  Watch& w = watches_[static_cast<int>(moment)];
  w.open = true;
  w.closesAt = closesAt;
  current_.moments[static_cast<int>(moment)].seen = true;
}

void ViewCheck::CloseLater(Moment moment) {
  Watch& w = watches_[static_cast<int>(moment)];
  // A moment that already has a closing time keeps it, so repeated camera-disable keys do not
  // stretch the tail.
  if (w.open && !w.closesAt) w.closesAt = scene_.time().time() + settings_.tailSeconds;
}

// Drops the running counts only; the figures gathered so far stay in current_.
void ViewCheck::CloseAll() {
  for (Watch& w : watches_) w = Watch();
  sliding_ = false;
}

void ViewCheck::Observe(const engine::ioc::EventRecord& record) {
  if (record.key() == EGlobal::PrefabLoad) {
    const auto* model = std::any_cast<PrefabLoadModel>(&record.payload());
    constexpr std::string_view levelPath = LevelLoadCommand::LEVELPATH;
    // rfind from position 0 is a prefix test: loads of other templates leave the stage as it is.
    if (!model || model->Path().rfind(levelPath, 0) != 0) return;
    // Must come before current_ is replaced, and the stage number relies on it too: with two
    // stages stored by now, the new one is number 3.
    Flush();
    current_ = StageFigures();
    current_.stage = static_cast<int>(stages_.size()) + 1;
    current_.levelTemplate = model->Path().substr(levelPath.size());
    // Without this the previous stage's figure would go on being measured for as long as it stays
    // active.
    character_.Reset();
    watching_ = true;
    Open(Moment::Start, std::nullopt);
    return;
  }
  if (!watching_) return;
  const double now = scene_.time().time();
  if (record.key() == EGlobal::SecondaryCamerasDisable) {
    // Only the first disable key after a load finds Start open, so RunStart opens once per stage.
    if (watches_[static_cast<int>(Moment::Start)].open &&
        !watches_[static_cast<int>(Moment::Start)].closesAt) {
      watches_[static_cast<int>(Moment::Start)] = Watch();
      Open(Moment::RunStart, now + settings_.runStartSeconds);
    }
    for (Moment m : {Moment::ForwardSwing, Moment::LeftSwing, Moment::RightSwing}) CloseLater(m);
    // The slide itself is not measured; the flag turns the next disable key into the start of the
    // slide exit.
    if (sliding_) {
      sliding_ = false;
      Open(Moment::SlideExit, now + settings_.tailSeconds);
    }
  } else if (record.key() == EGlobal::JumpForwardCameraEnable) {
    Open(Moment::ForwardSwing, std::nullopt);
  } else if (record.key() == EGlobal::JumpLeftCameraEnable) {
    Open(Moment::LeftSwing, std::nullopt);
  } else if (record.key() == EGlobal::JumpRightCameraEnable) {
    Open(Moment::RightSwing, std::nullopt);
  } else if (record.key() == EGlobal::SlideCameraEnable) {
    sliding_ = true;
  } else if (record.key() == EGlobal::FinishCameraEnable) {
    Open(Moment::Finish, std::nullopt);
  } else if (record.key() == EGlobal::UIWinPopUpShow || record.key() == EGlobal::Lose) {
    // watching_ stays set, so the stage is still stored by the next Flush, but nothing more is
    // measured unless a later key opens a moment.
    CloseAll();
  }
}

engine::GameObject* ViewCheck::FindCharacter() {
  if (engine::GameObject* found = character_.Get();
      found && found->activeInHierarchy() && !found->isDestroying()) {
    return found;
  }
  character_.Reset();
  scene_.ForEachObject([this](engine::GameObject& object) {
    // The walk over the objects is not cut short, so once a match is held the remaining objects
    // are skipped here.
    if (character_ || !object.activeInHierarchy() || object.isDestroying()) return;
    if (object.GetComponent<PlayerControllerView>() && object.GetComponent<CharacterView>())
      character_ = engine::Ref<engine::GameObject>(&object);
  });
  return character_.Get();
}

// Tests in order: a camera exists, the chest is inside the picture, nothing blocks the line to it.
// The first failure gives the reason; without a camera the chest counts as hidden.
bool ViewCheck::ChestHidden(engine::GameObject& character, std::string* why) const {
  engine::Camera* camera = engine::Camera::main(scene_);
  if (!camera) {
    if (why) *why = "no camera";
    return true;
  }
  const engine::Transform& root = character.transform();
  const engine::Transform* spine = root.Find("Hips/Spine");
  const engine::Vec3 chest = spine ? spine->TransformPoint(engine::Vec3(0, kChestAboveSpine, 0))
                                   : root.TransformPoint(engine::Vec3(0, kChestAboveFeet, 0));
  const engine::Vec3 screen =
      camera->WorldToScreenPoint(chest, settings_.screenWidth, settings_.screenHeight);
  // Written as a negation so that a depth that is not a number also counts as hidden. Points
  // exactly on the picture's edge are still visible.
  if (!(screen.z > camera->nearClipPlane) || screen.x < 0 || screen.x > settings_.screenWidth ||
      screen.y < 0 || screen.y > settings_.screenHeight) {
    if (why) *why = screen.z > camera->nearClipPlane ? "out of the picture" : "behind the camera";
    return true;
  }
  const engine::PhysicsWorld* world = scene_.FindModule<engine::PhysicsWorld>();
  // With no physics world there are no colliders to block the view.
  if (!world) return false;
  engine::SightSettings sight;
  sight.ignore = &root;
  std::vector<engine::Collider*> blockers;
  if (!engine::FindSightBlockers(*world, camera->transform().position(), chest, sight, blockers))
    return false;
  if (why) {
    // front() needs a non-empty list, so this relies on FindSightBlockers returning true only when
    // it has found a blocker.
    const engine::Transform* parent = blockers.front()->transform().parent();
    *why = "behind " + blockers.front()->gameObject().name() +
           (parent ? " (" + parent->gameObject().name() + ")" : std::string());
  }
  return true;
}

// Slack is the rope's length along its particles divided by the straight distance between hand and
// first pin. Segments of 1, 1 and 1 over a straight 2.4 give 1.25; a taut rope gives about 1. The
// result is empty when there is nothing to measure.
std::optional<float> ViewCheck::RopeSlack(engine::GameObject& character) const {
  const CharacterView* view = character.GetComponent<CharacterView>();
  const CordRopeView* ropeView = view ? view->ropeView.Get() : nullptr;
  const engine::Rope* rope = ropeView ? ropeView->rope.Get() : nullptr;
  if (!rope) return std::nullopt;
  // The lowest pinned particle over all active constraints. With no pin it stays at the maximum,
  // which the size check below turns into an empty result.
  int firstPin = std::numeric_limits<int>::max();
  for (const auto& batch : rope->pinConstraints().batches()) {
    for (int i = 0; i < batch->activeConstraintCount(); ++i)
      firstPin = std::min(firstPin, batch->constraint(i).particle);
  }
  const auto positions = rope->positions();
  if (firstPin >= static_cast<int>(positions.size())) return std::nullopt;
  int hand = -1;
  for (const auto& attachment : ropeView->characterAttachments) {
    if (!attachment || !attachment->target()) continue;
    for (int32_t index : attachment->particleGroup()) {
      // Negative indices count from the rope's end: with 40 particles, -1 is particle 39.
      const int i = index < 0 ? static_cast<int>(positions.size()) + index : index;
      // Particles at or past the pin are left out, so hand < firstPin holds and the sum below
      // never reads beyond firstPin.
      if (i < firstPin) hand = std::max(hand, i);
    }
  }
  if (hand < 0) return std::nullopt;
  const float straight = glm::length(positions[firstPin] - positions[hand]);
  // Keeps the divisor away from zero, where a tiny distance would blow the ratio up; the negated
  // form also rejects a distance that is not a number.
  if (!(straight >= settings_.minSlackDistance)) return std::nullopt;
  float along = 0;
  for (int i = hand; i < firstPin; ++i) along += glm::length(positions[i + 1] - positions[i]);
  return along / straight;
}

// Moments can overlap, such as one swing's tail and the next swing, so visibility and slack are
// worked out at most once per frame, when first needed, and shared.
void ViewCheck::Measure() {
  if (!watching_) return;
  const double now = scene_.time().time();
  engine::GameObject* character = FindCharacter();
  std::optional<bool> hidden;
  std::string why;
  // The outer optional says whether slack was computed this frame, the inner one whether the rope
  // could be measured, so a failed measurement is not repeated.
  std::optional<std::optional<float>> slack;
  for (int m = 0; m < kMoments; ++m) {
    Watch& w = watches_[m];
    if (!w.open) continue;
    // A frame exactly at the closing time is still measured.
    if (w.closesAt && now > *w.closesAt) {
      w = Watch();
      continue;
    }
    // Without a character the hidden run is neither extended nor reset.
    if (!character) continue;
    if (!hidden) hidden = ChestHidden(*character, &why);
    MomentFigures& f = current_.moments[m];
    // The reason is taken from the first frame of a run and kept, even if another object hides the
    // chest later in the same run.
    if (*hidden && w.run == 0) w.why = why;
    // Hidden, hidden, visible, hidden gives runs of 1, 2, 0, 1, so the longest stays 2, with the
    // first run's reason.
    w.run = *hidden ? w.run + 1 : 0;
    if (w.run > f.longestHiddenFrames) {
      f.longestHiddenFrames = w.run;
      f.longestHiddenWhy = w.why;
    }
    const auto moment = static_cast<Moment>(m);
    if (moment == Moment::ForwardSwing || moment == Moment::LeftSwing ||
        moment == Moment::RightSwing) {
      if (!slack) slack = RopeSlack(*character);
      // An unmeasurable rope leaves the largest slack as it was.
      if (*slack) f.largestSlack = std::max(f.largestSlack, **slack);
    }
  }
}
