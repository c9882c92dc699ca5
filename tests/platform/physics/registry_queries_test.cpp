// The collider registry and its handles; distances, rays, overlaps and
// bounds queries; layers.
#include <algorithm>
#include <functional>

#include "physics_fixture.h"

namespace engine::physics_test {
namespace {

using RegistryTest = PhysicsFixture;
using QueriesTest = PhysicsFixture;

// A handle is bound to the collider's existence, not to its state: the lookup goes on finding it
// while the collider is disabled and its object inactive, then through Destroy, and gives null
// only once FlushDestroyed has run.
TEST_F(RegistryTest, HandlesStayWhileTheColliderExistsAndGoStaleAfter) {
  GameObject& post = Box("post", Vec3(0), Vec3(1));
  auto* collider = post.GetComponent<Collider>();
  ColliderHandle h = collider->handle();
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(world.FindCollider(h), collider);
  collider->SetEnabled(false);
  post.SetActive(false);
  EXPECT_EQ(world.FindCollider(h), collider);  // switched off, still there
  EXPECT_EQ(collider->handle(), h);

  scene.Destroy(post);
  EXPECT_EQ(world.FindCollider(h), collider);  // until the end of the frame
  scene.FlushDestroyed();
  EXPECT_EQ(world.FindCollider(h), nullptr);

  // A new collider may take the freed slot, but never answers the old handle.
  GameObject& next = Box("next", Vec3(0), Vec3(1));
  // The new box has the same place and size as the old one, so only the handle tells them apart.
  // Code that kept h must get null here, not the newcomer.
  ColliderHandle h2 = next.GetComponent<Collider>()->handle();
  EXPECT_EQ(world.FindCollider(h), nullptr);
  EXPECT_EQ(world.FindCollider(h2), next.GetComponent<Collider>());
  // A default handle and a made-up one with a number far beyond the few colliders here both look
  // up as null, so callers can test the result without checking the handle first.
  EXPECT_EQ(world.FindCollider(ColliderHandle{}), nullptr);
  EXPECT_EQ(world.FindCollider(ColliderHandle{12345, 1}), nullptr);
}

// Destroying only the collider leaves the ball object alive, yet the overlap ends without a
// TriggerExit. The pair count is checked as well, since silence alone would not show that the pair
// was really dropped.
TEST_F(RegistryTest, ADestroyedColliderLeavesItsPairsWithoutReports) {
  GameObject& volume = Box("volume", Vec3(0), Vec3(4), true);
  auto& log = volume.AddComponent<Recorder>();
  GameObject& ball = Ball("ball", Vec3(0), 0.5f);
  // Kinematic, so gravity cannot carry the ball out of the volume and cause an exit of its own.
  ball.GetComponent<Rigidbody>()->SetKinematic(true);
  Steps(2);
  scene.Destroy(*ball.GetComponent<Collider>());
  Steps(2);
  EXPECT_EQ(log.events, (std::vector<std::string>{"TriggerEnter:ball"}));
  EXPECT_EQ(world.triggerPairCount(), 0u);
}

TEST_F(QueriesTest, DistanceIsSignedWithTheNearestSurfacePoint) {
  GameObject& box = Box("box", Vec3(0, 0, 0), Vec3(2, 4, 6));
  // The quarter turn swaps the x and z extents: size (2, 4, 6) covers 6 by 4 by 2 in the world,
  // half extents 3, 2 and 1. The expected values for the box below are in these world terms.
  box.transform().SetEulerAngles(Vec3(0, 90, 0));  // local z now along world x
  GameObject& ball = scene.CreateObject("ball");
  ball.transform().SetPosition(Vec3(10, 0, 0));
  ball.AddComponent<SphereCollider>().SetRadius(2);
  GameObject& pill = scene.CreateObject("pill");
  pill.transform().SetPosition(Vec3(0, 10, 0));
  // Scaling x and z doubles the radius from 0.5 to 1, while y keeps the height at 4. The pill so
  // reaches from y 8 to 12, with its cap centres at y 9 and 11.
  pill.transform().SetLocalScale(Vec3(2, 1, 2));
  auto& capsule = pill.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.5f);  // scaled to 1
  capsule.SetHeight(4);     // 2 between the cap centres

