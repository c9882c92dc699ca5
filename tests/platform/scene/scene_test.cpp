/*
 * Drives a Scene tick by tick and checks when it calls component hooks and frame hooks, how many
 * fixed steps a frame gives, when destroyed objects go, and how world poses follow parents.
 * Lifecycle tests attach a component that writes into a journal owned by the fixture, clear the
 * journal after setup where needed, and compare what the step under test added. The scene owns the
 * objects, so tests hold plain references, and use Ref to see whether an object has gone. The
 * transform tests run without a tick, since a pose that is read reflects the latest parent and
 * local values.
 */
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Records every lifecycle call into a shared journal.
class Probe : public Component {
 public:
  // The journal is held by reference and must outlive the probe. The tag tells probes apart when
  // several share one journal, as "r" and "c" do in the construction test.
  Probe(std::vector<std::string>& journal, std::string tag)
      : journal_(journal), tag_(std::move(tag)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // An entry is the tag, a dot and the hook's name, such as "p.Awake". The tests compare these
  // strings exactly.
  void Note(const char* what) { journal_.push_back(tag_ + "." + what); }
  std::vector<std::string>& journal_;
  std::string tag_;
};

struct SceneTest : ::testing::Test {
  // Some tests provoke errors on purpose, so the log is kept off stderr.
  SceneTest() { scene.log().SetEchoToStderr(false); }
  std::vector<std::string> journal;  // outlives the scene, whose teardown still notes
  Scene scene;
};

TEST_F(SceneTest, AddComponentWakesAtOnceAndStartsBeforeFirstUpdate) {
  auto& o = scene.CreateObject("a");
  o.AddComponent<Probe>(journal, "p");
  EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  journal.clear();
  // With the fixed step as long as the frame, this single tick runs one FixedUpdate; a longer step
  // could leave it out of the expected list.
  scene.time().SetFixedDeltaTime(1.0f / 60);
  scene.Tick(1.0f / 60);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
}

TEST_F(SceneTest, SetActiveTakesEffectAtOnceForTheSubtree) {
  auto& parent = scene.CreateObject("parent");
  auto& child = scene.CreateObject("child", &parent.transform());
  child.AddComponent<Probe>(journal, "c");
  // Drops the Awake and OnEnable that AddComponent caused, so the list below holds what SetActive
  // did.
  journal.clear();
  parent.SetActive(false);
  // The child's own flag is untouched; it is inactive through its parent, so activating the parent
  // alone brings it back. Find skips it meanwhile.
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_EQ(journal, (std::vector<std::string>{"c.OnDisable"}));
  EXPECT_EQ(scene.Find("child"), nullptr);
  parent.SetActive(true);
  EXPECT_EQ(scene.Find("child"), &child);
}

TEST_F(SceneTest, ComponentOnInactiveObjectWakesWhenFirstActivated) {
  auto& o = scene.CreateObject("a");
  o.SetActive(false);
  // Adding to an inactive object calls no hook. Awake waits for the activation and still comes
  // before OnEnable.
  o.AddComponent<Probe>(journal, "p");
  EXPECT_TRUE(journal.empty());
  o.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto& o = scene.CreateObject("a");
  auto& child = scene.CreateObject("b", &o.transform());
  child.AddComponent<Probe>(journal, "c");
  Ref<GameObject> ref(o);
  // Watches a component of the child, which is not passed to Destroy itself and has to go with its
  // parent.
  Ref<Transform> childTransform(child.transform());
  scene.Tick(0.01f);
  journal.clear();
  scene.Destroy(o);
  EXPECT_TRUE(ref);
  EXPECT_EQ(scene.Find("a"), &o);  // still there until the end of the frame
  scene.Tick(0.01f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childTransform);
  EXPECT_EQ(journal.back(), "c.OnDestroy");
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(SceneTest, FindTakesTheOldestActiveObject) {
  auto& first = scene.CreateObject("World");
  auto& second = scene.CreateObject("World");
  EXPECT_EQ(scene.Find("World"), &first);
  first.SetActive(false);
  EXPECT_EQ(scene.Find("World"), &second);
}

TEST_F(SceneTest, ConstructionDefersWakingUntilAwaken) {
  // Declared outside the block because Awaken is called after the construction guard has ended.
  GameObject* root;
  {
    // While this guard lives, AddComponent calls no hook, so a whole tree can be built before its
    // first Awake.
    Scene::Construction building(scene);
    root = &scene.CreateObject("root");
    root->AddComponent<Probe>(journal, "r");
    auto& child = scene.CreateObject("child", &root->transform());
    child.AddComponent<Probe>(journal, "c");
    EXPECT_TRUE(journal.empty());
  }
  scene.Awaken(*root);
  // Waking goes object by object from the root down: the root gets Awake and OnEnable before the
  // child gets its Awake.
  EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "c.Awake", "c.OnEnable"}));
}

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(SceneTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  LogCapture capture(scene.log());
  scene.CreateObject("t").AddComponent<Thrower>();
  scene.CreateObject("p").AddComponent<Probe>(journal, "p");
  scene.Tick(0.01f);
  EXPECT_EQ(capture.Errors("boom"), 1);
  // The probe's Update in the journal shows that the other object's exception did not end the
  // frame.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "p.Update"), journal.end());
}

