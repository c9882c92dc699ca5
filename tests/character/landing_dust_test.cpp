// The dust ring where the feet touch the floor after time in the air.
#include "character/landing_dust_component.h"

#include <gtest/gtest.h>

#include "platform/particles/particles.h"
#include "platform/physics/physics.h"

namespace {

using engine::Vec3;

// Sets a body over a floor whose top face lies at y = 0 (centre -0.5, height 1), so the y of `at`
// is the height of the feet above the floor.
struct Faller {
  explicit Faller(engine::Scene& scene, Vec3 at) {
    engine::GameObject& floor = scene.CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>().SetSize({20, 1, 20});
    engine::GameObject& body = scene.CreateObject("Runner");
    body.transform().SetPosition(at);
    body.AddComponent<engine::Rigidbody>();
    auto& capsule = body.AddComponent<engine::CapsuleCollider>();
    // Half the height is 1.75 and the centre sits at 1.76, so the capsule's lowest point is 0.01
    // above the body's origin: a body placed at height 0 starts just clear of the floor, not
    // inside it.
    capsule.SetRadius(0.45f);
    capsule.SetHeight(3.5f);
    capsule.SetCenter({0, 1.76f, 0});
    engine::GameObject& puff = scene.CreateObject("LandingDust", &body.transform());
    dust = &puff.AddComponent<engine::ParticleSystem>();
    landing = &body.AddComponent<LandingDustComponent>();
    landing->dust = dust;
  }
  engine::ParticleSystem* dust = nullptr;
  LandingDustComponent* landing = nullptr;
};

TEST(LandingDust, ATouchDownAfterTimeInTheAirPlaysTheDustOnce) {
  struct Case {
    const char* what;
    float height;  // feet above the floor at the start
    int landings;
  };
  const Case cases[] = {
      {"standing on the floor from the start", 0.0f, 0},
      {"a drop of a few centimetres is no landing", 0.05f, 0},
      {"a fall from 4 units lands once", 4.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Scene scene;
    scene.log().SetEchoToStderr(false);
    scene.Module<engine::PhysicsWorld>();
    Faller faller(scene, {0, c.height, 0});
    // Two seconds of frames run before the count is read, so a second landing from a bounce or a
    // flickering contact would show up too.
    for (int i = 0; i < 120; ++i) scene.Tick(1.0f / 60);
    EXPECT_EQ(faller.landing->landings(), c.landings);
    if (c.landings > 0) {
      EXPECT_TRUE(faller.dust->isPlaying() || faller.dust->particleCount() > 0);
    }
  }
}

}  // namespace