  struct Case {
    Collider* collider;
    Vec3 probe;
    float distance;
    Vec3 point;
    Vec3 normal;
  };
  // In the corner case the probe (4, 3, 2) is 1 beyond each half extent, which gives sqrt(3) and a
  // diagonal normal. Inside the box, (0, 0, 0.5) is 0.5 from the face at z 1 but 2 or more from
  // the y and x faces, so z wins.
  Collider* b = box.GetComponent<Collider>();
  Collider* s = ball.GetComponent<Collider>();
  Collider* c = pill.GetComponent<Collider>();
  for (Case k :
       {Case{b, {5, 0, 0}, 2, {3, 0, 0}, {1, 0, 0}},         // off the long face
        Case{b, {0, 0, 0.5f}, -0.5f, {0, 0, 1}, {0, 0, 1}},  // inside, nearest the thin side
        Case{b, {4, 3, 2}, std::sqrt(3.0f), {3, 2, 1}, glm::normalize(Vec3(1))},  // corner
        Case{s, {10, 5, 0}, 3, {10, 2, 0}, {0, 1, 0}},
        Case{s, {11, 0, 0}, -1, {12, 0, 0}, {1, 0, 0}},
        Case{c, {3, 10.5f, 0}, 2, {1, 10.5f, 0}, {1, 0, 0}},  // beside the shaft
        Case{c, {0, 14, 0}, 2, {0, 12, 0}, {0, 1, 0}}}) {     // over the cap
    SCOPED_TRACE(testing::Message() << k.collider->gameObject().name() << " " << k.probe.x << ","
                                    << k.probe.y << "," << k.probe.z);
    // The normal points out of the shape on both sides of the surface. The probe at x 11 lies
    // inside the ball that ends at x 12, so the distance is -1 while the normal is still +x.
    ShapeDistance d = PhysicsWorld::Distance(*k.collider, k.probe);
    EXPECT_NEAR(d.distance, k.distance, 1e-4f);
    EXPECT_NEAR(glm::length(d.point - k.point), 0, 1e-4f);
    EXPECT_NEAR(glm::length(d.normal - k.normal), 0, 1e-4f);
  }
  // ClosestPoint differs from Distance for a point inside: it hands the point back unchanged
  // rather than moving it to the surface, so exact equality holds.
  EXPECT_EQ(b->ClosestPoint(Vec3(0.1f, 0.2f, 0.3f)), Vec3(0.1f, 0.2f, 0.3f));  // inside: itself
  // The bounds follow the turned box in world axes, hence (3, 2, 1) and not the unturned (1, 2,
  // 3).
  Bounds bounds = b->bounds();
  EXPECT_NEAR(glm::length(bounds.min - Vec3(-3, -2, -1)), 0, 1e-4f);
  EXPECT_NEAR(glm::length(bounds.max - Vec3(3, 2, 1)), 0, 1e-4f);
}

// A point on a capsule's core (a rope particle pushed right into a bar) has
// no nearest direction of its own; it must still get a way out: a unit
// normal across the capsule, a radius deep. Cores shorter and longer than a
// unit, along each axis.
TEST_F(QueriesTest, DistanceFromAPointOnACapsuleCoreHasAUnitNormalAcrossIt) {
  struct Case {
    int direction;
    float radius, height;  // core length: height - 2 * radius
  };
  for (Case k : {Case{0, 0.25f, 1}, Case{0, 0.5f, 4}, Case{1, 0.25f, 1}, Case{1, 0.5f, 4},
                 Case{2, 0.25f, 1}, Case{2, 0.5f, 4}}) {
    auto& capsule = scene.CreateObject("bar").AddComponent<CapsuleCollider>();
    capsule.SetDirection(k.direction);
    capsule.SetRadius(k.radius);
    capsule.SetHeight(k.height);
    Vec3 axis(0);
    axis[k.direction] = 1;
    // The core ends a radius short of each tip. For height 4 and radius 0.5 that is 2 - 0.5 = 1.5
    // from the centre; for height 1 and radius 0.25 it is 0.25.
    const Vec3 coreEnd = axis * (0.5f * k.height - k.radius);
    // The ends are tried as well as the middle, because there a way out along the axis is just as
    // short, yet the normal must still go across.
    for (Vec3 probe : {Vec3(0), coreEnd, -coreEnd}) {
      SCOPED_TRACE(testing::Message() << "direction " << k.direction << ", height " << k.height
                                      << ", probe along the axis at " << probe[k.direction]);
      ShapeDistance d = capsule.Distance(probe);
      EXPECT_NEAR(d.distance, -k.radius, 1e-5f);
      EXPECT_NEAR(glm::length(d.normal), 1, 1e-5f);
      EXPECT_NEAR(glm::dot(d.normal, axis), 0, 1e-5f);
      // Any direction round the axis is accepted, so the point is checked against the normal that
      // was returned instead of against a fixed place.
      EXPECT_NEAR(glm::length(d.point - (probe + d.normal * k.radius)), 0, 1e-5f);
    }
  }
}

// A collider keeps the shape it last placed; every change of place or shape
// must be seen by the next probe, however it was made.
TEST_F(QueriesTest, DistanceSeesEveryMoveAndShapeChangeSinceTheLastProbe) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing and get what they
    // change as arguments.
    void (*change)(Transform& mount, GameObject& object);
    float distance;  // from (0, 5, 0) to the surface afterwards
  };
  // A unit box on a child of a mount at the origin: its top is 0.5 up, 4.5
  // below the probe.
  for (Case k : {
           // Each distance is 5 minus the new height of the top. Moved up by 1, the top is at 1.5,
           // leaving 3.5; scaled by 4 it is at 2, leaving 3; turned by 45 degrees a corner points
           // up, half a diagonal or sqrt(0.5) high. Mirroring a centred box changes nothing, so
           // 4.5 stays.
           Case{"the object moves",
                [](Transform&, GameObject&o) { o.transform().SetPosition(Vec3(0, 1, 0)); }, 3.5f},
           Case{"its mount moves", [](Transform&m, GameObject&) { m.SetPosition(Vec3(0, 2, 0)); },
                2.5f},
           Case{"its mount is scaled",
                [](Transform&m, GameObject&) { m.SetLocalScale(Vec3(1, 4, 1)); }, 3},
           Case{"its mount is mirrored",
                [](Transform&m, GameObject&) { m.SetLocalScale(Vec3(1, -1, 1)); }, 4.5f},
           Case{"it turns on an edge",
                [](Transform&, GameObject&o) { o.transform().SetEulerAngles(Vec3(0, 0, 45)); },
                5 - std::sqrt(0.5f)},
           Case{"its centre moves",
                [](Transform&, GameObject&o) {
                  o.GetComponent<Collider>()->SetCenter(Vec3(0, 1, 0));
                },
                3.5f},
           Case{"it grows",
                [](Transform&, GameObject&o) {
                  o.GetComponent<BoxCollider>()->SetSize(Vec3(1, 3, 1));
                },
                3.5f},
       }) {
    SCOPED_TRACE(k.what);
    // A fresh mount and box for each case, so that one change does not add to the last.
    Transform& mount = scene.CreateObject(std::string("mount: ") + k.what).transform();
    GameObject& object = scene.CreateObject("box", &mount);
    object.AddComponent<BoxCollider>().SetSize(Vec3(1));
    const Collider& collider = *object.GetComponent<Collider>();
    const Vec3 probe(0, 5, 0);
    // This probe is needed before the change: it makes the collider place its shape, which the
    // change then puts out of date. Without it the later checks would pass even if changes went
    // unnoticed.
    ASSERT_NEAR(PhysicsWorld::Distance(collider, probe).distance, 4.5f, 1e-5f);
    WorldShape before = collider.worldShape();

    k.change(mount, object);
    EXPECT_NEAR(PhysicsWorld::Distance(collider, probe).distance, k.distance, 1e-5f);
    EXPECT_NEAR(collider.worldShape().Distance(probe).distance, k.distance, 1e-5f);
    // The probe is straight above the box, so the top of the bounds must agree with the distance:
    // 5 - 3.5 = 1.5 for the first case.
    EXPECT_NEAR(collider.bounds().max.y, 5 - k.distance, 1e-5f);
    // A shape taken before is a value: it stays where it was.
    EXPECT_NEAR(before.Distance(probe).distance, 4.5f, 1e-5f);
    scene.Destroy(mount.gameObject());
  }

  // The round shapes' own setters.
  GameObject& pill = scene.CreateObject("pill");
  auto& capsule = pill.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.25f);
  capsule.SetHeight(1);
  const Vec3 above(0, 5, 0), beside(5, 0, 0);
  EXPECT_NEAR(capsule.Distance(above).distance, 4.5f, 1e-5f);
  capsule.SetHeight(3);
  EXPECT_NEAR(capsule.Distance(above).distance, 3.5f, 1e-5f);
  // Upright, the capsule had its tip at 1.5 above the origin. Lying down it is only a radius high,
  // 5 - 0.25 = 4.75, and the tip now faces the probe on x, 5 - 1.5 = 3.5.
  capsule.SetDirection(0);  // now lying along x
  EXPECT_NEAR(capsule.Distance(above).distance, 4.75f, 1e-5f);
  EXPECT_NEAR(capsule.Distance(beside).distance, 3.5f, 1e-5f);
  // The height counts the caps in, so a larger radius thickens the capsule without lengthening it:
  // the distance from the side probe stays 3.5 and the one from above drops to 4.5.
  capsule.SetRadius(0.5f);
  EXPECT_NEAR(capsule.Distance(beside).distance, 3.5f, 1e-5f);
  EXPECT_NEAR(capsule.Distance(above).distance, 4.5f, 1e-5f);
  // No radius is set at first; the 4.5 pins the default at 0.5.
  auto& ball = scene.CreateObject("ball").AddComponent<SphereCollider>();
  EXPECT_NEAR(ball.Distance(above).distance, 4.5f, 1e-5f);
  ball.SetRadius(2);
  EXPECT_NEAR(ball.Distance(above).distance, 3, 1e-5f);
}

