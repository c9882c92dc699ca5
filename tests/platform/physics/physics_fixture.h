// Shared scene set-up for the physics tests: boxes, the runner's capsule, a
// forward drive like the game's, and a component that records every report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"

namespace engine::physics_test {

/// Writes every trigger and contact report it gets as "<kind>:<other>".
class Recorder : public Component {
 public:
  std::vector<std::string> events;
  std::vector<Collision> collisions;  // copies of the contact reports
  int Count(const std::string& event) const {
    int n = 0;
    for (auto& e : events) n += e == event;
    return n;
  }

 protected:
  void OnTriggerEnter(Collider& other) override {
    events.push_back("TriggerEnter:" + other.gameObject().name());
  }
  void OnTriggerExit(Collider& other) override {
    events.push_back("TriggerExit:" + other.gameObject().name());
  }
  void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c); }

 private:
  void Note(const char* kind, const Collision& c) {
    events.push_back(std::string(kind) + ":" + c.gameObject->name());
    collisions.push_back(c);
  }
};

/// Pushes its body forward by 1 unit/s each physics step while the velocity
/// at its local point (0, 0, 1) is below maxSpeed, as the runner's drive does.
class ForwardDrive : public Component {
 public:
  float maxSpeed = 9;

 protected:
  void FixedUpdate() override {
    auto* body = GetComponent<Rigidbody>();
    if (glm::length(body->GetRelativePointVelocity(Vec3(0, 0, 1))) < maxSpeed) {
      body->AddRelativeForce(Vec3(0, 0, 1), ForceMode::VelocityChange);
    }
  }
};

struct PhysicsFixture : ::testing::Test {
  PhysicsFixture() {
    scene.log().SetEchoToStderr(false);
    scene.time().SetFixedDeltaTime(0.02f);
  }

  GameObject& Box(const std::string& name, Vec3 center, Vec3 size, bool trigger = false) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetPosition(center);
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    return o;
  }

  /// The runner: standing with its feet at `feet`, facing +z.
  GameObject& Runner(Vec3 feet, const std::string& name = "runner") {
    GameObject& o = scene.CreateObject(name);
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

  GameObject& Ball(const std::string& name, Vec3 center, float radius, float mass = 1) {
    GameObject& o = scene.CreateObject(name);
    o.transform().SetPosition(center);
    o.AddComponent<SphereCollider>().SetRadius(radius);
    o.AddComponent<Rigidbody>().SetMass(mass);
    return o;
  }

  /// Runs `steps` frames of one physics step each.
  void Steps(int steps) {
    for (int i = 0; i < steps; ++i) scene.Tick(scene.time().fixedDeltaTime());
  }

  Scene scene;
  PhysicsWorld& world = scene.Module<PhysicsWorld>();
};

}  // namespace engine::physics_test
