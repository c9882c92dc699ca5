// The view check follows the run through its dispatches (the same keys that
// switch the camera shots) and measures once per frame, after LateUpdate,
// where the camera brain has placed the camera and the occluder fade has
// faded what it fades, so the opacities read are those drawn. Every drawn
// mesh but the runner's own is looked at each frame (a course has a few
// hundred); the lens is tested along the nine lines from the eye to the
// corners, edge middles and centre of the near plane. The chest is the top of the spine when the
// figure has one, else a point 2.4 above the character's feet. The rope's hand end is the last
// particle the hand holds, so rope taken into the hand is not slack.
#include "app/view_check.h"

#include "app/drawn_sight.h"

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
#include "platform/render/render.h"
#include "platform/rope/rope.h"

namespace {

constexpr float kChestAboveSpine = 0.7f;  // units, in the spine's frame
constexpr float kChestAboveFeet = 2.4f;   // units, when there is no spine

// The walk starts at the node itself, so a root counts as being under itself. Look relies on that
// to leave out meshes on the character object as well as those on its children.
bool Under(const engine::Transform& node, const engine::Transform& root) {
  for (const engine::Transform* t = &node; t; t = t->parent()) {
    if (t == &root) return true;
  }
  return false;
}

}  // namespace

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

// Both callbacks capture this, so the object must stay where it is until the destructor has taken
// them off again. Observe decides which moments are open, and Measure fills in their figures.
ViewCheck::ViewCheck(engine::Scene& scene, Settings settings) : scene_(scene), settings_(settings) {
  observerId_ = scene.Module<engine::ioc::DispatchObservers>().Add(
      [this](const engine::ioc::EventRecord& record) { Observe(record); });
  hookId_ = scene.AddFrameHook(
      engine::FramePhase::Render, [this] { Measure(); }, kHookOrder);
}

// The observers module may already be gone, so it is looked up again, but the scene itself must
// still be alive. A stage still being watched is not reported from here: call Flush first to get
// its figures.
ViewCheck::~ViewCheck() {
  if (auto* observers = scene_.FindModule<engine::ioc::DispatchObservers>())
    observers->Remove(observerId_);
  scene_.RemoveFrameHook(hookId_);
}

// Both limits are inclusive. A moment whose slack was not measured keeps 0 and so passes the slack
// test.
bool ViewCheck::WithinLimits(Moment moment, const MomentFigures& figures) const {
  (void)moment;
  return figures.longestHiddenFrames <= settings_.hiddenFramesLimit &&
         figures.largestSlack <= settings_.slackLimit;
}

bool ViewCheck::WithinLimits(const StageFigures& stage) const {
  for (int m = 0; m < kMoments; ++m) {
    if (!WithinLimits(static_cast<Moment>(m), stage.moments[m])) return false;
  }
  return stage.cameraInsideFrames <= settings_.cameraInsideLimit;
}

// Looks at ended stages only: the one being watched counts after Flush or the next level load.
// With no ended stage the result is true.
bool ViewCheck::passed() const {
  return std::all_of(stages_.begin(), stages_.end(),
                     [this](const StageFigures& stage) { return WithinLimits(stage); });
}

