// Running a whole stage headless: the stage's own character, driven through
// EGlobal::Start and CharacterView::Whip / Slide, with a script that plays
// the course from its own volumes (the swipe each whip-start volume asks
// for while the character is inside it, a slide just before each slide
// tunnel), and recorders for what a stage sends out (dispatches with their
// game time, haptics, analytics). Also the contract every level template
// must meet.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "character/character_view.h"
#include "character/course/course_fixture.h"
#include "character/course/jump_forward_trigger_view.h"
#include "character/course/jump_left_trigger_view.h"
#include "character/course/jump_right_trigger_view.h"
#include "character/course/slide_trigger_view.h"
#include "character/course/whip_start_trigger_view.h"
#include "character/rope/cord_rope_end_view.h"
#include "character/rope/cord_rope_view.h"
#include "core/e_global.h"
#include "level/checkpoint_trigger_view.h"
#include "level/finish_trigger_view.h"
#include "level/level_view.h"
#include "platform/haptics/haptics.h"
#include "platform/ioc/ioc.h"
#include "platform/publisher/publisher.h"

namespace course_test {

/// Where a world point lies in a box volume's own frame, as a fraction of
/// its length (0 at the near face, 1 at the far one) and across it.
struct VolumePlace {
  float along = 0;   // fraction of the length (local z)
  float before = 0;  // units before the near face (negative once past it)
  float across = 0;  // local x from the volume's centre line, units
};
inline VolumePlace PlaceIn(const engine::BoxCollider& volume, engine::Vec3 world) {
  const engine::Vec3 local = volume.transform().InverseTransformPoint(world);
  const float nearZ = volume.center().z - volume.size().z / 2;
  return {(local.z - nearZ) / volume.size().z, nearZ - local.z, local.x - volume.center().x};
}

class CourseRun {
 public:
  struct Script {
    bool whip = true;        // whip in every whip-start volume
    float whipAt = 0.3f;     // ...once this fraction of its length is behind
    bool slide = true;       // slide before every slide tunnel
    float slideLead = 2.5f;  // ...this many units before its volume
  };
  struct Sent {
    std::string key;  // "EGlobal.Win"
    double time;      // game seconds
  };

  explicit CourseRun(CourseGame& game) : game_(game) {
    engine::Scene& scene = game.scene();
    scene.Module<engine::ioc::DispatchObservers>().Add(
        [this, &scene](const engine::ioc::EventRecord& r) {
          sent.push_back({engine::ioc::KeyName(r.key(), scene.Module<engine::TypeRegistry>()),
                          scene.time().time()});
        });
    scene.Module<engine::Haptics>().AddObserver(
        [this](engine::HapticKind k) { haptics.push_back(k); });
    scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>().AddObserver(
        [this](Quillfen::SorbSDK::ProgressionEvent e, int32_t level) {
          analytics.push_back({e, level});
        });
    Collect(game.Object("World").transform());
  }

  CharacterView& character() { return game_.Component<CharacterView>("Player_stickman"); }
  CordRopeView& rope() { return *character().ropeView; }
  double now() { return game_.scene().time().time(); }

  /// The run starts as the first swipe up starts it.
  void Start() { game_.game.dispatcher().Dispatch(EGlobal::Start); }

  /// One frame of 1/60 s, the script acting first.
  void Frame() {
    if (script.whip || script.slide) Act();
    game_.scene().Tick(1.0f / 60);
    if (everyFrame) everyFrame();
  }
  /// Frames until `done` holds (true) or `seconds` of game time pass (false).
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    const double until = now() + seconds;
    while (now() < until) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Run(float seconds) {
    RunUntil([] { return false; }, seconds);
  }
  bool Over() {
    const ECharacterState s = character().CharacterState();
    return s == ECharacterState::Dead || s == ECharacterState::Dance;
  }

  /// Game time of the first dispatch of `key` ("EGlobal.Win"), or -1.
  double TimeOf(const std::string& key, int nth = 0) const {
    for (const Sent& s : sent)
      if (s.key == key && nth-- == 0) return s.time;
    return -1;
  }
  int Count(const std::string& key) const {
    int n = 0;
    for (const Sent& s : sent) n += s.key == key ? 1 : 0;
    return n;
  }
  /// Pins the rope holds now, in every batch of its pin-constraint set.
  int Pins() {
    int n = 0;
    if (engine::Rope* actor = rope().rope.Get())
      for (const auto& batch : actor->pinConstraints().batches())
        n += batch->activeConstraintCount();
    return n;
  }

  Script script;
  std::function<void()> everyFrame;
  std::vector<Sent> sent;
  std::vector<engine::HapticKind> haptics;
  std::vector<std::pair<Quillfen::SorbSDK::ProgressionEvent, int32_t>> analytics;
  std::vector<engine::Ref<WhipStartTriggerView>> whipVolumes;
  std::vector<engine::Ref<SlideTriggerView>> slideVolumes;

