// Smoke test of the picture: every level, built as the executable builds
// it and filmed through the camera rig, rendered offscreen (EGL, no
// display). A frame must not be blank and the character must be on it; a
// result pop-up must change the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "core/e_global.h"
#include "core/e_levels.h"
#include "core/main_context_view.h"
#include "platform/host/host.h"
#include "platform/publisher/publisher.h"
#include "platform/render/render.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "support/repo_assets.h"
#include "support/scratch_dir.h"

namespace {

constexpr int kWidth = 270, kHeight = 480;  // pixels: a phone's shape, small enough to be quick

std::string Assets() {
  return test_support::RepoAssets().string();
}

struct Gl {
  std::unique_ptr<engine::HeadlessContext> context;
  std::unique_ptr<engine::Renderer> renderer;
  std::string error;
  static Gl& Get() {
    static Gl gl = [] {
      Gl made;
      auto context = engine::HeadlessContext::Create({kWidth, kHeight, 4});
      if (!context) {
        made.error = context.error();
        return made;
      }
      made.context = std::move(context).value();
      engine::RendererSettings settings;
      settings.assetsRoot = Assets();
      auto renderer = engine::Renderer::Create(settings);
      if (renderer) {
        made.renderer = std::move(renderer).value();
      } else {
        made.error = renderer.error();
      }
      return made;
    }();
    return gl;
  }
};

/// The game with level `level` forced, as `lashline --headless --level` runs it.
struct Game {
  explicit Game(ELevels level, std::map<std::string, int32_t> stored = {}) {
    scene.log().SetEchoToStderr(false);
    RegisterGameTypes(scene.Module<engine::TypeRegistry>());
    scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
    scene.SetModule(std::make_unique<engine::Settings>(
        scene, std::make_unique<engine::MemorySettingsStore>(std::move(stored))));
    // The interface is laid out in the picture's size, as lashline does.
    scene.Module<engine::Ui>().SetViewportSize(kWidth, kHeight);
    engine::Resources& resources = scene.Module<engine::Resources>();
    resources.SetRoot(Assets());
    RegisterGameAssetLoaders(resources);
    engine::GameObject* root = nullptr;
    {
      engine::Scene::Construction holdBack(scene);
      root = resources.Instantiate("Scenes/Main", nullptr);
    }
    if (!root) return;
    if (auto* view = root->GetComponent<MainContextView>()) {
      view->debug = true;
      view->level = level;
    }
    scene.Awaken(*root);
  }
  engine::Scene scene;
  engine::LogCapture log{scene.log()};
};

// The very first picture of a headless run (one frame, one --screenshot):
// a long level number is shrunk into its badge as in every later frame.
TEST(FirstPicture, ShrinksTextToFitFromTheFirstFrame) {
  if (!Gl::Get().renderer) GTEST_SKIP() << "no offscreen GL: " << Gl::Get().error;
  Game game(ELevels::Level_1F, {{"level", 122}});
  test_support::ScratchDir dir("first_picture");
  engine::HeadlessSettings settings;
  settings.frames = 1;
  settings.pictures = {(dir.path() / "first.png").string(), 0, "", kWidth, kHeight, Assets()};
  auto made = engine::HeadlessHost::Create(settings);
  ASSERT_TRUE(made) << made.error();
  auto& host = made.value();
  ASSERT_EQ(host->Run(game.scene), 0);
  auto numberSize = [&game]() -> float {
    const engine::Overlay& overlay = game.scene.Module<engine::Overlay>();
    for (const engine::Overlay::Shape& shape : overlay.shapes()) {
      if (shape.kind == engine::Overlay::Shape::Kind::Text && overlay.TextOf(shape) == "123")
        return shape.sizePixels;
    }
    return -1;
  };
  const float first = numberSize();
  ASSERT_GT(first, 0) << "the level number is drawn";
  game.scene.Tick(1.0f / 60);  // a later frame, measured with the font
  EXPECT_FLOAT_EQ(first, numberSize()) << "the first picture's number is not shrunk to fit";
}

struct LevelPicture : ::testing::TestWithParam<const char*> {};

TEST_P(LevelPicture, IsNotBlankAndShowsTheCharacter) {
  Gl& gl = Gl::Get();
  ASSERT_TRUE(gl.renderer) << gl.error;
  const std::string name = GetParam();
  ELevels level = ELevels::None;
  {
    engine::TypeRegistry types;
    RegisterGameTypes(types);
    int32_t value = 0;
    ASSERT_TRUE(types.FindEnum("ELevels")->ValueOf(name, value));
    level = static_cast<ELevels>(value);
  }
  Game game(level);
  for (int i = 0; i < 40; ++i) game.scene.Tick(1.0f / 60);  // the start shot has blended in
  ASSERT_NE(game.scene.Find(name), nullptr) << "the level was not built";
  EXPECT_EQ(game.log.Errors(), 0) << game.log.lines().front().text;

  gl.context->RenderFrame(*gl.renderer, game.scene);
  const engine::Image image = gl.context->ReadPixels();
  // More is drawn than the character: the course is in the picture too.
  engine::GameObject* character = game.scene.Find("Player_stickman");
  ASSERT_NE(character, nullptr);
  int characterMeshes = 0;
  std::vector<engine::Transform*> open{&character->transform()};
  while (!open.empty()) {
    engine::Transform* t = open.back();
    open.pop_back();
    characterMeshes +=
        static_cast<int>(t->gameObject().GetComponents<engine::MeshRenderer>().size());
    for (engine::Transform* child : t->children()) open.push_back(child);
  }
  EXPECT_GT(gl.renderer->stats().meshesDrawn, characterMeshes) << "only the character is drawn";

  // Not blank: the picture holds more than the sky's two colours' worth of change.
  int changes = 0;
  for (int y = 1; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; x += 3) {
      const engine::Rgba8 a = image.At(x, y), b = image.At(x, y - 1);
      changes += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24 ? 1 : 0;
    }
  }
  EXPECT_GT(changes, 100) << "hardly anything but sky";