std::vector<std::string> ViewCheck::Describe(const StageFigures& stage) const {
  std::vector<std::string> lines;
  for (int m = 0; m < kMoments; ++m) {
    const MomentFigures& f = stage.moments[m];
    if (!f.seen) continue;
    const auto moment = static_cast<Moment>(m);
    std::string line = "stage " + std::to_string(stage.stage) + "  " + stage.levelTemplate + "  " +
                       MomentName(moment) + "  hidden " + std::to_string(f.longestHiddenFrames) +
                       " frames";
    if (f.longestHiddenFrames > 0) line += " (" + f.longestHiddenWhy + ")";
    if (moment == Moment::ForwardSwing || moment == Moment::LeftSwing ||
        moment == Moment::RightSwing) {
      char slack[32];
      // The slack is rounded for print but judged unrounded: against a limit of 1.05, a slack of
      // 1.054 prints as 1.05 and still fails.
      std::snprintf(slack, sizeof slack, "  slack %.2f", f.largestSlack);
      line += slack;
    }
    line += WithinLimits(moment, f) ? "  ok" : "  FAILED";
    lines.push_back(line);
  }
  std::string inside = "stage " + std::to_string(stage.stage) + "  " + stage.levelTemplate +
                       "  camera inside a solid " + std::to_string(stage.cameraInsideFrames) +
                       " frames";
  if (stage.cameraInsideFrames > 0) inside += " (" + stage.cameraInsideWhy + ")";
  inside += stage.cameraInsideFrames <= settings_.cameraInsideLimit ? "  ok" : "  FAILED";
  lines.push_back(inside);
  return lines;
}

// Clearing watching_ first makes a second call do nothing. The stage joins stages_ before onStage
// runs, so the callback already finds it in stages(); the reference it gets is to the element in
// that vector.
void ViewCheck::Flush() {
  if (!watching_) return;
  watching_ = false;
  CloseAll();
  stages_.push_back(current_);
  if (onStage) onStage(stages_.back());
}

// Opening a moment that is already open keeps its current hidden run and replaces its deadline. A
// new jump during the tail of the last one therefore cancels the pending close and carries on with
// the same watch.
void ViewCheck::Open(Moment moment, std::optional<double> closesAt) {
  Watch& w = watches_[static_cast<int>(moment)];
  w.open = true;
  w.closesAt = closesAt;
  current_.moments[static_cast<int>(moment)].seen = true;
}

void ViewCheck::CloseLater(Moment moment) {
  Watch& w = watches_[static_cast<int>(moment)];
  // A deadline already set is left alone, so repeated switch-offs do not stretch the tail. With a
  // tail of 1 second, switch-offs at 10.0 and 10.4 still end the watch after 11.0.
  if (w.open && !w.closesAt) w.closesAt = scene_.time().time() + settings_.tailSeconds;
}

// Drops the running counts, but the figures gathered so far stay in current_.
void ViewCheck::CloseAll() {
  for (Watch& w : watches_) w = Watch();
  sliding_ = false;
}

void ViewCheck::Observe(const engine::ioc::EventRecord& record) {
  if (record.key() == EGlobal::PrefabLoad) {
    const auto* model = std::any_cast<PrefabLoadModel>(&record.payload());
    constexpr std::string_view levelPath = LevelLoadCommand::LEVELPATH;
    // The pointer form of any_cast gives null for another payload type, and rfind from position 0
    // matches only a prefix. Loads of other templates thus leave the current stage running.
    if (!model || model->Path().rfind(levelPath, 0) != 0) return;
    // Must come before current_ is replaced, or the previous stage's figures would be lost. The
    // new number also depends on it: with two stages already in stages_, the next is 3.
    Flush();
    current_ = StageFigures();
    current_.stage = static_cast<int>(stages_.size()) + 1;
    current_.levelTemplate = model->Path().substr(levelPath.size());
    character_.Reset();
    // Forgetting the eye keeps the camera's jump between two stages from being taken for a passage
    // through a solid.
    lastEye_.reset();
    watching_ = true;
    playing_ = true;
    Open(Moment::Start, std::nullopt);
    return;
  }
  if (!watching_) return;
  const double now = scene_.time().time();
  if (record.key() == EGlobal::SecondaryCamerasDisable) {
    // The first switch-off after a load finds Start open and is taken as the start of the run.
    // Start ends at once, without a tail, and RunStart counts its hidden frames from zero, so a
    // run across the change is split between the two.
    if (watches_[static_cast<int>(Moment::Start)].open &&
        !watches_[static_cast<int>(Moment::Start)].closesAt) {
      watches_[static_cast<int>(Moment::Start)] = Watch();
      Open(Moment::RunStart, now + settings_.runStartSeconds);
    }
    // The dispatch does not say which shot went off, so all three swings are told; CloseLater
    // ignores those that are not open.
    for (Moment m : {Moment::ForwardSwing, Moment::LeftSwing, Moment::RightSwing}) CloseLater(m);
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
    // The slide itself is not measured. The flag lets the next switch-off of the secondary shots
    // be recognised as the slide's end.
    sliding_ = true;
  } else if (record.key() == EGlobal::FinishCameraEnable) {
    Open(Moment::Finish, std::nullopt);
  } else if (record.key() == EGlobal::UIWinPopUpShow || record.key() == EGlobal::Lose) {
    CloseAll();
    // Stops the count of frames inside a solid, while watching_ stays set: the stage is still
    // handed over by Flush or the next level load.
    playing_ = false;
  }
}

