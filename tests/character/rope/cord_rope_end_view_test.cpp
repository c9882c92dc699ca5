// The throws of the rope's end: a hit flies to the target's child 0, strikes
// (the hit effect) and runs the wrap path taken at the throw; a miss flies to
// the point and strikes when it gets there.
#include "character/rope/cord_rope_end_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ivfx_service.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace {

using engine::Vec3;

/// Records every effect asked for, with the game time and where the end was.
class RecordingEffects : public IVFXService {
 public:
  struct Call {
    double time;
    EParticlesMain kind;
    Vec3 position;
    engine::Quat rotation;
    Vec3 scale;
    // Taken from the end's transform at the moment of the call, so a test can tell where the end
    // was when it struck, apart from where the effect was placed.
    Vec3 endAt;
  };
  void InitWorld(engine::GameObject&) override {}
  engine::GameObject* CreateParticle(EParticlesMain kind, engine::Transform&, Vec3 p,
                                     engine::Quat r, Vec3 s) override {
    return Record(kind, p, r, s);
  }
  engine::GameObject* CreateParticle(EParticlesMain kind, Vec3 p, engine::Quat r, Vec3 s) override {
    return Record(kind, p, r, s);
  }
  engine::GameObject* CreateParticle(EParticlesMain kind, Vec3 p, Vec3 s) override {
    // This overload carries no rotation, so identity is recorded and the calls compare alike.
    return Record(kind, p, engine::Identity(), s);
  }
  engine::GameObject* CreateParticle(const engine::Template&, Vec3 p, engine::Quat r,
                                     Vec3 s) override {
    // A template has no kind of its own; None keeps such a call apart from the Hit_FX the tests
    // look for.
    return Record(EParticlesMain::None, p, r, s);
  }

  // Both pointers must be set before the first effect is asked for, since Record reads the clock
  // and the end's position through them.
  engine::Scene* scene = nullptr;
  engine::Transform* end = nullptr;
  std::vector<Call> calls;

 private:
  engine::GameObject* Record(EParticlesMain kind, Vec3 p, engine::Quat r, Vec3 s) {
    // The call is stored with the scene's clock, which moves once per Tick, so times are exact to
    // one frame. Null goes back because no particle object is made.
    calls.push_back({scene->time().time(), kind, p, r, s, end->position()});
    return nullptr;
  }
};

// One end body with its view, wired by hand to the recorder in place of the real effects. Each
// test gets a fresh scene, so the clock and the recorded calls start anew.
struct EndRig : ::testing::Test {
  EndRig() {
    scene.log().SetEchoToStderr(false);
    engine::GameObject& object = scene.CreateObject("End");
    object.transform().SetPosition(Vec3(0, 2, 0));
    body = &object.AddComponent<engine::Rigidbody>();
    // Without gravity a dynamic end moves only by its flight, so the position checks also hold for
    // a miss, which leaves the body dynamic.
    body->SetUseGravity(false);
    view = &object.AddComponent<CordRopeEndView>();
    view->rb = engine::Ref<engine::Rigidbody>(body);
    effects->scene = &scene;
    effects->end = &object.transform();
    view->vfxService = engine::ioc::Injected<IVFXService>(effects);
  }
  /// A target at (0, 8, 10) turned a little, with `children` children.
  engine::Transform& Target(int children) {
    engine::GameObject& target = scene.CreateObject("Target");
    target.transform().SetPositionAndRotation(Vec3(0, 8, 10), engine::Euler(0, 40, 0));
    for (int i = 0; i < children; ++i) {
      engine::GameObject& child = scene.CreateObject("C" + std::to_string(i), &target.transform());
      // The children wind round the target at radius 0.6, each 1.3 radians on and 0.1 lower: child
      // 0 is at (0, 0, -0.6), child 1 near (0.58, -0.1, -0.16). No two share a place, so a skipped
      // or swapped point shows.
      child.transform().SetLocalPosition(
          Vec3(0.6f * std::sin(i * 1.3f), -0.1f * i, -0.6f * std::cos(i * 1.3f)));
    }
    return target.transform();
  }
  /// Frames of 1/100 s, recording the end's position after each.
  std::vector<Vec3> Run(float seconds) {
    std::vector<Vec3> at;
    // The small margin keeps rounding in the summed clock from adding one more frame.
    const double until = scene.time().time() + seconds - 1e-6;
    while (scene.time().time() < until) {
      scene.Tick(0.01f);
      at.push_back(view->transform().position());
    }
    return at;
  }

  engine::Scene scene;
  // Declared after the scene because it is built from the scene's log.
  engine::LogCapture log{scene.log()};
  std::shared_ptr<RecordingEffects> effects = std::make_shared<RecordingEffects>();
  engine::Rigidbody* body = nullptr;
  CordRopeEndView* view = nullptr;
};

