// One-shot effects: copies of the effect templates placed in the world, each
// gone after its own main duration, and gone with the world it was put in.
#include "services/vfx_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/character_stage.h"
#include "core/e_global.h"
#include "platform/particles/particles.h"
#include "platform/resources/resources.h"
#include "platform/tween/tween.h"
#include "services/vfx_init_command.h"
#include "support/game_fixture.h"

namespace {

using engine::Vec3;

// Builds the JSON of a template with one ParticleSystem. `extra` is spliced in between the name
// and the components, so it must be empty or end with its own comma, as the transform given for
// Hit_FX does. With playOnAwake false, a copy found playing was started by the service.
std::string Effect(const std::string& name, float duration, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", )" + extra +
         R"("components": [{"type": "ParticleSystem", "duration": )" + std::to_string(duration) +
         R"(, "looping": false, "playOnAwake": false}]})";
}

// Two templates on disk, a scene that reads them and an empty world. The service is not made here,
// so a test can first break or remove a template file, and the world is not handed over: each test
// calls InitWorld itself.
struct Effects : ::testing::Test {
  Effects() {
    scene.log().SetEchoToStderr(false);
    engine::RegisterParticlesTypes(scene.Module<engine::TypeRegistry>());
    // The durations differ, 0.5 s against 1 s, so a test can tell that each copy ends by its own.
    assets.Write("Prefabs/VFX/Death_poof_FX", Effect("Death_poof_FX", 0.5f));
    assets.Write("Prefabs/VFX/Hit_FX",
                 Effect("Hit_FX", 1.0f, R"("transform": {"rotation": [0, 45, 0]}, )"));
    scene.Module<engine::Resources>().SetRoot(assets.root());
    world = &scene.CreateObject("World");
  }
  // Binds and makes the service on the first call and returns that same one afterwards, so the
  // binding is made only once per test.
  IVFXService& Service() {
    if (!service) {
      injector.BindSingleton<IVFXService, VFXService>();
      service = injector.Get<IVFXService>();
    }
    return *service;
  }
  // Advances game time in ticks of 0.01 s. The 1e-6 slack absorbs float rounding: 30 ticks sum to
  // slightly less than 0.3f, and without it Run(0.3f) would take a 31st.
  void Run(float seconds) {
    const double until = scene.time().time() + seconds - 1e-6;
    while (scene.time().time() < until) scene.Tick(0.01f);
  }
  // A Ref can still point at an object whose destruction has begun, so both an empty Ref and
  // isDestroying() count as gone.
  static bool Alive(const engine::Ref<engine::GameObject>& effect) {
    return effect && !effect->isDestroying();
  }

  // The order of these members matters: log and injector are built from scene, so scene comes
  // before them and, as destruction runs in reverse, outlives them and the service.
  game_test::TempAssets assets;
  engine::Scene scene;
  engine::LogCapture log{scene.log()};
  engine::ioc::Injector injector{scene};
  engine::ioc::Injected<IVFXService> service;
  engine::GameObject* world = nullptr;
};

TEST_F(Effects, EachCopyIsPlacedPlayedAndEndedByItsOwnDuration) {
  IVFXService& vfx = Service();
  vfx.InitWorld(*world);
  const engine::Quat turned = engine::Euler(10, 20, 30);
  // Held as Refs, not raw pointers, because the effects are destroyed while the test still asks
  // about them.
  engine::Ref<engine::GameObject> poof(
      vfx.CreateParticle(EParticlesMain::Death_poof_FX, Vec3(1, 2, 3), turned, Vec3(2)));
  engine::Ref<engine::GameObject> first(
      vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0, 5, 0), engine::Identity(), Vec3(1)));
  ASSERT_TRUE(poof && first);
  EXPECT_EQ(poof->name(), "Death_poof_FX");
  EXPECT_EQ(poof->transform().parent(), &world->transform());
  EXPECT_EQ(poof->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_LT(engine::AngleBetween(poof->transform().localRotation(), turned), 1e-3f);
  EXPECT_EQ(poof->transform().localScale(), Vec3(2));
  EXPECT_TRUE(poof->GetComponent<engine::ParticleSystem>()->isPlaying());

  Run(0.3f);
  // Placed at 0.3 s while the first Hit_FX is still alive, so its 1 s runs to 1.3 s and the two
  // timers can be told apart.
  engine::Ref<engine::GameObject> second(
      vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0, 5, 0), engine::Identity(), Vec3(1)));
  ASSERT_TRUE(second);
  EXPECT_NE(second.Get(), first.Get()) << "a copy of its own";
  EXPECT_EQ(second->name(), "Hit_FX");

  Run(0.25f);  // 0.55 s
  EXPECT_FALSE(Alive(poof));
  EXPECT_TRUE(Alive(first));
  Run(0.5f);  // 1.05 s
  EXPECT_FALSE(Alive(first));
  EXPECT_TRUE(Alive(second));
  Run(0.3f);  // 1.35 s
  EXPECT_FALSE(Alive(second));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(Effects, TheOverloadsDifferInParentRotationAndTemplateOnly) {
  IVFXService& vfx = Service();
  vfx.InitWorld(*world);
  engine::GameObject& holder = scene.CreateObject("Holder");
  // A world is set, yet the transform passed in wins as the parent.
  engine::GameObject* underHolder =
      vfx.CreateParticle(EParticlesMain::Death_poof_FX, holder.transform(), Vec3(1, 0, 0),
                         engine::Identity(), Vec3(1));
  ASSERT_NE(underHolder, nullptr);
  EXPECT_EQ(underHolder->transform().parent(), &holder.transform());

  // No rotation is passed here, so the copy keeps the 45 degrees about y written in its template;
  // the scale is still the caller's.
  engine::GameObject* keepsItsTurn =
      vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0, 1, 0), Vec3(3));
  ASSERT_NE(keepsItsTurn, nullptr);
  EXPECT_LT(
      engine::AngleBetween(keepsItsTurn->transform().localRotation(), engine::Euler(0, 45, 0)),
      1e-3f);
  EXPECT_EQ(keepsItsTurn->transform().localScale(), Vec3(3));

  auto poofTemplate = scene.Module<engine::Resources>().LoadTemplate("Prefabs/VFX/Death_poof_FX");
  engine::GameObject* fromTemplate =
      vfx.CreateParticle(*poofTemplate, Vec3(0, 2, 0), engine::Identity(), Vec3(1));
  ASSERT_NE(fromTemplate, nullptr);
  EXPECT_EQ(fromTemplate->name(), "Death_poof_FX");
  EXPECT_EQ(fromTemplate->transform().parent(), &world->transform());
}