// Reuses the last character while it is active and not being destroyed, else searches the whole
// scene. The first active object carrying both views wins; the test of character_ inside the
// search makes later ones be skipped.
engine::GameObject* ViewCheck::FindCharacter() {
  if (engine::GameObject* found = character_.Get();
      found && found->activeInHierarchy() && !found->isDestroying()) {
    return found;
  }
  character_.Reset();
  scene_.ForEachObject([this](engine::GameObject& object) {
    if (character_ || !object.activeInHierarchy() || object.isDestroying()) return;
    if (object.GetComponent<PlayerControllerView>() && object.GetComponent<CharacterView>())
      character_ = engine::Ref<engine::GameObject>(&object);
  });
  return character_.Get();
}

// Gathers every obstacle in one pass over the scene, then names a single cause by a fixed order.
// Measure updates lastEye_ after this call, so here it still holds the eye of the previous
// measure, or nothing at the first one of a stage.
ViewCheck::Sight ViewCheck::Look(engine::GameObject& character) const {
  Sight sight;
  engine::Camera* camera = engine::Camera::main(scene_);
  if (!camera) {
    sight.hidden = true;
    sight.why = "no camera";
    return sight;
  }
  const engine::Transform& root = character.transform();
  const engine::Transform* spine = root.Find("Hips/Spine");
  const engine::Vec3 chest = spine ? spine->TransformPoint(engine::Vec3(0, kChestAboveSpine, 0))
                                   : root.TransformPoint(engine::Vec3(0, kChestAboveFeet, 0));
  const engine::Transform& lens = camera->transform();
  const engine::Vec3 eye = lens.position();

  // The inside of a solid fills the picture whatever its opacity, and so
  // does a solid the camera went through since the last frame. Cover and
  // the lens add up what lies along each line, face by face, as the
  // picture blends it (two faded faces over each other show more than
  // one), and count from coverOpacity up. The runner's own drawing is what
  // is looked at, never a cover.
  const engine::Camera::Lens drawn = camera->lens();
  // Half the near plane's height is its distance times the tangent of half the vertical field of
  // view. At a distance of 0.3 and 60 degrees that is 0.3 * 0.577 = 0.173, and a 1080 x 1920
  // picture makes the half width 0.097.
  const float halfHeight = drawn.nearClipPlane * std::tan(glm::radians(drawn.fieldOfView) * 0.5f);
  const float halfWidth = halfHeight * settings_.screenWidth / settings_.screenHeight;
  const engine::Vec3 ahead = lens.rotation() * engine::axis::kForward * drawn.nearClipPlane;
  const engine::Vec3 right = lens.rotation() * engine::axis::kRight * halfWidth;
  const engine::Vec3 up = lens.rotation() * engine::axis::kUp * halfHeight;
  std::array<engine::Vec3, 9> lensPoints;
  for (int i = 0; i < 9; ++i) {
    // Subtracting 1 turns column and row into -1, 0 or 1. Point 4 is the centre; point 5 has
    // column 2 and row 1, the middle of the right edge.
    const int column = i % 3, row = i / 3;  // a 3 x 3 grid across the lens
    lensPoints[i] =
        eye + ahead + right * static_cast<float>(column - 1) + up * static_cast<float>(row - 1);
  }
  struct Layers {
    float clear = 1;  // share of what is behind that still shows
    float strongest = 0;
    std::string name;  // the most opaque piece on the line
    void Add(const engine::MeshRenderer& mesh, float opacity, int faces) {
      // Shares that show through multiply. One face at opacity 0.2 hides 0.2, below a limit of
      // 0.3, but the two faces of a box leave 0.8 * 0.8 = 0.64 and hide 0.36, which counts.
      clear *= std::pow(1 - opacity, static_cast<float>(faces));
      if (opacity > strongest) {
        strongest = opacity;
        name = drawn_sight::PieceName(mesh);
      }
    }
  };
  Layers cover;
  std::array<Layers, 9> lensLines;
  const std::optional<engine::Vec3> lastEye = lastEye_;
  scene_.ForEachObject([&](engine::GameObject& object) {
    if (!object.activeInHierarchy() || Under(object.transform(), root)) return;
    for (engine::MeshRenderer* mesh : object.GetComponents<engine::MeshRenderer>()) {
      const float opacity = drawn_sight::Opacity(*mesh);
      // A fully transparent mesh is skipped before the inside test too, so a camera within it is
      // not reported.
      if (opacity <= 0) continue;
      const bool eyeInside = drawn_sight::Holds(*mesh, eye);
      const bool closed = mesh->mesh != engine::PrimitiveMesh::Plane;
      // A plane has no inside to pass through, so crossing one between frames is not held against
      // the camera. The first solid found gives the name.
      if (!sight.cameraInside &&
          (eyeInside || (closed && lastEye && drawn_sight::SegmentCrosses(*mesh, *lastEye, eye)))) {
        sight.cameraInside = true;
        sight.inside = drawn_sight::PieceName(*mesh);
      }
      // A line through a closed mesh meets two faces, one fewer for each end that lies inside.
      // With both ends inside the sum is 0, and it is raised to 1 so that the mesh still counts.
      auto faces = [&](engine::Vec3 to) {
        if (!closed) return 1;
        return std::max(1, 2 - (eyeInside ? 1 : 0) - (drawn_sight::Holds(*mesh, to) ? 1 : 0));
      };
      for (int i = 0; i < 9; ++i) {
        if (drawn_sight::SegmentCrosses(*mesh, eye, lensPoints[i]))
          lensLines[i].Add(*mesh, opacity, faces(lensPoints[i]));
      }
      if (drawn_sight::SegmentCrosses(*mesh, eye, chest)) cover.Add(*mesh, opacity, faces(chest));
    }
  });
  std::string lensWhy;
  for (const Layers& line : lensLines) {
    if (lensWhy.empty() && 1 - line.clear >= settings_.coverOpacity)
      lensWhy = line.name + " at the lens";
  }

  const engine::Vec3 screen =
      camera->WorldToScreenPoint(chest, settings_.screenWidth, settings_.screenHeight);
  // Assumed hidden until every test has passed. Depth is tested before the picture's edges because
  // screen coordinates mean nothing for a point behind the camera.
  sight.hidden = true;
  if (sight.cameraInside) {
    sight.why = "camera inside " + sight.inside;
  } else if (!lensWhy.empty()) {
    sight.why = lensWhy;
  } else if (!(screen.z > camera->nearClipPlane)) {
    sight.why = "behind the camera";
  } else if (screen.x < 0 || screen.x > settings_.screenWidth || screen.y < 0 ||
             screen.y > settings_.screenHeight) {
    sight.why = "out of the picture";
  } else if (1 - cover.clear >= settings_.coverOpacity) {
    sight.why = "behind " + cover.name;
  } else {
    sight.hidden = false;
  }
  return sight;
}

