// A small world for rope tests: a scene with a solver, helpers to make ropes,
// colliders and holders, and measures of a rope's state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/rope/rope.h"

namespace engine::rope_test {

/// The clocks the game runs at: its normal physics step, and its slow motion
/// (time scale 1 % with the step scaled with it).
struct Clock {
  const char* name;
  float timeScale;
  float fixedStep;  // seconds of game time
};
inline constexpr Clock kNormalClock{"normal", 1.0f, 0.02f};
inline constexpr Clock kSlowClock{"slow", 0.01f, 0.0002f};

class RopeWorld {
 public:
  explicit RopeWorld(RopeSolverSettings settings = {}, Clock clock = kNormalClock)
      : log(scene.log()), clock_(clock) {
    scene.time().SetTimeScale(clock.timeScale);
    scene.time().SetFixedDeltaTime(clock.fixedStep);
    solverObject = &scene.CreateObject("Solver");
    solver = &solverObject->AddComponent<RopeSolver>(settings);
  }

  /// A rope laid from `start` along `direction` (its length from `settings`).
  Rope& MakeRope(const RopeSettings& settings, Vec3 start, Vec3 direction,
                 const std::string& name = "Rope") {
    GameObject& object = scene.CreateObject(name, &solverObject->transform());
    object.transform().SetPosition(start);
    object.transform().SetRotation(
        LookRotation(direction, std::abs(direction.y) > 0.9f ? axis::kForward : axis::kUp));
    return object.AddComponent<Rope>(settings);
  }

  Transform& MakeNode(const std::string& name, Vec3 position) {
    GameObject& object = scene.CreateObject(name);
    object.transform().SetPosition(position);
    return object.transform();
  }

  /// Holds `particles` of `rope` at a new node placed at `position`.
  Transform& Hold(Rope& rope, std::vector<int32_t> particles, Vec3 position,
                  const std::string& name = "Hand") {
    Transform& node = MakeNode(name, position);
    auto& attachment = rope.gameObject().AddComponent<ParticleAttachment>();
    attachment.SetParticleGroup(std::move(particles));
    attachment.SetTarget(&node);
    return node;
  }

  BoxCollider& MakeBox(const std::string& name, Vec3 center, Vec3 size) {
    GameObject& object = scene.CreateObject(name);
    object.transform().SetPosition(center);
    auto& box = object.AddComponent<BoxCollider>();
    box.SetSize(size);
    return box;
  }

  /// A vertical post: a capsule standing on `base`.
  CapsuleCollider& MakePost(const std::string& name, Vec3 base, float radius, float height) {
    GameObject& object = scene.CreateObject(name);
    object.transform().SetPosition(base + Vec3(0, height * 0.5f, 0));
    auto& post = object.AddComponent<CapsuleCollider>();
    post.SetRadius(radius);
    post.SetHeight(height);
    return post;
  }

  /// A body linked to `particle` of `rope`, placed at that particle.
  Rigidbody& LinkBody(Rope& rope, int32_t particle, bool kinematic, const std::string& name) {
    GameObject& object = scene.CreateObject(name, &rope.transform());
    int index = particle < 0 ? rope.particleCount() + particle : particle;
    object.transform().SetPosition(rope.positions()[index]);
    auto& body = object.AddComponent<Rigidbody>();
    body.SetKinematic(kinematic);
    body.SetUseGravity(false);
    auto& link = object.AddComponent<RopeBodyLink>();
    link.SetRope(&rope);
    link.SetParticle(particle);
    return body;
  }

  /// One frame that runs one fixed step.
  void Step() { scene.Tick(clock_.fixedStep / clock_.timeScale); }
  /// Steps for `seconds` of game time, calling `each` after every step.
  template <class F>
  void Run(float seconds, F&& each) {
    int steps = static_cast<int>(std::lround(seconds / clock_.fixedStep));
    for (int i = 0; i < steps; ++i) {
      Step();
      each();
    }
  }
  void Run(float seconds) {
    Run(seconds, [] {});
  }
  float step() const { return clock_.fixedStep; }

  Scene scene;
  LogCapture log;
  GameObject* solverObject = nullptr;
  RopeSolver* solver = nullptr;

 private:
  Clock clock_;
};

/// Largest relative stretch of any link from `firstLink` on (0.01 is 1 %
/// longer than at rest). Links between particles held at one spot (a hand
/// holding the first two) are skipped by starting past them.
inline float MaxStretch(const Rope& rope, size_t firstLink = 0) {
  auto x = rope.positions();
  float worst = 0;
  for (size_t i = firstLink; i + 1 < x.size(); ++i) {
    worst = std::max(worst, std::abs(glm::length(x[i + 1] - x[i]) / rope.linkLength() - 1));
  }
  return worst;
}

inline float MaxSpeed(const Rope& rope) {
  float fastest = 0;
  for (Vec3 v : rope.velocities()) fastest = std::max(fastest, glm::length(v));
  return fastest;
}

inline bool AllFinite(const Rope& rope) {
  for (Vec3 p : rope.positions()) {
    if (!IsFinite(p)) return false;
  }
  for (Vec3 v : rope.velocities()) {
    if (!IsFinite(v)) return false;
  }
  return true;
}

/// Records every report: (simplex, collider handle index, distance) per step.
struct ReportRecorder {
  struct Entry {
    int32_t simplex;
    uint32_t collider;
    float distance;
    Vec3 point;
  };
  std::vector<std::vector<Entry>> reports;
  RopeSubscription subscription;

  void Listen(RopeSolver& solver) {
    subscription = solver.SubscribeCollisions([this](RopeSolver&, const RopeCollisionReport& r) {
      std::vector<Entry> entries;
      for (const RopeContact& c : r.contacts) {
        entries.push_back({c.simplexIndex, c.collider.index, c.distance, Vec3(c.point)});
      }
      reports.push_back(std::move(entries));
    });
  }
};

}  // namespace engine::rope_test
