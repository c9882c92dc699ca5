/*
 * Renders particles and trails offscreen and judges them by the colour of chosen pixels. Each test
 * builds its effect in the fixture's scene, ticks the scene so that particles are emitted or the
 * trail grows, and then draws a frame. World points are turned into pixels through the fixture's
 * camera, and sky pixels of the same frame serve as the reference.
 */
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "platform/particles/particles.h"
#include "platform/render/render.h"

namespace engine {
namespace {

using testing::At;
using testing::GlTest;

struct EffectsTest : GlTest {
  void SetUp() override {
    GlTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it has to be checked
    // for here.
    if (HasFatalFailure()) return;
    camera = &AddCamera({0, 0, -6}, {0, 0, 0});
  }
  // Five red particles sitting still at `where`, one unit wide.
  ParticleSystem& Puff(Vec3 where) {
    ParticleSystemSettings s;
    s.shape = ParticleShape::Sphere;
    // Zero radius and zero speed keep all five particles on one spot, and a 10 second life
    // outlasts the short tick.
    s.shapeRadius = 0;
    s.startSpeed = Range(0);
    s.startSize = Range(1);
    s.startLifetime = Range(10);
    s.startColor = Color{1, 0, 0, 0.8f};
    s.rateOverTime = 0;
    s.bursts = {{0, 5}};
    GameObject& o = scene.CreateObject("Puff");
    o.transform().SetPosition(where);
    return o.AddComponent<ParticleSystem>(s);
  }
  Camera* camera = nullptr;
};

TEST_F(EffectsTest, ParticlesAreSoftBillboardsInTheirColour) {
  Puff({0, 0, 0});
  scene.Tick(0.02f);
  Image image = Frame();
  EXPECT_EQ(renderer->stats().particlesDrawn, 5);
  Rgba8 centre = At(image, ScreenOf(*camera, {0, 0, 0}));
  Rgba8 sky = At(image, ScreenOf(*camera, {0, 1.5f, 0}));
  EXPECT_GT(centre.r, 200);
  // Five layers of alpha 0.8 let through about 0.2^5 = 0.0003 of the sky.
  EXPECT_LT(centre.g, 40) << "see-through particles cover what is behind";
  // The edge of the square is faded out: the corner shows the sky.
  Rgba8 corner = At(image, ScreenOf(*camera, {0.48f, 0.48f, 0}));
  // Taken at the same height as the corner, so a vertical sky gradient does not affect the
  // comparison.
  Rgba8 skyBeside = At(image, ScreenOf(*camera, {1.2f, 0.48f, 0}));
  EXPECT_LE(testing::Difference(corner, skyBeside), 6);
  EXPECT_GT(testing::Difference(centre, sky), 100);
}

TEST_F(EffectsTest, GlowingParticlesAddLightAndTintScalesThem) {
  ParticleSystem& puff = Puff({0, 0, 0});
  ParticleMaterial& material = puff.gameObject().AddComponent<ParticleMaterial>();
  material.glow = true;
  scene.Tick(0.02f);
  Image image = Frame();
  Rgba8 sky = At(image, ScreenOf(*camera, {0, 1.5f, 0}));
  Rgba8 glow = At(image, ScreenOf(*camera, {0, 0, 0}));
  EXPECT_GE(glow.g, sky.g - 2) << "adding light never darkens";
  EXPECT_GT(glow.r, sky.r + 30);

  material.glow = false;
  material.tint = Color{0, 0, 1, 1};  // red times blue: black
  // There is no tick in between: the same particles are drawn again with the changed material.
  Rgba8 tinted = At(Frame(), ScreenOf(*camera, {0, 0, 0}));
  EXPECT_LT(tinted.r + tinted.g + tinted.b, 60);
}

TEST_F(EffectsTest, ATrailIsARibbonAlongWhereItsObjectWent) {
  TrailRendererSettings s;
  s.startWidth = s.endWidth = 0.4f;
  s.colorGradient.keys = {{0, Color{0, 0.8f, 0, 1}}};
  s.minVertexDistance = 0.05f;
  GameObject& runner = scene.CreateObject("Runner");
  runner.transform().SetPosition({-1.2f, -1, 0});
  runner.AddComponent<TrailRenderer>(s);
  for (int i = 1; i <= 12; ++i) {
    // Each step is 0.25 long, well over minVertexDistance, and the last one ends at (1.2, 0.8).
    runner.transform().SetPosition({-1.2f + 0.2f * i, -1 + 0.15f * i, 0});
    scene.Tick(0.02f);
  }
  Image image = Frame();
  EXPECT_EQ(renderer->stats().trailsDrawn, 1);
  for (float x : {-0.8f, 0.0f, 0.8f}) {
    // The path rises 0.15 for each 0.2 across, a slope of 0.75, so x = 0 gives y = -0.1.
    const Vec3 onPath{x, -1 + 0.75f * (x + 1.2f), 0};
    Rgba8 p = At(image, ScreenOf(*camera, onPath));
    EXPECT_GT(p.g, 2 * p.r) << x;
    EXPECT_GT(p.g, p.b) << x;
    // 0.6 straight up is 0.48 away from the sloping path, beyond the ribbon's half width of 0.2.
    Rgba8 off = At(image, ScreenOf(*camera, onPath + Vec3(0, 0.6f, 0)));
    EXPECT_GT(off.b, off.g) << "sky beside the ribbon at " << x;
  }
}

}  // namespace
}  // namespace engine