// The old effect would end at 0.5 s, but its world goes at 0.2 s. The new one is placed at 0.22 s
// and lasts until 0.72 s, so the check at 0.62 s falls after the old timer's end and before the
// new one's.
TEST_F(Effects, AnEffectGoesWithItsWorldAndItsTimerThenDoesNothing) {
  IVFXService& vfx = Service();
  vfx.InitWorld(*world);
  engine::Ref<engine::GameObject> old(
      vfx.CreateParticle(EParticlesMain::Death_poof_FX, Vec3(0), engine::Identity(), Vec3(1)));
  Run(0.2f);
  world->SetActive(false);
  scene.Destroy(*world);
  // Two ticks let the destruction be carried out, after which the Ref reads as empty.
  Run(0.02f);
  EXPECT_FALSE(old) << "gone with the world";

  engine::GameObject& next = scene.CreateObject("World");
  vfx.InitWorld(next);
  engine::Ref<engine::GameObject> fresh(
      vfx.CreateParticle(EParticlesMain::Death_poof_FX, Vec3(0), engine::Identity(), Vec3(1)));
  Run(0.4f);  // the old effect's time is over; the new one's is not
  EXPECT_TRUE(Alive(fresh));
  EXPECT_EQ(next.transform().childCount(), 1);
  Run(0.2f);
  EXPECT_FALSE(Alive(fresh));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(Effects, ATemplateIsReadOnceWhenItsKindIsFirstPlaced) {
  IVFXService& vfx = Service();
  vfx.InitWorld(*world);
  EXPECT_NE(vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1)), nullptr);
  // With the file gone and the resource cache cleared, a second read would fail, so the next copy
  // can only come from the template the service kept.
  assets.Remove("Prefabs/VFX/Hit_FX");
  scene.Module<engine::Resources>().ClearCache();
  EXPECT_NE(vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1)), nullptr);
}

// Making the service reads nothing: a broken template shows when its kind is
// first placed, and the other kind still works.
TEST_F(Effects, MakingTheServiceReadsNoTemplate) {
  assets.Write("Prefabs/VFX/Hit_FX", R"({"name": "Hit_FX", "components": [{"type": "Nope"}]})");
  IVFXService& vfx = Service();
  vfx.InitWorld(*world);
  EXPECT_EQ(log.Errors(), 0);
  EXPECT_NE(vfx.CreateParticle(EParticlesMain::Death_poof_FX, Vec3(0), Vec3(1)), nullptr);
  EXPECT_EQ(log.Errors(), 0);
  EXPECT_EQ(vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1)), nullptr);
  EXPECT_EQ(log.Errors("Prefabs/VFX/Hit_FX"), 1) << "the broken file, named once";
  // The failure is remembered: asking again gives null without a second error line.
  EXPECT_EQ(vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1)), nullptr);
  EXPECT_EQ(log.Errors("Prefabs/VFX/Hit_FX"), 1);
}