TEST_F(QueriesTest, RaycastFindsTheNearestSolidHit) {
  Box("wall", Vec3(0, 0, 10), Vec3(4, 4, 1));
  Box("near", Vec3(0, 0, 5), Vec3(4, 4, 1), true);  // a trigger: skipped unless asked
  GameObject& ball = scene.CreateObject("ball");
  ball.transform().SetPosition(Vec3(0, 0, 20));
  ball.AddComponent<SphereCollider>().SetRadius(1);
  GameObject& pill = scene.CreateObject("pill");
  pill.transform().SetPosition(Vec3(5, 0, 0));
  pill.AddComponent<CapsuleCollider>().SetHeight(4);
  pill.GetComponent<Collider>()->SetLayer(3);

  struct Case {
    const char* what;
    Vec3 origin, direction;
    float maxDistance;
    uint32_t mask;
    bool triggers;
    const char* expected;  // nullptr: no hit
    float distance;
    Vec3 normal;
  };
  for (Case k : {
           Case{"solid first", {0, 0, 0}, {0, 0, 1}, 100, ~0u, false, "wall", 9.5f, {0, 0, -1}},
           Case{"trigger asked", {0, 0, 0}, {0, 0, 2}, 100, ~0u, true, "near", 4.5f, {0, 0, -1}},
           Case{"too short", {0, 0, 0}, {0, 0, 1}, 9, ~0u, false, nullptr, 0, {}},
           Case{"from inside the wall",
                {0, 0, 10},
                {0, 0, 1},
                100,
                ~0u,
                false,
                "ball",
                9,
                {0, 0, -1}},
           Case{"capsule side", {0, 0.5f, 0}, {1, 0, 0}, 100, ~0u, false, "pill", 4.5f, {-1, 0, 0}},
           Case{"capsule cap", {5, 10, 0}, {0, -1, 0}, 100, ~0u, false, "pill", 8, {0, 1, 0}},
           Case{
               "layer masked out", {0, 0.5f, 0}, {1, 0, 0}, 100, ~(1u << 3), false, nullptr, 0, {}},
           Case{"zero direction", {0, 0, 0}, {0, 0, 0}, 100, ~0u, false, nullptr, 0, {}},
       }) {
    SCOPED_TRACE(k.what);
    RaycastHit hit;
    bool found = world.Raycast(k.origin, k.direction, k.maxDistance, hit,
                               {.layerMask = k.mask, .includeTriggers = k.triggers});
    ASSERT_EQ(found, k.expected != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.collider->gameObject().name(), k.expected);
    EXPECT_NEAR(hit.distance, k.distance, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - k.normal), 0, 1e-4f);
    EXPECT_NEAR(glm::length(hit.point - (k.origin + glm::normalize(k.direction) * k.distance)), 0,
                1e-4f);
  }
}

