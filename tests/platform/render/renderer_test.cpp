/*
 * Renders small scenes off screen and judges the renderer by the pixels that come back, by its
 * draw statistics and by what it logs. Most tests place a camera and meshes through the fixture,
 * draw a frame, and project a world position to the screen to know which pixel to look at. The
 * later tests install a renderer into a scene instead, so that Tick does the drawing, and check
 * what happens when either of the two ends first or the font is unusable. Drawing through Tick
 * needs the GL context made current beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "gl_fixture.h"
#include "platform/render/render.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

using testing::At;
using testing::Difference;
using testing::GlTest;
using testing::kHeight;
using testing::kWidth;

// One channel stands far above the others in each colour, so Dominant can still recognise it after
// shading.
constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};
constexpr Color kGreen{0.1f, 0.8f, 0.2f, 1};
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1};

// True if the channel is more than twice each of the others: 200, 90, 90 is red, 200, 110, 90 is
// not. Comparing ratios tolerates darker or brighter light. Black matches nothing, since 0 > 0 is
// false; any letter but r and g means blue.
bool Dominant(Rgba8 p, char channel) {
  const int r = p.r, g = p.g, b = p.b;
  switch (channel) {
    case 'r':
      return r > 2 * g && r > 2 * b;
    case 'g':
      return g > 2 * r && g > 2 * b;
    default:
      return b > 2 * r && b > 2 * g;
  }
}

TEST_F(GlTest, BoxesShowTheirColoursWhereTheyAreAndSkyElsewhere) {
  Camera& camera = AddCamera({0, 2, -8}, {0, 0, 0});
  AddLight();
  const Vec3 spots[] = {{-1.6f, 0, 0}, {0, 0, 0}, {1.6f, 0, 0}};
  AddMesh(PrimitiveMesh::Box, spots[0], kRed);
  AddMesh(PrimitiveMesh::Box, spots[1], kGreen);
  AddMesh(PrimitiveMesh::Box, spots[2], kBlue);

  Image image = Frame();
  EXPECT_TRUE(Dominant(At(image, ScreenOf(camera, spots[0])), 'r'));
  EXPECT_TRUE(Dominant(At(image, ScreenOf(camera, spots[1])), 'g'));
  EXPECT_TRUE(Dominant(At(image, ScreenOf(camera, spots[2])), 'b'));
  // Left of the red box in the image is the left of the world (x right).
  EXPECT_LT(ScreenOf(camera, spots[0]).x, ScreenOf(camera, spots[2]).x);

  // The top rows are sky: light, blue-ish, and lighter toward the horizon.
  Rgba8 top = image.At(kWidth / 2, kHeight - 2);
  // Three quarters of the way up is nearer the horizon than the top row, yet still above the
  // boxes.
  Rgba8 lower = image.At(kWidth / 2, kHeight * 3 / 4);
  EXPECT_GT(top.b, top.r);
  EXPECT_GT(int(lower.r) + lower.g, int(top.r) + top.g);

  std::set<uint32_t> colours;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    // Packs red, green and blue into one number and leaves alpha out, so the set counts visible
    // colours.
    colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 |
                   image.rgba[i + 2]);
  }
  EXPECT_GT(colours.size(), 50u) << "the frame is (nearly) blank";
  EXPECT_EQ(renderer->stats().meshesDrawn, 3);
}

TEST_F(GlTest, EveryPrimitiveDrawsWithAmbientLightAlone) {
  Camera& camera = AddCamera({0, 0, -6}, {0, 0, 0});
  const PrimitiveMesh kinds[] = {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                                 PrimitiveMesh::Cylinder};
  // Stacks the four shapes in a column at y = -2.4, -0.8, 0.8 and 2.4, left of the planes so that
  // they do not cover one another.
  const auto spot = [](int i) { return Vec3(-0.6f, -2.4f + 1.6f * i, 0); };
  for (int i = 0; i < 4; ++i) AddMesh(kinds[i], spot(i), kRed, Vec3(0.5f));
  // A plane turned to face the camera, and one seen from behind.
  AddMesh(PrimitiveMesh::Plane, {0.8f, 1, 0}, kBlue).transform().SetEulerAngles({-90, 0, 0});
  // The opposite turn shows this plane's back, so it would vanish if back faces were dropped.
  AddMesh(PrimitiveMesh::Plane, {0.8f, -1, 0}, kGreen).transform().SetEulerAngles({90, 0, 0});
  Image image = Frame();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Dominant(At(image, ScreenOf(camera, spot(i))), 'r')) << i;
  EXPECT_TRUE(Dominant(At(image, ScreenOf(camera, {0.8f, 1, 0})), 'b'));
  EXPECT_TRUE(Dominant(At(image, ScreenOf(camera, {0.8f, -1, 0})), 'g'));
}

TEST_F(GlTest, EmissionLightsABlackSurface) {
  Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0});
  MeshRenderer& anchor = AddMesh(PrimitiveMesh::Sphere, {0, 0, 0}, Color{0, 0, 0, 1});
  // With a black base colour and no light added, the pixel's colour has to come from here: 1 gives
  // nearly 255 and 0.5 about 128.
  anchor.emission = Color{1, 0.5f, 0, 1};
  Rgba8 p = At(Frame(), ScreenOf(camera, {0, 0, 0}));
  EXPECT_GT(p.r, 220);
  EXPECT_NEAR(p.g, 128, 20);
  EXPECT_LT(p.b, 30);
}

TEST_F(GlTest, DistantObjectsFadeIntoTheSkyBehindThem) {
  Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
  AddLight();
  RenderSettings& look = scene.Module<RenderSettings>();
  look.fogStartDistance = 20;
  look.fogEndDistance = 100;
  // Measured against the fog's 20 to 100: 8 lies before it, 200 beyond it, and 60 is (60 - 20) /
  // 80, half way.
  const Vec3 nearSpot{-1.5f, 0, 8}, farSpot{25, 0, 200}, middleSpot{0, 0, 60};
  AddMesh(PrimitiveMesh::Box, nearSpot, kRed, Vec3(1.5f));
  AddMesh(PrimitiveMesh::Box, farSpot, kRed, Vec3(25));
  AddMesh(PrimitiveMesh::Box, middleSpot, kRed, Vec3(8));

  Image fogged = Frame();
  const Vec2 far = ScreenOf(camera, farSpot);
  // The far box must be inside the picture, or the comparison with the sky would say nothing about
  // fog.
  ASSERT_GT(far.x, 0);
  ASSERT_LT(far.x, kWidth);
  // The sky's colour changes with height, so the sample has to come from the same row as the far
  // box.
  Rgba8 skyBeside = fogged.At(2, static_cast<int>(far.y));  // same height, sky only
  EXPECT_LE(Difference(At(fogged, far), skyBeside), 6) << "past the fog's end: only sky";
  EXPECT_TRUE(Dominant(At(fogged, ScreenOf(camera, nearSpot)), 'r')) << "before the fog starts";
  Rgba8 middle = At(fogged, ScreenOf(camera, middleSpot));
  EXPECT_GT(Difference(middle, skyBeside), 60);
  // The red box has hardly any blue of its own, so this much must come from the sky.
  EXPECT_GT(middle.b, 100) << "half way: part sky";

  look.fog = false;
  Image clear = Frame();
  // With fog off the same pixel turns red, which proves that the box was there and hidden by fog.
  EXPECT_TRUE(Dominant(At(clear, far), 'r'));
}

TEST_F(GlTest, FogColourAlphaReplacesTheSkyInTheFog) {
  Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
  RenderSettings& look = scene.Module<RenderSettings>();
  look.fogStartDistance = 1;
  look.fogEndDistance = 10;
  look.fogColor = Color{1, 0, 1, 1};
  AddMesh(PrimitiveMesh::Box, {0, 0, 50}, kGreen, Vec3(10));
  // The box is centred at 50 and scaled by 10, so z = 45 is its near face, well past the fog's end
  // at 10. Its green must be gone entirely.
  Rgba8 p = At(Frame(), ScreenOf(camera, {0, 0, 45}));
  EXPECT_GT(p.r, 240);
  EXPECT_LT(p.g, 15);
  EXPECT_GT(p.b, 240);
}

TEST_F(GlTest, SeeThroughMeshBlendsWithWhatIsBehind) {
  Camera& camera = AddCamera({0, 0, -6}, {0, 0, 0});
  AddMesh(PrimitiveMesh::Box, {0, 0, 2}, Color{0, 0, 1, 1}, Vec3(3)).emission = Color{0, 0, 1, 1};
  // Both boxes glow, so no light is needed. An even mix of the two leaves about half of 255 in red
  // and in blue; an opaque front box would leave no blue.
  MeshRenderer& glass = AddMesh(PrimitiveMesh::Box, {0, 0, 0}, Color{1, 0, 0, 0.5f});
  glass.emission = Color{1, 0, 0, 1};
  Rgba8 p = At(Frame(), ScreenOf(camera, {0, 0, 0}));
  EXPECT_GT(p.r, 100);
  EXPECT_GT(p.b, 100);
}

// Hidden in each of the ways a component or object can be switched off.
TEST_F(GlTest, HiddenMeshesAreNotDrawn) {
  Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0});
  struct Case {
    const char* name;
    void (*hide)(Scene&, MeshRenderer&);
    // Set where hide itself removes the object: the box reference is dangling afterwards and must
    // not be used again.
    bool destroys = false;
  } cases[] = {
      {"component disabled", [](Scene&, MeshRenderer& r) { r.SetEnabled(false); }},
      {"object inactive", [](Scene&, MeshRenderer& r) { r.gameObject().SetActive(false); }},
      {"parent inactive",
       [](Scene& s, MeshRenderer& r) {
         GameObject& parent = s.CreateObject("parent");
         r.transform().SetParent(&parent.transform());
         parent.SetActive(false);
       }},
      {"object destroyed",
       [](Scene& s, MeshRenderer& r) {
         s.Destroy(r.gameObject());
         // Destroy is followed by a flush so that the object is gone before the next frame is
         // drawn.
         s.FlushDestroyed();
       },
       true},
      {"fully transparent", [](Scene&, MeshRenderer& r) { r.baseColor.a = 0; }},
  };
  for (const Case& c : cases) {
    MeshRenderer& box = AddMesh(PrimitiveMesh::Box, {0, 0, 0}, kRed);
    // The box has to be visible first, or its absence after hide would prove nothing.
    ASSERT_TRUE(Dominant(At(Frame(), ScreenOf(camera, {0, 0, 0})), 'r')) << c.name;
    c.hide(scene, box);
    EXPECT_FALSE(Dominant(At(Frame(), ScreenOf(camera, {0, 0, 0})), 'r')) << c.name;
    EXPECT_EQ(renderer->stats().meshesDrawn, 0) << c.name;
    // Clears the way for the next case, whose counts must concern its own box alone.
    if (!c.destroys) scene.Destroy(box.gameObject());
    scene.FlushDestroyed();
  }
}

TEST_F(GlTest, FourHundredBoxesOfThreeColoursStayWithinTheDrawCallBudget) {
  AddCamera({0, 12, -20}, {0, 0, 30});
  AddLight();
  const Color colours[] = {kRed, kGreen, kBlue};
  // Adds count boxes to those already in the scene, 20 to a row with the colours taking turns,
  // then draws once. The statistics come back by value, so the first result survives the second
  // call.
  const auto course = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const int row = i / 20;
      AddMesh(PrimitiveMesh::Box, {float(i % 20) * 2 - 20, 0, float(row) * 3}, colours[i % 3]);
    }
    context->RenderFrame(*renderer, scene);
    return renderer->stats();
  };
  RenderStats few = course(40);
  RenderStats many = course(360);
  // The second call adds 360 to the first 40, so 400 boxes must be accounted for.
  EXPECT_EQ(many.meshesDrawn + many.meshesCulled, 400);
  EXPECT_LE(many.drawCalls, 150);
  // Ten times the boxes with the same mesh and three colours must cost the same number of calls,
  // which holds only if like boxes are drawn together.
  EXPECT_EQ(many.drawCalls, few.drawCalls) << "draw calls must not grow with the object count";
}

TEST_F(GlTest, ObjectsOutsideTheViewAreCulled) {
  AddCamera({0, 0, 0}, {0, 0, 1});
  AddMesh(PrimitiveMesh::Box, {0, 0, 10}, kRed);
  AddMesh(PrimitiveMesh::Box, {0, 0, -10}, kRed);   // behind
  AddMesh(PrimitiveMesh::Box, {200, 0, 10}, kRed);  // far to the right
  AddMesh(PrimitiveMesh::Box, {0, 0, 2000}, kRed);  // past the far plane
  // A huge object whose centre is outside the view but which covers it.
  AddMesh(PrimitiveMesh::Box, {0, -52, 10}, kGreen, Vec3(100));
  Frame();
  // The box straight ahead and the huge one are drawn; the three marked above are culled.
  EXPECT_EQ(renderer->stats().meshesDrawn, 2);
  EXPECT_EQ(renderer->stats().meshesCulled, 3);
}

TEST_F(GlTest, WithoutAMainCameraOnlyTheHorizonColourAndTheOverlayShow) {
  scene.Module<RenderSettings>().skyHorizonColor = Color{0.2f, 0.4f, 0.6f, 1};
  // A camera on an untagged object is not the main camera.
  GameObject& stray = scene.CreateObject("stray");
  stray.AddComponent<Camera>();
  AddMesh(PrimitiveMesh::Box, {0, 0, 5}, kRed, Vec3(10));
  scene.Module<Overlay>().DrawRect({10, 10, 40, 40}, Color{1, 1, 0, 1});
  Image image = Frame();
  // The horizon colour times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153. The match is
  // exact, so nothing may tint this background.
  EXPECT_EQ(image.At(kWidth / 2, kHeight / 2), (Rgba8{51, 102, 153, 255}));
  EXPECT_EQ(image.At(30, 30), (Rgba8{255, 255, 0, 255}));
  EXPECT_EQ(renderer->stats().meshesDrawn, 0);
}

TEST_F(GlTest, PixelsOnASlantedEdgeShowTheAverageOfTheirSamples) {
  // A flat-coloured square turned 30 degrees against black: a pixel its
  // edge crosses shows the square's colour in proportion to the samples
  // inside, so rows across the edge hold shades between the two.
  scene.Module<RenderSettings>().skyHorizonColor = Color{0, 0, 0, 1};
  // Sky and ambient light are black, so brightness can come only from the square's emission.
  scene.Module<RenderSettings>().skyTopColor = Color{0, 0, 0, 1};
  scene.Module<RenderSettings>().ambientColor = Color{0, 0, 0, 1};
  AddCamera({0, 0, -5}, {0, 0, 0});
  MeshRenderer& square = AddMesh(PrimitiveMesh::Box, {0, 0, 0}, Color{0, 0, 0, 1}, Vec3(2));
  square.emission = Color{1, 1, 1, 1};
  square.transform().SetEulerAngles({0, 0, 30});
  const Image image = Frame();
  const int inside = image.At(kWidth / 2, kHeight / 2).r;
  ASSERT_GT(inside, 200);
  int shaded = 0;
  // Scans the left half of 80 rows around the centre, where the tilted edge crosses from black to
  // the square.
  for (int y = kHeight / 2 - 40; y < kHeight / 2 + 40; ++y) {
    for (int x = 0; x < kWidth / 2; ++x) {
      const int r = image.At(x, y).r;
      // The margin of 20 at both ends leaves out pixels wholly outside or wholly inside; without
      // sampling several points per pixel hardly any would remain.
      if (r > 20 && r < inside - 20) ++shaded;
    }
  }
  EXPECT_GT(shaded, 30) << "the edge is drawn with the mean of each pixel's samples";
}

TEST_F(GlTest, AnOutOfRangeLensIsClampedAndReportedOnce) {
  LogCapture log(scene.log());
  Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0}, 0);
  // A negative near plane joins the zero passed to AddCamera, so two settings are wrong at once,
  // yet one error is expected over two frames.
  camera.nearClipPlane = -1;
  AddMesh(PrimitiveMesh::Box, {0, 0, 0}, kRed);
  Frame();
  Frame();
  EXPECT_EQ(log.Errors("Main Camera"), 1);
  EXPECT_EQ(camera.lens().fieldOfView, 1);
  EXPECT_TRUE(Dominant(At(Frame(), ScreenOf(camera, {0, 0, 0})), 'r'));
}

TEST_F(GlTest, InstalledRendererDrawsInTheRenderPhase) {
  AddCamera({0, 0, -5}, {0, 0, 0});
  AddMesh(PrimitiveMesh::Box, {0, 0, 0}, kRed);
  // Tick draws without going through the context's own RenderFrame, so the context is made current
  // here.
  context->MakeCurrent();
  int asked = 0;
  // The callback runs when a frame is drawn, so counting its calls shows whether the renderer is
  // still hooked in.
  renderer->Install(scene, [&] {
    ++asked;
    return Renderer::Viewport{kWidth, kHeight};
  });
  EXPECT_EQ(scene.Module<Overlay>().font(), renderer->font());
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(renderer->stats().meshesDrawn, 1);
  renderer->Uninstall();
  scene.Tick(1 / 60.0f);
  EXPECT_EQ(asked, 1);
}

TEST(RendererLifetime, TheInstallHookGoesWithWhicheverEndsFirst) {
  testing::Gl& gl = testing::Gl::Get();
  ASSERT_TRUE(gl.context && gl.renderer) << gl.error;
  gl.context->MakeCurrent();
  {
    // The scene ends first; the renderer must not touch it afterwards.
    auto scene = std::make_unique<Scene>();
    gl.renderer->Install(*scene, [] { return Renderer::Viewport{kWidth, kHeight}; });
    scene.reset();
    // Must cope with a scene that no longer exists.
    gl.renderer->Uninstall();
  }
  {
    // The renderer ends first; the scene's frames go on without it.
    RendererSettings settings;
    settings.assetsRoot = testing::AssetsRoot();
    auto made = Renderer::Create(settings);
    ASSERT_TRUE(made) << made.error();
    // A renderer of its own is built here because the test destroys it, and the shared one must
    // live on for other tests.
    std::unique_ptr<Renderer> second = std::move(made).value();
    Scene scene;
    second->Install(scene, [] { return Renderer::Viewport{kWidth, kHeight}; });
    second.reset();
    // A hook left in the scene would now call into a destroyed renderer.
    scene.Tick(1 / 60.0f);
  }
}

TEST(RendererCreate, AFontThatCannotBeUsedIsOneLineAndTheGameDrawsWithoutText) {
  testing::Gl& gl = testing::Gl::Get();
  ASSERT_TRUE(gl.context) << gl.error;
  gl.context->MakeCurrent();
  RendererSettings settings;
  settings.assetsRoot = "/nonexistent/assets";
  auto made = Renderer::Create(settings);
  // A missing font must not make creation fail; it is reported through the log of the scene the
  // renderer is installed into.
  ASSERT_TRUE(made) << made.error();
  std::unique_ptr<Renderer> renderer = std::move(made).value();
  Scene scene;
  scene.log().SetEchoToStderr(false);
  // Listens before Install, so that a line logged there is caught as well as one logged in a
  // frame.
  LogCapture log(scene.log());
  renderer->Install(scene, [] { return Renderer::Viewport{kWidth, kHeight}; });
  for (int frame = 0; frame < 3; ++frame) {
    scene.Module<Overlay>().DrawText("LEVEL 1", Vec2(10, 400), 40, Color{1, 1, 1, 1});
    scene.Tick(1 / 60.0f);
  }
  // Stops the test if there is no line, because lines()[0] is read next. Three frames with text
  // must still give one error.
  ASSERT_EQ(log.Errors(), 1);
  EXPECT_NE(log.lines()[0].text.find("/nonexistent/assets/Fonts/DejaVuSans-Bold.ttf"),
            std::string::npos)
      << log.lines()[0].text;
  EXPECT_NE(log.lines()[0].text.find("drawing without text"), std::string::npos);
  // Text that cannot be drawn takes no room in a layout.
  EXPECT_EQ(scene.Module<Overlay>().MeasureText("LEVEL 1", 40), Vec2(0));
  renderer->Uninstall();
}

TEST(RendererCreate, AFontBakedAtLoadInsteadOfTheBuiltInAtlasSaysSoInOneLine) {
  testing::Gl& gl = testing::Gl::Get();
  ASSERT_TRUE(gl.context) << gl.error;
  gl.context->MakeCurrent();
  // The interface font with a byte more: not the file the build baked.
  const test_support::ScratchDir dir{"renderer-font"};
  std::filesystem::create_directories(dir / "Fonts");
  {
    std::ifstream in(testing::AssetsRoot() + "/Fonts/DejaVuSans-Bold.ttf", std::ios::binary);
    std::ofstream out(dir / "Fonts" / "DejaVuSans-Bold.ttf", std::ios::binary);
    // The extra zero byte makes the file differ from the original while it still loads as a font.
    out << in.rdbuf() << '\0';
  }
  RendererSettings settings;
  settings.assetsRoot = dir.path().string();
  auto made = Renderer::Create(settings);
  ASSERT_TRUE(made) << made.error();
  std::unique_ptr<Renderer> renderer = std::move(made).value();
  Scene scene;
  scene.log().SetEchoToStderr(false);
  LogCapture log(scene.log());
  renderer->Install(scene, [] { return Renderer::Viewport{kWidth, kHeight}; });
  for (int frame = 0; frame < 3; ++frame) scene.Tick(1 / 60.0f);
  EXPECT_EQ(log.Errors(), 0);
  // This is information, not an error, and appears once although three frames are drawn.
  EXPECT_EQ(log.Infos("the built-in atlas is not used: baked from another font file"), 1);
  EXPECT_GT(scene.Module<Overlay>().MeasureText("LEVEL 1", 40).x, 0) << "the text still draws";
  renderer->Uninstall();
}

TEST(HeadlessContextCreate, RefusesSizesOutsideTheRange) {
  // Zero, negative and too large; the last two have one good side, so one bad side is enough for
  // refusal.
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {9000, 10}}) {
    auto context = HeadlessContext::Create({w, h, 0});
    ASSERT_FALSE(context);
    EXPECT_NE(context.error().find("size"), std::string::npos) << context.error();
  }
}

}  // namespace
}  // namespace engine