class SometimesThrower : public Component {
 public:
  // The test flips this on the live component, so one and the same hook fails, works and fails
  // again.
  bool failing = true;
  void Update() override {
    if (failing) throw std::runtime_error("no rope");
  }
};

TEST_F(SceneTest, AFailureThatRepeatsEveryFrameIsLoggedOnce) {
  LogCapture capture(scene.log());
  auto& thrower = scene.CreateObject("t").AddComponent<SometimesThrower>();
  for (int i = 0; i < 100; ++i) scene.Tick(1.0f / 60);
  EXPECT_EQ(capture.Errors("no rope"), 1);
  thrower.failing = false;
  // One good frame ends the run of failures. Of the ten failing frames after it the first is
  // logged and nine are silent, so the count goes from 1 to 2.
  scene.Tick(1.0f / 60);
  thrower.failing = true;
  for (int i = 0; i < 10; ++i) scene.Tick(1.0f / 60);
  EXPECT_EQ(capture.Errors("no rope"), 2);  // it came back: written again
}

TEST_F(SceneTest, FixedStepsFollowGameTime) {
  int steps = 0;
  // The hook runs once per fixed step, so counting its calls counts the steps.
  scene.AddFrameHook(FramePhase::PhysicsStep, [&] { ++steps; });
  scene.time().SetFixedDeltaTime(0.02f);
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);
  // Sixty frames of 1/60 s make one second of game time, and 1 / 0.02 = 50 steps. The margin of 1
  // allows for rounding in the summed time.
  EXPECT_NEAR(steps, 50, 1);
  steps = 0;
  scene.time().SetTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);
  // At half speed the same frames make 0.5 s of game time: 0.5 / 0.02 = 25.
  EXPECT_NEAR(steps, 25, 1);
  // Slowed clock with a step scaled down with it keeps the step rate.
  steps = 0;
  scene.time().SetTimeScale(0.01f);
  // Sixty frames now make 0.01 s of game time, and 0.01 / 0.0002 is 50 again.
  scene.time().SetFixedDeltaTime(0.0002f);
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);
  EXPECT_NEAR(steps, 50, 1);
}

TEST_F(SceneTest, FrameTimeIsClampedAndScaled) {
  scene.time().SetTimeScale(2);
  scene.Tick(1.0f);
  // The frame of 1 s is cut to 1/3 s first and scaled afterwards: 2 * 1/3 = 2/3. Clamping after
  // scaling would give 1/3 for deltaTime too.
  EXPECT_FLOAT_EQ(scene.time().unscaledDeltaTime(), 1 / 3.0f);
  EXPECT_FLOAT_EQ(scene.time().deltaTime(), 2 / 3.0f);
  // A negative frame time counts as zero, so game time does not run backwards.
  scene.Tick(-1);
  EXPECT_FLOAT_EQ(scene.time().deltaTime(), 0);
}