TEST_F(QueriesTest, OverlapAndBoundsQueriesFilterAndKeepAFixedOrder) {
  // The names are out of alphabetical order on purpose, so that a result sorted by name could not
  // pass for registration order.
  std::vector<std::string> names = {"c", "a", "d", "b"};
  for (size_t i = 0; i < names.size(); ++i) Box(names[i], Vec3(float(i), 0, 0), Vec3(0.5f));
  Box("volume", Vec3(1.5f, 0, 0), Vec3(1), true);
  Box("far", Vec3(50, 0, 0), Vec3(1));
  scene.Find("d")->GetComponent<Collider>()->SetLayer(5);
  // Seen before any step has run.
  auto hits = world.OverlapSphere(Vec3(1.5f, 0, 0), 2);
  std::vector<std::string> got;
  for (Collider* c : hits) got.push_back(c->gameObject().name());
  // The sphere covers x from -0.5 to 3.5 and so reaches the four named boxes. The volume is inside
  // it too but is left out as a trigger, and "d" is found because no mask was given.
  EXPECT_EQ(got, (std::vector<std::string>{"c", "a", "d", "b"}));  // registration order

  got.clear();
  // The range from 0.9 to 2.1 touches "a", "d" and the volume. The mask drops layer 5 and with it
  // "d"; passing true lets the trigger in, after "a" because it was registered later.
  world.QueryBounds(Bounds{Vec3(0.9f, -1, -1), Vec3(2.1f, 1, 1)}, ~(1u << 5), true,
                    [&](Collider& c) { got.push_back(c.gameObject().name()); });
  EXPECT_EQ(got, (std::vector<std::string>{"a", "volume"}));

  // Into a kept vector: the same colliders in the same order, nothing left
  // over from its last use.
  std::vector<Collider*> found{scene.Find("far")->GetComponent<Collider>()};
  // The vector starts out holding "far", which lies outside these bounds, so an append instead of
  // a refill would show up in the names.
  world.QueryBounds(Bounds{Vec3(-0.5f, -1, -1), Vec3(3.5f, 1, 1)}, ~(1u << 5), false, found);
  got.clear();
  for (Collider* c : found) got.push_back(c->gameObject().name());
  EXPECT_EQ(got, (std::vector<std::string>{"c", "a", "b"}));

  // A sphere just short of a box does not overlap it.
  EXPECT_TRUE(world.OverlapSphere(Vec3(50, 2, 0), 1.4f).empty());
  // The box's top is at y 0.5, 1.5 below the sphere's centre: a radius of 1.4 falls short and 1.6
  // reaches.
  EXPECT_EQ(world.OverlapSphere(Vec3(50, 2, 0), 1.6f).size(), 1u);
}