 private:
  void Collect(engine::Transform& node) {
    if (auto* w = node.gameObject().GetComponent<WhipStartTriggerView>())
      whipVolumes.emplace_back(w);
    if (auto* s = node.gameObject().GetComponent<SlideTriggerView>()) slideVolumes.emplace_back(s);
    for (engine::Transform* child : node.children()) Collect(*child);
  }
  void Act() {
    CharacterView& c = character();
    if (c.CharacterState() != ECharacterState::Run) return;
    const engine::Vec3 at = c.transform().position() + engine::Vec3(0, 1.76f, 0);
    if (script.whip) {
      for (auto& w : whipVolumes) {
        auto* box = w ? w->GetComponent<engine::BoxCollider>() : nullptr;
        if (!box || whipped_.count(w.Get())) continue;
        const VolumePlace p = PlaceIn(*box, at);
        if (p.along < script.whipAt || p.along > 1 || std::abs(p.across) > box->size().x / 2)
          continue;
        c.Whip(w->ropeWrapDirection);
        whipped_.insert(w.Get());
        return;
      }
    }
    if (script.slide) {
      for (auto& s : slideVolumes) {
        auto* box = s ? s->GetComponent<engine::BoxCollider>() : nullptr;
        if (!box) continue;
        const VolumePlace p = PlaceIn(*box, at);
        if (p.before <= script.slideLead && p.along < 1 && std::abs(p.across) < box->size().x / 2) {
          c.Slide();
          return;
        }
      }
    }
  }

  CourseGame& game_;
  std::set<const WhipStartTriggerView*> whipped_;
};

/// Every jump volume of a level, with its kind's whip direction.
struct JumpVolume {
  engine::BoxCollider* box;
  ERopeWrapDirection direction;
  engine::Transform* rotationPoint;
  engine::Transform* landingPlatform;
};
inline std::vector<JumpVolume> JumpVolumesOf(engine::Transform& root) {
  std::vector<JumpVolume> out;
  std::function<void(engine::Transform&)> walk = [&](engine::Transform& node) {
    engine::GameObject& o = node.gameObject();
    auto* box = o.GetComponent<engine::BoxCollider>();
    if (auto* f = o.GetComponent<JumpForwardTriggerView>())
      out.push_back(
          {box, ERopeWrapDirection::Up, f->rotationPoint.Get(), f->landingPlatform.Get()});
    if (auto* l = o.GetComponent<JumpLeftTriggerView>())
      out.push_back(
          {box, ERopeWrapDirection::Left, l->rotationPoint.Get(), l->landingPlatform.Get()});
    if (auto* r = o.GetComponent<JumpRightTriggerView>())
      out.push_back(
          {box, ERopeWrapDirection::Right, r->rotationPoint.Get(), r->landingPlatform.Get()});
    for (engine::Transform* child : node.children()) walk(*child);
  };
  walk(root);
  return out;
}

/// The contract of a level template, checked on its live instance: a
/// LevelView on its root with a start and checkpoints, one checkpoint
/// volume more than it lists, a whip target with two children or more and
/// a swipe direction for every whip-start volume, a pivot and a landing
/// platform for every jump volume, and the jump volume just ahead of each
/// whip-start volume asking for the same direction.
inline void ExpectLevelContract(engine::GameObject& level) {
  SCOPED_TRACE(level.name());
  auto* view = level.GetComponent<LevelView>();
  ASSERT_NE(view, nullptr) << "no LevelView on the root";
  EXPECT_NE(view->PlayerStartTransform(), nullptr);
  ASSERT_FALSE(view->checkpoints.empty());
  for (size_t i = 0; i < view->checkpoints.size(); ++i)
    EXPECT_TRUE(view->checkpoints[i]) << "checkpoints[" << i << "]";
  int volumes = 0;
  std::vector<WhipStartTriggerView*> whips;
  std::function<void(engine::Transform&)> walk = [&](engine::Transform& node) {
    volumes += node.gameObject().GetComponent<CheckpointTriggerView>() ? 1 : 0;
    if (auto* w = node.gameObject().GetComponent<WhipStartTriggerView>()) whips.push_back(w);
    if (auto* f = node.gameObject().GetComponent<FinishTriggerView>()) {
      EXPECT_TRUE(f->treasureView) << node.gameObject().name();
      EXPECT_TRUE(f->confetti) << node.gameObject().name();
    }
    for (engine::Transform* child : node.children()) walk(*child);
  };
  walk(level.transform());
  EXPECT_EQ(volumes, static_cast<int>(view->checkpoints.size()) + 1)
      << "one checkpoint volume beyond the listed ones gives the finishing pass";

  const std::vector<JumpVolume> jumps = JumpVolumesOf(level.transform());
  for (const JumpVolume& j : jumps) {
    EXPECT_NE(j.rotationPoint, nullptr) << j.box->gameObject().name();
    EXPECT_NE(j.landingPlatform, nullptr) << j.box->gameObject().name();
  }
  EXPECT_EQ(whips.size(), jumps.size()) << "one whip-start volume per jump";
  for (WhipStartTriggerView* w : whips) {
    SCOPED_TRACE(w->transform().parent()->gameObject().name());
    ASSERT_TRUE(w->ropePointToMove);
    EXPECT_GE(w->ropePointToMove->childCount(), 2);
    // The next jump volume along the run, at most 12 units past the window.
    auto* box = w->GetComponent<engine::BoxCollider>();
    const JumpVolume* next = nullptr;
    float nearest = 1e9f;
    for (const JumpVolume& j : jumps) {
      const VolumePlace p = PlaceIn(*box, j.box->transform().position());
      const float past = -p.before - box->size().z;
      if (std::abs(p.across) < 1 && past > 0 && past < 12 && past < nearest) {
        nearest = past;
        next = &j;
      }
    }
    ASSERT_NE(next, nullptr) << "no jump volume ahead of the whip-start volume";
    EXPECT_EQ(w->ropeWrapDirection, next->direction);
  }
}

}  // namespace course_test