TEST_F(EndRig, AHitStrikesBetweenTheFlightToChildZeroAndTheWrapPath) {
  engine::Transform& target = Target(4);
  std::vector<Vec3> path;
  // Child 0 is left out: it is the goal of the first flight, and the wrap path starts at child 1.
  for (int i = 1; i < 4; ++i) path.push_back(target.GetChild(i)->position());
  const Vec3 first = target.GetChild(0)->position();
  const double thrown = scene.time().time();
  view->OnWhip(&target);
  EXPECT_TRUE(body->isKinematic());
  // The children move after the throw: the flight keeps the path it took.
  for (int i = 0; i < 4; ++i) target.GetChild(i)->Translate(Vec3(0, 3, 0));

  Run(1.0f);
  ASSERT_EQ(effects->calls.size(), 1u);
  const RecordingEffects::Call& hit = effects->calls[0];
  EXPECT_EQ(hit.kind, EParticlesMain::Hit_FX);
  // One frame is 0.01 s, so the strike may be seen up to a frame away from the nominal time.
  EXPECT_NEAR(hit.time - thrown, CordRopeEndView::kMoveSeconds, 0.011);
  EXPECT_LT(glm::length(hit.endAt - first), 1e-3f) << "struck once it reached child 0";
  // The effect is placed at the target itself while the end is at child 0, 0.6 away, so the two
  // checks cannot stand in for each other.
  EXPECT_LT(glm::length(hit.position - target.position()), 1e-4f);
  // The target is turned 40 degrees, so an effect made with no rotation would not pass.
  EXPECT_LT(engine::AngleBetween(hit.rotation, target.rotation()), 0.1f);  // degrees
  EXPECT_EQ(hit.scale, Vec3(CordRopeEndView::kHitEffectScale));
  EXPECT_LT(glm::length(view->transform().position() - path.back()), 1e-3f);
  EXPECT_TRUE(body->isKinematic());
}

TEST_F(EndRig, TheWrapPathPassesThroughEveryPointInItsTime) {
  engine::Transform& target = Target(4);
  std::vector<Vec3> path;
  for (int i = 1; i < 4; ++i) path.push_back(target.GetChild(i)->position());
  view->OnWhip(&target);
  const std::vector<Vec3> at = Run(0.8f);
  for (const Vec3& point : path) {
    // Positions are known only once per frame, so the nearest sample to each point is judged, with
    // a tolerance for the distance flown between two frames.
    float nearest = 1e9f;
    for (const Vec3& p : at) nearest = std::min(nearest, glm::length(p - point));
    EXPECT_LT(nearest, 0.15f) << "the flight passes each wrap point";
  }
  // Done within the move and the path: still from then on.
  const size_t done =
      static_cast<size_t>((CordRopeEndView::kMoveSeconds + CordRopeEndView::kPathSeconds) / 0.01f) +
      1;
  // Entry k is taken after k + 1 frames, so entry `done` lies past both the move and the path. The
  // run must be long enough to contain it.
  ASSERT_LT(done, at.size());
  EXPECT_LT(glm::length(at[done] - path.back()), 1e-3f);
}

TEST_F(EndRig, AMissStrikesOnlyWhereItLandsAndLeavesTheBodyAsItWas) {
  // The second pass throws from where the first one left the end, so it also shows that the strike
  // waits its full time when there is hardly any way to go.
  for (bool kinematic : {false, true}) {
    effects->calls.clear();
    body->SetKinematic(kinematic);
    const Vec3 point(4, 6, 3);
    const double thrown = scene.time().time();
    view->OnWhip(point);
    Run(0.09f);
    EXPECT_TRUE(effects->calls.empty()) << "not before it lands";
    // Goes on well past the landing, so a second strike would be counted too.
    Run(0.1f);
    ASSERT_EQ(effects->calls.size(), 1u);
    const RecordingEffects::Call& hit = effects->calls[0];
    EXPECT_EQ(hit.kind, EParticlesMain::Hit_FX);
    EXPECT_NEAR(hit.time - thrown, CordRopeEndView::kMoveSeconds, 0.011);
    EXPECT_EQ(hit.position, point);
    EXPECT_LT(engine::AngleBetween(hit.rotation, engine::Identity()), 0.1f);  // degrees
    EXPECT_EQ(hit.scale, Vec3(1));
    EXPECT_LT(glm::length(hit.endAt - point), 1e-3f);
    EXPECT_EQ(body->isKinematic(), kinematic);
  }
}

TEST_F(EndRig, TargetsWithoutAWrapPath) {
  // One child: the end flies there, strikes and stays.
  engine::Transform& single = Target(1);
  view->OnWhip(&single);
  Run(0.8f);
  EXPECT_EQ(effects->calls.size(), 1u);
  EXPECT_LT(glm::length(view->transform().position() - single.GetChild(0)->position()), 1e-3f);

  // No target: nothing moves, nothing strikes.
  effects->calls.clear();
  // The hit before this made the body kinematic; it is set back so that the check below can tell
  // whether a null target changes it.
  body->SetKinematic(false);
  const Vec3 before = view->transform().position();
  // The cast picks the overload for a target, as OnWhip also takes a point.
  view->OnWhip(static_cast<engine::Transform*>(nullptr));
  Run(0.8f);
  EXPECT_TRUE(effects->calls.empty());
  EXPECT_FALSE(body->isKinematic());
  EXPECT_EQ(view->transform().position(), before);
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(EndRig, TheReleaseMakesTheBodyDynamic) {
  view->OnWhip(&Target(3));
  ASSERT_TRUE(body->isKinematic());
  // Released at once, with no frame in between: letting go must not depend on the flight having
  // ended.
  view->OnWhipRelease();
  EXPECT_FALSE(body->isKinematic());
}

}  // namespace