// Covers both a plain collider without a body and one on a kinematic body: moving either by its
// transform reaches the queries only with the next step.
TEST_F(QueriesTest, QueriesSeeWhatMovedAtTheNextStep) {
  GameObject& crate = Box("crate", Vec3(0), Vec3(1));
  GameObject& body = Ball("ball", Vec3(0, 5, 0), 0.5f);
  body.GetComponent<Rigidbody>()->SetKinematic(true);
  Steps(1);
  crate.transform().SetPosition(Vec3(10, 0, 0));
  body.transform().SetPosition(Vec3(10, 3, 0));
  EXPECT_EQ(world.OverlapSphere(Vec3(10, 0, 0), 0.6f).size(), 0u);  // poses as of the last step
  Steps(1);
  EXPECT_EQ(world.OverlapSphere(Vec3(10, 0, 0), 0.6f).size(), 1u);
  EXPECT_EQ(world.OverlapSphere(Vec3(10, 3, 0), 0.6f).size(), 1u);
}

// A static collider is re-read only when its pose is told stale, so every
// way of moving one must reach the next step, however its transform was
// read in between.
TEST_F(QueriesTest, AStaticColliderIsSeenWhereverItWasMovedToAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(GameObject& crate, GameObject& holder, GameObject& grandHolder)> move;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {"moved itself",
       [](GameObject& c, GameObject&, GameObject&) { c.transform().SetPosition(Vec3(10, 0, 0)); },
       Vec3(10, 0, 0)},
      {"its grandparent moved",
       [](GameObject&, GameObject&, GameObject& g) { g.transform().SetPosition(Vec3(10, 0, 0)); },
       Vec3(10, 0, 0)},
      {"its parent turned",
       [](GameObject&, GameObject& h, GameObject&) {
         h.transform().SetEulerAngles(Vec3(0, 0, 90));
       },
       Vec3(0, 0, 0)},
      {"re-parented keeping its local pose",
       [](GameObject& c, GameObject&, GameObject& g) {
         g.transform().SetPosition(Vec3(0, 0, 10));
         (void)g.transform().position();  // read: clean again before the move
         c.transform().SetParent(&g.transform(), false);
       },
       Vec3(0, 0, 10)},
      {"moved twice with a read between",
       [](GameObject& c, GameObject&, GameObject&) {
         c.transform().SetPosition(Vec3(5, 0, 0));
         (void)c.transform().localToWorldMatrix();
         c.transform().SetPosition(Vec3(10, 0, 0));
       },
       Vec3(10, 0, 0)},
      {"its parent moved after it was read",
       [](GameObject& c, GameObject& h, GameObject&) {
         (void)c.GetComponent<BoxCollider>()->bounds();
         h.transform().SetPosition(Vec3(0, 10, 0));
       },
       Vec3(0, 10, 0)},
      {"its centre moved",
       [](GameObject& c, GameObject&, GameObject&) {
         c.GetComponent<BoxCollider>()->SetCenter(Vec3(10, 0, 0));
       },
       Vec3(10, 0, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Scene fresh;
    fresh.log().SetEchoToStderr(false);
    PhysicsWorld& w = fresh.Module<PhysicsWorld>();
    GameObject& grandHolder = fresh.CreateObject("grandHolder");
    GameObject& holder = fresh.CreateObject("holder", &grandHolder.transform());
    GameObject& crate = fresh.CreateObject("crate", &holder.transform());
    crate.transform().SetLocalPosition(Vec3(0, 0, 0));
    crate.AddComponent<BoxCollider>().SetSize(Vec3(1));
    // Many static neighbours far off, and a few steps for the world to
    // settle into its every-step path.
    for (int i = 0; i < 50; ++i) {
      GameObject& post = fresh.CreateObject("post");
      post.transform().SetPosition(Vec3(100 + 3 * i, 0, 0));
      post.AddComponent<BoxCollider>();
    }
    for (int i = 0; i < 3; ++i) w.Step(0.02f);
    ASSERT_EQ(w.OverlapSphere(Vec3(0), 0.3f).size(), 1u);
    k.move(crate, holder, grandHolder);
    w.Step(0.02f);
    const bool stayed = glm::length(k.expected) < 1e-6f;
    EXPECT_EQ(w.OverlapSphere(Vec3(0), 0.3f).size(), stayed ? 1u : 0u);
    EXPECT_EQ(w.OverlapSphere(k.expected, 0.3f).size(), 1u);
    // And a later move is heard as well.
    grandHolder.transform().SetPosition(grandHolder.transform().position() + Vec3(0, -20, 0));
    w.Step(0.02f);
    EXPECT_EQ(w.OverlapSphere(k.expected + Vec3(0, -20, 0), 0.3f).size(), 1u);
  }
}

// Colliders switched off leave the world's lists at the next step, all at
// once; one switched on again before then, or a new one in a freed slot, is
// listed once.
TEST_F(RegistryTest, CollidersSwitchedOffAndOnBetweenStepsAreListedOnce) {
  GameObject& a = Box("a", Vec3(0), Vec3(1));
  GameObject& b = Box("b", Vec3(0), Vec3(1));
  GameObject& c = Box("c", Vec3(5, 0, 0), Vec3(1));
  Steps(1);
  a.GetComponent<BoxCollider>()->SetEnabled(false);
  b.GetComponent<BoxCollider>()->SetEnabled(false);
  a.GetComponent<BoxCollider>()->SetEnabled(true);
  scene.Destroy(c);
  scene.FlushDestroyed();
  Box("d", Vec3(5, 0, 0), Vec3(1));  // may take c's slot
  Steps(1);
  std::vector<std::string> at0, at5;
  for (Collider* found : world.OverlapSphere(Vec3(0), 0.2f))
    at0.push_back(found->gameObject().name());
  for (Collider* found : world.OverlapSphere(Vec3(5, 0, 0), 0.2f))
    at5.push_back(found->gameObject().name());
  EXPECT_EQ(at0, std::vector<std::string>{"a"});
  EXPECT_EQ(at5, std::vector<std::string>{"d"});
  b.GetComponent<BoxCollider>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(world.OverlapSphere(Vec3(0), 0.2f).size(), 2u);
}

TEST_F(QueriesTest, IgnoredLayersNeitherTouchNorTrigger) {
  // Set as (2, 7) and asked as (7, 2): the order of the two layers does not matter.
  world.IgnoreLayerCollision(2, 7);
  EXPECT_TRUE(world.GetIgnoreLayerCollision(7, 2));
  GameObject& floor = Box("floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
  floor.GetComponent<Collider>()->SetLayer(7);
  GameObject& volume = Box("volume", Vec3(0, -3, 0), Vec3(10, 1, 10), true);
  volume.GetComponent<Collider>()->SetLayer(7);
  auto& log = volume.AddComponent<Recorder>();
  GameObject& ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f);
  ball.GetComponent<Collider>()->SetLayer(2);
  Steps(60);
  // The volume spans y -3.5 to -2.5, so a ball below -5 has gone through the floor and the volume.
  // That is what gives the empty log its meaning.
  EXPECT_LT(ball.transform().position().y, -5);
  EXPECT_TRUE(log.events.empty());

  world.IgnoreLayerCollision(2, 7, false);
  // The speed of the fall must be cleared along with the position, or the ball would hit the floor
  // at full speed instead of being set down on it.
  ball.transform().SetPosition(Vec3(0, 0.5f, 0));
  ball.GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
  Steps(30);
  // At rest the centre is one radius above the floor's top at y 0.
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace engine::physics_test