// Gives no value, rather than a slack of 0, when something needed for the measure is absent.
// Particle indices are taken to run along the rope from the hand towards the pins.
std::optional<float> ViewCheck::RopeSlack(engine::GameObject& character) const {
  const CharacterView* view = character.GetComponent<CharacterView>();
  const CordRopeView* ropeView = view ? view->ropeView.Get() : nullptr;
  const engine::Rope* rope = ropeView ? ropeView->rope.Get() : nullptr;
  if (!rope) return std::nullopt;
  int firstPin = std::numeric_limits<int>::max();
  for (const auto& batch : rope->pinConstraints().batches()) {
    for (int i = 0; i < batch->activeConstraintCount(); ++i)
      firstPin = std::min(firstPin, batch->constraint(i).particle);
  }
  const auto positions = rope->positions();
  // Without an active pin firstPin keeps the largest int, so this also covers a rope that is not
  // pinned.
  if (firstPin >= static_cast<int>(positions.size())) return std::nullopt;
  int hand = -1;
  for (const auto& attachment : ropeView->characterAttachments) {
    if (!attachment || !attachment->target()) continue;
    for (int32_t index : attachment->particleGroup()) {
      // Negative indices count from the end: with 40 particles, -1 means 39. Those at or beyond
      // the first pin are then left out.
      const int i = index < 0 ? static_cast<int>(positions.size()) + index : index;
      if (i < firstPin) hand = std::max(hand, i);
    }
  }
  if (hand < 0) return std::nullopt;
  const float straight = glm::length(positions[firstPin] - positions[hand]);
  // Over a very short distance small bends would give a huge ratio. The negated comparison also
  // turns away a distance that is not a number.
  if (!(straight >= settings_.minSlackDistance)) return std::nullopt;
  float along = 0;
  // Adds up the segments from hand to pin. Three segments of 1 over a straight distance of 2.5
  // give 3 / 2.5 = 1.2.
  for (int i = hand; i < firstPin; ++i) along += glm::length(positions[i + 1] - positions[i]);
  return along / straight;
}

