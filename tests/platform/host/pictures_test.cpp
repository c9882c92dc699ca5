// Headless pictures: rendered offscreen, written where asked, without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "platform/render/render.h"
#include "support/repo_assets.h"
#include "support/scratch_dir.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Assets() {
  return test_support::RepoAssets().string();
}

// Reads a written picture back as four bytes per pixel. When the file cannot be loaded, `rgba`
// stays empty and RedInTheMiddle answers false.
struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  explicit Png(const fs::path& file) {
    int channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
    if (!data) return;
    // Widened to size_t before multiplying, so that a large picture does not overflow int. The
    // pixels are copied because stb's buffer is freed right after.
    rgba.assign(data, data + size_t(width) * height * 4);
    stbi_image_free(data);
  }
  /// Whether the picture's centre is the red box (not the pale sky).
  bool RedInTheMiddle() const {
    if (rgba.empty()) return false;
    // Rows lie one after another, four bytes to a pixel: at 90 by 160 the centre is row 80, column
    // 45, so the index is (80 * 90 + 45) * 4 = 28980.
    const unsigned char* p = &rgba[(size_t(height / 2) * width + width / 2) * 4];
    // Red alone would not do, since a pale sky is bright in red as well; the low green is what
    // tells the box apart.
    return p[0] > 150 && p[1] < 100;
  }
};

/// Slides a red box across the view, one unit per frame, from x = -2.
class Slide : public Component {
 public:
  // A step per frame, not per second, so after n frames the box is at x = n - 2 whatever the frame
  // time.
  void Update() override { transform().Translate({1, 0, 0}); }
};

struct PicturesTest : ::testing::Test {
  PicturesTest() {
    scene.log().SetEchoToStderr(false);
    GameObject& eye = scene.CreateObject("Main Camera");
    eye.SetTag(std::string(Camera::kMainCameraTag));
    eye.transform().SetPosition({0, 0, -6});
    eye.AddComponent<Camera>();
    scene.CreateObject("Sun").AddComponent<DirectionalLight>();
    GameObject& box = scene.CreateObject("Box");
    box.transform().SetPosition({-2, 0, 0});
    box.AddComponent<MeshRenderer>().baseColor = {1, 0, 0, 1};
    box.AddComponent<Slide>();
  }
  HeadlessSettings Settings(int frames) const {
    HeadlessSettings s;
    s.frames = frames;
    s.pictures.width = 90;
    s.pictures.height = 160;
    s.pictures.assetsRoot = Assets();
    return s;
  }
  Scene scene;
  // Declared after `scene` because it is built from the scene's log.
  LogCapture log{scene.log()};
  test_support::ScratchDir dir{"pictures"};
};

TEST_F(PicturesTest, ScreenshotShowsTheStateAfterTheLastFrame) {
  HeadlessSettings s = Settings(2);  // the box has slid from x = -2 to the centre
  s.pictures.screenshotPath = (dir / "shot.png").string();
  auto made = HeadlessHost::Create(s);
  ASSERT_TRUE(made) << made.error();
  auto& host = made.value();
  // On failure the last log line is shown, as Run itself returns only a number.
  ASSERT_EQ(host->Run(scene), 0) << (log.lines().empty() ? "" : log.lines().back().text);
  EXPECT_EQ(host->framesRun(), 2);
  const Png png(dir / "shot.png");
  EXPECT_EQ(png.width, 90);
  EXPECT_EQ(png.height, 160);
  EXPECT_TRUE(png.RedInTheMiddle());
}

TEST_F(PicturesTest, SequenceIsNumberedByFrameAndShowsEachFrame) {
  HeadlessSettings s = Settings(4);
  s.pictures.everyFrames = 2;
  // None of these folders exist yet; the host has to create them for a sequence.
  s.pictures.sequenceDir = (dir / "made/on/demand").string();
  auto made = HeadlessHost::Create(s);
  ASSERT_TRUE(made) << made.error();
  auto& host = made.value();
  ASSERT_EQ(host->Run(scene), 0) << (log.lines().empty() ? "" : log.lines().back().text);
  // Of four frames, every second one is taken: 2 and 4. The files carry the frame's number, not a
  // running count of pictures.
  EXPECT_EQ(host->picturesWritten(), 2);
  const Png second(dir / "made/on/demand/frame_000002.png");
  const Png fourth(dir / "made/on/demand/frame_000004.png");
  EXPECT_FALSE(fs::exists(dir / "made/on/demand/frame_000001.png"));
  EXPECT_TRUE(second.RedInTheMiddle());   // box at x = 0
  EXPECT_FALSE(fourth.RedInTheMiddle());  // box gone to x = 2: sky in the middle
  // A picture that failed to load would also be "not red" in the middle; the width shows that this
  // one was really read.
  EXPECT_EQ(fourth.width, 90);
}

TEST_F(PicturesTest, PictureThatCannotBeWrittenFailsTheRunButNotTheFrames) {
  HeadlessSettings s = Settings(3);
  // The folder for a single screenshot is not created, unlike the one for a sequence, so the write
  // must fail.
  s.pictures.screenshotPath = (dir / "no/such/folder/shot.png").string();
  auto made = HeadlessHost::Create(s);
  ASSERT_TRUE(made) << made.error();
  auto& host = made.value();
  // The failed picture shows in the exit code, while all three frames still run and the log names
  // the path in exactly one error.
  EXPECT_EQ(host->Run(scene), 1);
  EXPECT_EQ(host->framesRun(), 3);
  EXPECT_EQ(log.Errors("no/such/folder/shot.png"), 1);
}

TEST(PictureSettings, BadValuesAreRefusedAtCreation) {
  struct Case {
    const char* what;
    PictureSettings pictures;
    const char* mentions;
  };
  PictureSettings narrow, huge, negative, noFolder;
  narrow.width = 0;
  narrow.screenshotPath = "x.png";
  // No picture is asked for here, yet the size must be refused all the same.
  huge.height = 9000;
  negative.everyFrames = -1;
  // An interval without a sequenceDir leaves the pictures nowhere to go.
  noFolder.everyFrames = 5;
  const Case cases[] = {{"zero width", narrow, "picture size"},
                        {"too tall", huge, "picture size"},
                        {"negative interval", negative, "every K frames"},
                        {"no folder", noFolder, "folder"}};
  for (const Case& c : cases) {
    HeadlessSettings s;
    s.pictures = c.pictures;
    auto host = HeadlessHost::Create(s);
    ASSERT_FALSE(host) << c.what;
    EXPECT_NE(host.error().find(c.mentions), std::string::npos) << c.what << ": " << host.error();
  }
}

}  // namespace
}  // namespace engine
