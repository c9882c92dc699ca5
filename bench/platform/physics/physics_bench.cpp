// One physics step: the runner's capsule among a course of 300 static boxes,
// the runner driven along a single floor, and the runner on its floor with
// N more static boxes standing still around it (StaticBoxes/N: a box that
// does not move should cost nothing, so 6400 should cost about what 100
// do), and a kinematic body carrying N trigger children. And the queries a rope makes
// many times a step: the distance from a point to a collider that stands
// still (Arg 0) or has just moved (Arg 1), and one bounds query the size of
// a rope over the 300-box course, into a kept vector (Arg 0) or a callback
// (Arg 1).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/physics/physics.h"

namespace engine {
namespace {

GameObject& AddRunner(Scene& scene, Vec3 feet) {
  GameObject& o = scene.CreateObject("runner");
  o.transform().SetPosition(feet);
  auto& capsule = o.AddComponent<CapsuleCollider>();
  capsule.SetHeight(3.5f);
  capsule.SetRadius(0.5f);
  capsule.SetCenter(Vec3(0, 1.76f, 0));
  auto& body = o.AddComponent<Rigidbody>();
  body.SetMass(60);
  body.SetFreezeRotation(true, false, true);
  return o;
}

void AddBox(Scene& scene, Vec3 center, Vec3 size, bool trigger = false) {
  GameObject& o = scene.CreateObject("box");
  o.transform().SetPosition(center);
  auto& box = o.AddComponent<BoxCollider>();
  box.SetSize(size);
  box.SetTrigger(trigger);
}

// Runs the runner at 9 units/s, as the game's drive keeps it, and puts it
// back at the start when it nears the end of the course.
void Drive(Rigidbody& body, float endZ) {
  if (body.transform().position().z > endZ) {
    body.transform().SetPosition(Vec3(0, 0, 1));
    body.SetVelocity(Vec3(0, 0, 9));
  }
  if (body.velocity().z < 9) body.AddForce(Vec3(0, 0, 1), ForceMode::VelocityChange);
}

// 300 static boxes laid out as a course: platforms end to end, a wall and a
// trigger volume beside each third of them. Returns the number of platforms.
int AddCourse(Scene& scene) {
  int boxes = 0;
  int platforms = 0;
  for (int i = 0; boxes < 300; ++i, ++platforms) {
    AddBox(scene, Vec3(0, -0.25f, 2.5f + 5 * i), Vec3(6, 0.5f, 5));
    ++boxes;
    if (boxes < 300 && i % 3 == 0) {
      AddBox(scene, Vec3(4, 2, 2.5f + 5 * i), Vec3(1, 4, 4));
      ++boxes;
    }
    if (boxes < 300 && i % 3 == 1) {
      AddBox(scene, Vec3(0, 2, 2.5f + 5 * i), Vec3(6, 4, 3), true);
      ++boxes;
    }
  }
  return platforms;
}

// The course with the runner on its first platform.
void BM_StepCapsuleAmong300StaticBoxes(benchmark::State& state) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  int platforms = AddCourse(scene);
  GameObject& runner = AddRunner(scene, Vec3(0, 0, 1));
  auto& body = *runner.GetComponent<Rigidbody>();
  for (int i = 0; i < 20; ++i) world.Step(0.02f);  // settled and running
  int64_t touching = 0;
  for (auto _ : state) {
    Drive(body, 5.0f * platforms - 10);
    world.Step(0.02f);
    touching += world.contactPairCount() > 0;
  }
  // Share of steps with the runner on the course (1 = always).
  state.counters["onCourse"] = double(touching) / double(state.iterations());
}
BENCHMARK(BM_StepCapsuleAmong300StaticBoxes);

void BM_StepRunnerOnAFloor(benchmark::State& state) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  AddBox(scene, Vec3(0, -0.25f, 5000), Vec3(6, 0.5f, 10000));
  GameObject& runner = AddRunner(scene, Vec3(0, 0, 1));
  auto& body = *runner.GetComponent<Rigidbody>();
  for (int i = 0; i < 20; ++i) world.Step(0.02f);
  int64_t touching = 0;
  for (auto _ : state) {
    Drive(body, 9000);
    world.Step(0.02f);
    touching += world.contactPairCount() > 0;
  }
  state.counters["onCourse"] = double(touching) / double(state.iterations());
}
BENCHMARK(BM_StepRunnerOnAFloor);

// Every step must have had the runner on its floor, and nearly every one
// carried it forward (a step that puts it back at the start does not), or
// the benchmark measured a different scene.
void CheckOnCourse(benchmark::State& state, int64_t touching, int64_t forward) {
  const double steps = double(state.iterations());
  if (touching != state.iterations()) {
    state.SkipWithError("the runner left the floor");
  } else if (double(forward) < 0.9 * steps) {
    state.SkipWithError("the runner stopped");
  }
  state.counters["onCourse"] = double(touching) / steps;
}