// From the second frame on the templates are read ahead, one a frame: a
// broken one is named once as it is read, never read again, and the other
// kind still plays.
TEST_F(Effects, TemplatesAreReadAheadOneAFrameFromTheSecondFrame) {
  assets.Write("Prefabs/VFX/Hit_FX", R"({"name": "Hit_FX", "components": [{"type": "Nope"}]})");
  // The concrete class is needed to see particlesGameobject, whose size shows how many kinds have
  // been read.
  auto& vfx = dynamic_cast<VFXService&>(Service());
  vfx.InitWorld(*world);
  std::vector<size_t> readAfterFrame;
  std::vector<int> brokenNamedAfterFrame;
  for (int frame = 1; frame <= 4; ++frame) {
    scene.Tick(0.01f);
    readAfterFrame.push_back(vfx.particlesGameobject.size());
    brokenNamedAfterFrame.push_back(log.Errors("Prefabs/VFX/Hit_FX"));
  }
  // Frame 1 reads nothing, frame 2 reads Death_poof_FX, frame 3 tries Hit_FX and logs its error,
  // frame 4 has nothing left. The size reaches 2 although one template is broken: a failed kind
  // gets an entry too.
  EXPECT_EQ(readAfterFrame, (std::vector<size_t>{0, 1, 2, 2}));
  EXPECT_EQ(brokenNamedAfterFrame, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(log.Errors(), 1);

  assets.Remove("Prefabs/VFX/Death_poof_FX");
  scene.Module<engine::Resources>().ClearCache();
  EXPECT_NE(vfx.CreateParticle(EParticlesMain::Death_poof_FX, Vec3(0), Vec3(1)), nullptr)
      << "placed from the template read ahead";
  EXPECT_EQ(vfx.CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1)), nullptr);
  EXPECT_EQ(log.Errors("Prefabs/VFX/Hit_FX"), 1);
}

TEST_F(Effects, WhatCannotBePlacedIsAnErrorLineAndNoObject) {
  assets.Remove("Prefabs/VFX/Hit_FX");
  assets.Write("Prefabs/VFX/Death_poof_FX", R"({"name": "Death_poof_FX"})");  // no particle system
  IVFXService& vfx = Service();
  // Counted after the service is made, so that only objects left behind by a failed placement
  // would change the number.
  const size_t objects = scene.objectCount();
  struct Case {
    const char* what;
    EParticlesMain kind;
    bool withWorld;
    const char* line;
  };
  // The case without a world must stay first: later cases call InitWorld, and nothing here takes
  // the world away again.
  const Case cases[] = {
      {"no world yet", EParticlesMain::Death_poof_FX, false, "no world"},
      {"a missing template", EParticlesMain::Hit_FX, true, "no effect template for Hit_FX"},
      {"no kind", EParticlesMain::None, true, "no effect template for None"},
      {"the bound", EParticlesMain::End, true, "no effect template for End"},
      {"no particle system", EParticlesMain::Death_poof_FX, true, "has no ParticleSystem"},
  };
  for (const Case& c : cases) {
    if (c.withWorld) vfx.InitWorld(*world);
    log.Clear();
    EXPECT_EQ(vfx.CreateParticle(c.kind, Vec3(0), engine::Identity(), Vec3(1)), nullptr) << c.what;
    EXPECT_EQ(log.Errors(c.line), 1) << c.what;
    // Gives a copy that was made and then given up time to be destroyed before the objects are
    // counted.
    Run(0.02f);
    EXPECT_EQ(scene.objectCount(), objects) << c.what;
  }
}

// In the game: each stage load hands the service its new world.
TEST(EffectsInTheGame, EffectsGoUnderTheCurrentStagesWorld) {
  character_test::Stage stage;
  auto vfx = stage.game.context().injectionBinder().Get<IVFXService>();
  ASSERT_TRUE(vfx);
  engine::GameObject* first = stage.game.scene.Find("World");
  engine::GameObject* effect = vfx->CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->transform().parent(), &first->transform());

  // Both worlds are found by the name "World", so the old one is destroyed before the next stage
  // loads. From here on `first` is only compared as an address, not dereferenced.
  stage.game.dispatcher().Dispatch(EGlobal::WorldDestroy);
  stage.game.dispatcher().Dispatch(EGlobal::StageLoad);
  engine::GameObject* second = stage.game.scene.Find("World");
  ASSERT_NE(second, first);
  effect = vfx->CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1));
  EXPECT_EQ(effect->transform().parent(), &second->transform());

  // Run outside a stage load, the step finds no model dictionary and keeps the world.
  stage.game.context().commandBinder().Bind(EGlobal::UIHUDShow).To<VFXInitCommand>();
  stage.game.dispatcher().Dispatch(EGlobal::UIHUDShow);
  effect = vfx->CreateParticle(EParticlesMain::Hit_FX, Vec3(0), Vec3(1));
  EXPECT_EQ(effect->transform().parent(), &second->transform());
}

}  // namespace