TEST_F(SceneTest, HooksRunInPhaseOrder) {
  std::vector<std::string> order;
  // The hooks are added out of phase order, so the order of adding cannot produce the expected
  // list.
  scene.AddFrameHook(FramePhase::Render, [&] { order.push_back("render"); });
  scene.AddFrameHook(FramePhase::Tweens, [&] { order.push_back("tweens"); });
  scene.AddFrameHook(FramePhase::Routines, [&] { order.push_back("routines"); });
  scene.AddFrameHook(FramePhase::Animation, [&] { order.push_back("animation"); });
  scene.AddFrameHook(FramePhase::Input, [&] { order.push_back("input"); });
  // Added last with order -1, it still runs before the Tweens hook that took the default.
  scene.AddFrameHook(
      FramePhase::Tweens, [&] { order.push_back("tweens-first"); }, -1);
  scene.Tick(0.001f);
  EXPECT_EQ(order, (std::vector<std::string>{"input", "routines", "animation", "tweens-first",
                                             "tweens", "render"}));
}

// ---- transforms ----

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(SceneTest, WorldPoseComposesParentAndLocal) {
  auto& parent = scene.CreateObject("p");
  parent.transform().SetLocalPosition({10, 0, 0});
  parent.transform().SetLocalRotation(Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});
  auto& child = scene.CreateObject("c", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  // The child's local (0, 0, 1) is scaled by 2 to (0, 0, 2), turned 90 degrees about y to (2, 0,
  // 0), then moved by the parent's (10, 0, 0). The inverse below undoes these steps in reverse.
  ExpectNear(child.transform().position(), {12, 0, 0});
  ExpectNear(child.transform().forward(), axis::kRight);
  ExpectNear(parent.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  ExpectNear(child.transform().lossyScale(), {2, 2, 2});
}

TEST_F(SceneTest, ReparentingKeepsTheWorldPose) {
  auto& pivot = scene.CreateObject("pivot");
  pivot.transform().SetPosition({0, 6, 4});
  auto& character = scene.CreateObject("character");
  character.transform().SetPosition({0, 0, 0});
  character.transform().SetRotation(Euler(0, 30, 0));
  // SetParent works out a new local pose so that the world pose stays as it was.
  ASSERT_TRUE(character.transform().SetParent(&pivot.transform()));
  ExpectNear(character.transform().position(), {0, 0, 0});
  pivot.transform().SetLocalRotation(Euler(-65, 0, 0));
  Vec3 swung = character.transform().position();
  // A point 6 below and 4 behind the pivot swings about 7.7 forward.
  EXPECT_NEAR(swung.z, 0.906f * 6 + 0.577f * 4, 0.05f);
  ASSERT_TRUE(character.transform().SetParent(nullptr));
  ExpectNear(character.transform().position(), swung);
  EXPECT_EQ(character.transform().parent(), nullptr);
}

TEST_F(SceneTest, ReparentingUnderADescendantIsRefused) {
  auto& a = scene.CreateObject("a");
  auto& b = scene.CreateObject("b", &a.transform());
  // Either call would close a loop in the hierarchy. SetParent returns false and leaves the
  // existing links alone.
  EXPECT_FALSE(a.transform().SetParent(&b.transform()));
  EXPECT_FALSE(a.transform().SetParent(&a.transform()));
  EXPECT_EQ(b.transform().parent(), &a.transform());
}

TEST_F(SceneTest, ChildrenKeepTheirOrderAndFindWalksPaths) {
  auto& root = scene.CreateObject("root");
  auto& hips = scene.CreateObject("Hips", &root.transform());
  scene.CreateObject("LegL", &hips.transform());
  auto& spine = scene.CreateObject("Spine", &hips.transform());
  auto& head = scene.CreateObject("Head", &spine.transform());
  EXPECT_EQ(hips.transform().GetChild(1), &spine.transform());
  // An index past either end gives null.
  EXPECT_EQ(hips.transform().GetChild(2), nullptr);
  EXPECT_EQ(hips.transform().GetChild(-1), nullptr);
  // The path starts below the transform it is called on, so "root" is not part of it.
  EXPECT_EQ(root.transform().Find("Hips/Spine/Head"), &head.transform());
  EXPECT_EQ(root.transform().Find("Hips/Nope"), nullptr);
}

// Children destroyed in one frame leave together: the parent that stays
// keeps the others in order, and a child whose parent goes too goes with it.
TEST_F(SceneTest, DestroyingSomeChildrenKeepsTheRestInOrder) {
  auto& parent = scene.CreateObject("parent");
  std::vector<GameObject*> children;
  for (int i = 0; i < 8; ++i) {
    children.push_back(&scene.CreateObject(std::to_string(i), &parent.transform()));
  }
  auto& grandchild = scene.CreateObject("grandchild", &children[5]->transform());
  for (int i : {1, 2, 5, 7}) scene.Destroy(*children[i]);
  scene.Destroy(grandchild);  // also under a child that goes
  // Queued objects still count here. The flush takes away five: four children and the grandchild,
  // which is counted once although it is queued itself and also lies under child 5.
  const size_t before = scene.objectCount();
  scene.FlushDestroyed();
  EXPECT_EQ(scene.objectCount(), before - 5);
  std::vector<std::string> left;
  for (const Transform* c : parent.transform().children()) left.push_back(c->gameObject().name());
  EXPECT_EQ(left, (std::vector<std::string>{"0", "3", "4", "6"}));
  for (const Transform* c : parent.transform().children())
    EXPECT_EQ(c->parent(), &parent.transform());
}

// A watching component hears the first change of its world pose after
// each read of it, from its own moves and its ancestors' alike.
TEST_F(SceneTest, AWatchingComponentHearsItsPoseTurnStale) {
  struct Watcher : Component {
    int heard = 0;
    void Watch(bool on) { WatchTransform(on); }
    void OnTransformChanged() override { ++heard; }
  };
  auto& top = scene.CreateObject("top");
  auto& mid = scene.CreateObject("mid", &top.transform());
  auto& leaf = scene.CreateObject("leaf", &mid.transform());
  auto& watcher = leaf.AddComponent<Watcher>();
  watcher.Watch(true);
  (void)leaf.transform().position();
  // The leaf's pose was read just before, so this move two levels up is the first change since a
  // read and is heard.
  top.transform().SetPosition({1, 0, 0});
  EXPECT_EQ(watcher.heard, 1);
  mid.transform().SetLocalPosition({0, 1, 0});  // still stale: nothing new to hear
  EXPECT_EQ(watcher.heard, 1);
  // Reading makes the pose current again, which lets the next change be heard. The position is
  // top's (1, 0, 0) plus mid's (0, 1, 0).
  ExpectNear(leaf.transform().position(), {1, 1, 0});
  // Heard even though reparenting keeps the world pose.
  leaf.transform().SetParent(&top.transform());
  EXPECT_EQ(watcher.heard, 2);
  (void)leaf.transform().position();
  watcher.Watch(false);
  // The pose was current before this move, so it is the switched-off watching that keeps the count
  // at 2.
  top.transform().SetPosition({2, 0, 0});
  EXPECT_EQ(watcher.heard, 2);
}

TEST_F(SceneTest, MovingAParentMovesCachedChildren) {
  auto& a = scene.CreateObject("a");
  auto& b = scene.CreateObject("b", &a.transform());
  b.transform().SetLocalPosition({1, 0, 0});
  // Reading before the parent moves lets a pose be cached; without it the last check would not
  // show that the cached one is renewed.
  ExpectNear(b.transform().position(), {1, 0, 0});
  a.transform().SetPosition({0, 5, 0});
  ExpectNear(b.transform().position(), {1, 5, 0});
}

}  // namespace
}  // namespace engine