void ViewCheck::Measure() {
  if (!watching_) return;
  const double now = scene_.time().time();
  engine::GameObject* character = FindCharacter();
  // A frame without a character counts as neither hidden nor seen: running counts and deadlines
  // wait for the next measured frame.
  if (!character) return;
  const Sight sight = Look(*character);
  if (const engine::Camera* camera = engine::Camera::main(scene_))
    lastEye_ = camera->transform().position();
  // The count goes up only while playing and inside; testing its old value against 0 keeps the
  // name from the first such frame.
  if (playing_ && sight.cameraInside && current_.cameraInsideFrames++ == 0)
    current_.cameraInsideWhy = sight.inside;
  // The outer optional tells whether the rope was measured this frame, the inner one whether that
  // gave a value. Swings can overlap, and this way they share one measurement.
  std::optional<std::optional<float>> slack;
  for (int m = 0; m < kMoments; ++m) {
    Watch& w = watches_[m];
    if (!w.open) continue;
    // Checked before the figures are touched, so a frame past the deadline adds nothing; a frame
    // exactly on it still counts.
    if (w.closesAt && now > *w.closesAt) {
      w = Watch();
      continue;
    }
    MomentFigures& f = current_.moments[m];
    // The reason is taken while the run is still 0, so it belongs to the run's first frame even if
    // the obstacle changes later.
    if (sight.hidden && w.run == 0) w.why = sight.why;
    w.run = sight.hidden ? w.run + 1 : 0;
    // Strictly greater, so of two equally long runs the earlier keeps its reason. Two hidden
    // frames, one clear and three hidden give 3, with the second run's reason.
    if (w.run > f.longestHiddenFrames) {
      f.longestHiddenFrames = w.run;
      f.longestHiddenWhy = w.why;
    }
    const auto moment = static_cast<Moment>(m);
    if (moment == Moment::ForwardSwing || moment == Moment::LeftSwing ||
        moment == Moment::RightSwing) {
      if (!slack) slack = RopeSlack(*character);
      if (*slack) f.largestSlack = std::max(f.largestSlack, **slack);
    }
  }
}