  // The character: on screen, in front of the camera, and drawn there (its
  // black figure makes dark pixels near where its body is).
  engine::Camera* camera = engine::Camera::main(game.scene);
  ASSERT_NE(camera, nullptr);
  const engine::Vec3 chest = character->transform().position() + engine::Vec3(0, 1.8f, 0);
  const engine::Vec3 at = camera->WorldToScreenPoint(chest, kWidth, kHeight);
  ASSERT_GT(at.z, 0) << "behind the camera";
  ASSERT_TRUE(at.x > 0 && at.x < kWidth && at.y > 0 && at.y < kHeight)
      << "off screen at " << at.x << ", " << at.y;
  int dark = 0;
  for (int dy = -40; dy <= 40; ++dy) {
    for (int dx = -25; dx <= 25; ++dx) {
      const engine::Rgba8 p = image.At(int(at.x) + dx, int(at.y) + dy);
      dark += p.r + p.g + p.b < 150 ? 1 : 0;
    }
  }
  EXPECT_GT(dark, 15) << "no dark figure near the character's place " << at.x << ", " << at.y;
}

// The lose pop-up dims the whole picture behind a bright card: the frame
// under it differs from the one before it nearly everywhere.
TEST(PopUpPicture, AFrameUnderAPopUpDiffersFromOneWithout) {
  Gl& gl = Gl::Get();
  ASSERT_TRUE(gl.renderer) << gl.error;
  Game game(ELevels::Level_1F);
  for (int i = 0; i < 40; ++i) game.scene.Tick(1.0f / 60);
  gl.context->RenderFrame(*gl.renderer, game.scene);
  const engine::Image without = gl.context->ReadPixels();

  engine::ioc::Injected<engine::ioc::Dispatcher> dispatcher = MainContextView::Dispatcher();
  ASSERT_TRUE(dispatcher);
  dispatcher->Dispatch(EGlobal::UILosePopUpShow);
  ASSERT_NE(game.scene.Find("UILosePopUp"), nullptr);
  game.scene.Tick(1.0f / 60);
  gl.context->RenderFrame(*gl.renderer, game.scene);
  const engine::Image under = gl.context->ReadPixels();
  EXPECT_EQ(game.log.Errors(), 0) << game.log.lines().front().text;

  int changed = 0, samples = 0;
  for (int y = 0; y < kHeight; y += 2) {
    for (int x = 0; x < kWidth; x += 2) {
      const engine::Rgba8 a = without.At(x, y), b = under.At(x, y);
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
      ++samples;
    }
  }
  EXPECT_GT(changed, samples * 3 / 4) << "the pop-up changed only " << changed << " of " << samples;
  // The middle of the card is white.
  const engine::Rgba8 card = under.At(kWidth / 2, kHeight / 2);
  EXPECT_GT(card.r + card.g + card.b, 3 * 235) << "no card in the middle";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelPicture,
                         ::testing::Values("Level_1F", "Level_2F", "Level_3F", "Level_4F",
                                           "Level_5F", "Level_1"));

}  // namespace