void BM_StepRunner(benchmark::State& state) {
  const int boxes = int(state.range(0));
  Scene scene;
  scene.log().SetEchoToStderr(false);
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  AddBox(scene, Vec3(0, -0.25f, 5000), Vec3(6, 0.5f, 10000));
  // Posts in rows beside the floor, 4 units apart, clear of the runner.
  const int perRow = 100;
  for (int i = 0; i < boxes; ++i) {
    const float side = i % 2 ? 1.0f : -1.0f;
    const int row = i / 2 / perRow, column = i / 2 % perRow;
    AddBox(scene, Vec3(side * (6 + 4 * row), 1, 4 * column), Vec3(1, 2, 1));
  }
  GameObject& runner = AddRunner(scene, Vec3(0, 0, 1));
  auto& body = *runner.GetComponent<Rigidbody>();
  for (int i = 0; i < 20; ++i) world.Step(0.02f);  // settled
  for (int i = 0; i < 20; ++i) {                   // and up to speed
    Drive(body, 9000);
    world.Step(0.02f);
  }
  int64_t touching = 0, forward = 0;
  for (auto _ : state) {
    Drive(body, 9000);
    const float z = body.transform().position().z;
    world.Step(0.02f);
    touching += world.contactPairCount() > 0;
    forward += body.transform().position().z > z + 0.1f;
  }
  CheckOnCourse(state, touching, forward);
}
BENCHMARK(BM_StepRunner)->Name("BM_StepRunner/StaticBoxes")->Arg(100)->Arg(6400);

// A kinematic body that carries N trigger children, swept over a floor
// with a trigger volume on it: pairs among the children are never made.
void BM_StepKinematicWithTriggerChildren(benchmark::State& state) {
  const int children = int(state.range(0));
  Scene scene;
  scene.log().SetEchoToStderr(false);
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  AddBox(scene, Vec3(0, 1, 0), Vec3(200, 2, 200), true);
  GameObject& carrier = scene.CreateObject("carrier");
  auto& body = carrier.AddComponent<Rigidbody>();
  body.SetKinematic(true);
  for (int i = 0; i < children; ++i) {
    GameObject& child = scene.CreateObject("trigger", &carrier.transform());
    const int column = i % 100, row = i / 100;  // rows of a hundred
    child.transform().SetLocalPosition(Vec3(float(column), 0, float(row)) * 0.5f);
    child.AddComponent<SphereCollider>().SetTrigger(true);
  }
  world.Step(0.02f);
  float x = 0;
  for (auto _ : state) {
    x = x > 10 ? 0 : x + 0.01f;
    body.MovePosition(Vec3(x, 1, 0));
    world.Step(0.02f);
  }
  // Every child stands in the volume: each is one trigger pair.
  const size_t pairs = world.triggerPairCount();
  state.counters["triggerPairs"] = double(pairs);
  if (pairs != size_t(children)) state.SkipWithError("the children left the trigger volume");
}
BENCHMARK(BM_StepKinematicWithTriggerChildren)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

// Destroying an object with N children that each carry a box collider the
// world has registered (Arg N): linear in N, as the complexity line shows.
void BM_DestroyObjectWithColliderChildren(benchmark::State& state) {
  const int children = int(state.range(0));
  Scene scene;
  scene.log().SetEchoToStderr(false);
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = scene.objectCount();
    GameObject& parent = scene.CreateObject("parent");
    for (int i = 0; i < children; ++i) {
      GameObject& child = scene.CreateObject("box", &parent.transform());
      const int column = i % 100, row = i / 100;  // rows of a hundred
      child.transform().SetLocalPosition(Vec3(float(column), 0, float(row)) * 2.0f);
      child.AddComponent<BoxCollider>();
    }
    world.Step(0.02f);
    const bool registered = world.OverlapSphere(Vec3(0), 0.1f).size() == 1;
    state.ResumeTiming();
    scene.Destroy(parent);
    scene.FlushDestroyed();
    world.Step(0.02f);
    state.PauseTiming();
    if (!registered || scene.objectCount() != before ||
        !world.OverlapSphere(Vec3(0), 0.1f).empty()) {
      state.SkipWithError("the children were not registered, or outlived their destroy");
      break;
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(children);
}
BENCHMARK(BM_DestroyObjectWithColliderChildren)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_DistanceToACollider(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  Scene scene;
  scene.log().SetEchoToStderr(false);
  GameObject& post = scene.CreateObject("post");
  post.transform().SetPosition(Vec3(0, 1.5f, 0));
  post.transform().SetEulerAngles(Vec3(0, 0, 10));
  auto& capsule = post.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.2f);
  capsule.SetHeight(3);
  float x = 0.3f, sum = 0;
  for (auto _ : state) {
    if (moving) post.transform().SetPosition(Vec3(0, 1.5f, sum * 1e-9f));
    x = x > 1 ? 0.3f : x + 0.01f;
    sum += PhysicsWorld::Distance(capsule, Vec3(x, 1, 0.1f)).distance;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DistanceToACollider)->Arg(0)->Arg(1);

void BM_QueryBoundsOfARope(benchmark::State& state) {
  const bool callback = state.range(0) != 0;
  Scene scene;
  scene.log().SetEchoToStderr(false);
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
  AddCourse(scene);
  world.Step(0.02f);
  // An 18-unit rope's reach: three platforms and what stands beside them.
  Bounds rope{Vec3(-2, -0.5f, 100), Vec3(4, 3, 118)};
  std::vector<Collider*> found;
  size_t count = 0;
  for (auto _ : state) {
    if (callback) {
      count = 0;
      world.QueryBounds(rope, ~0u, false, [&](Collider&) { ++count; });
    } else {
      world.QueryBounds(rope, ~0u, false, found);
      count = found.size();
    }
  }
  state.counters["colliders"] = double(count);
}
BENCHMARK(BM_QueryBoundsOfARope)->Arg(0)->Arg(1);

}  // namespace
}  // namespace engine
