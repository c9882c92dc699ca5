/*
 * Runs small scenes through the headless host and checks how many frames pass, how long each is
 * and what the host reports afterwards. A component in the scene notes the length of each frame in
 * a list held by the test, so one comparison covers both count and length. Hosts come from Create,
 * which gives either a host or an error text, so a test checks the result before taking the value.
 * Bad settings must be refused there, before any frame runs.
 */
#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace engine {
namespace {

class FrameCounter : public Component {
 public:
  explicit FrameCounter(std::vector<float>* deltas) : deltas_(deltas) {}
  void Update() override { deltas_->push_back(scene().time().unscaledDeltaTime()); }

 private:
  // Borrowed from the test, which must keep the vector alive for as long as the scene is ticked.
  std::vector<float>* deltas_;
};

TEST(HeadlessHost, RunsTheGivenFramesOfTheGivenLength) {
  Scene scene;
  std::vector<float> deltas;
  scene.CreateObject("counter").AddComponent<FrameCounter>(&deltas);
  HeadlessSettings settings;
  settings.frames = 5;
  settings.frameTime = 0.05f;
  settings.displayRefreshRate = 90;
  auto made = HeadlessHost::Create(settings);
  ASSERT_TRUE(made) << made.error();
  auto& host = made.value();
  // Attach hands the display's refresh rate to the scene's time, which is why it comes before the
  // check for 90.
  host->Attach(scene);
  EXPECT_EQ(scene.time().displayRefreshRate(), 90);
  EXPECT_EQ(host->Run(scene), 0);
  EXPECT_EQ(host->framesRun(), 5);
  EXPECT_EQ(scene.time().frameCount(), 5);
  // Exact equality is meant: the host must pass the given frame length on unchanged. The summed
  // time below, 5 * 0.05 = 0.25, gets a tolerance for rounding.
  EXPECT_EQ(deltas, std::vector<float>(5, 0.05f));
  EXPECT_NEAR(scene.time().time(), 0.25, 1e-6);
}

TEST(HeadlessHost, DefaultsToSixtyFramesASecondAndRefusesBadSettings) {
  HeadlessSettings defaults;
  EXPECT_FLOAT_EQ(defaults.frameTime, 1.0f / 60);
  EXPECT_TRUE(defaults.Check().empty());

  struct Case {
    const char* what;
    HeadlessSettings settings;
    // A word the error must contain, so that a row cannot pass by being refused for some other
    // reason.
    const char* mentions;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"negative frames", {-1, 1.0f / 60, 60, {}}, "frames"},
      {"zero frame time", {10, 0.0f, 60, {}}, "frame time"},
      {"NaN frame time", {10, nan, 60, {}}, "frame time"},
      {"endless frame time", {10, inf, 60, {}}, "frame time"},
      {"no refresh rate", {10, 1.0f / 60, 0, {}}, "refresh rate"},
  };
  for (const Case& c : cases) {
    auto host = HeadlessHost::Create(c.settings);
    ASSERT_FALSE(host) << c.what;
    EXPECT_NE(host.error().find(c.mentions), std::string::npos) << c.what << ": " << host.error();
  }
  HeadlessSettings none;
  // Zero frames is valid, unlike -1: Run succeeds and leaves the scene unticked.
  none.frames = 0;
  Scene scene;
  EXPECT_EQ(HeadlessHost::Create(none).value()->Run(scene), 0);
  EXPECT_EQ(scene.time().frameCount(), 0);
}

// What the application asks a host, without knowing which one runs: the
// headless host's frames are over when Run returns, it names the size of its
// pictures only when it takes some, and a run until something is done (the
// bot's stages) is over, its end told, before RunUntil returns.
TEST(HeadlessHost, AnswersWhatTheApplicationAsks) {
  HeadlessSettings plain;
  auto made = HeadlessHost::Create(plain);
  ASSERT_TRUE(made) << made.error();
  auto& host = made.value();
  const Host& asked = *host;
  EXPECT_FALSE(asked.framesRunAfterRun());
  EXPECT_EQ(asked.pictureSize(), std::nullopt);

  HeadlessSettings pictures;
  pictures.pictures.screenshotPath = "last.png";
  pictures.pictures.width = 270;
  pictures.pictures.height = 480;
  auto takingMade = HeadlessHost::Create(pictures);
  ASSERT_TRUE(takingMade) << takingMade.error();
  auto& taking = takingMade.value();
  EXPECT_EQ(static_cast<const Host&>(*taking).pictureSize(), (std::pair{270, 480}));

  Scene scene;
  std::vector<float> deltas;
  scene.CreateObject("counter").AddComponent<FrameCounter>(&deltas);
  std::optional<double> seconds;
  Host& running = *host;
  // Asked before every frame: done at once runs none.
  EXPECT_TRUE(running.RunUntil(
      scene, 0.02f, [] { return true; }, [&](double s) { seconds = s; }));
  ASSERT_TRUE(seconds.has_value());
  EXPECT_EQ(scene.time().frameCount(), 0);
  // Cleared so that the second run cannot pass on the value told by the first.
  seconds.reset();
  // The condition is false at frame counts 0 to 6 and true at 7, so exactly seven frames run.
  // Their length is the 0.02 given here, not the frameTime of the settings.
  const bool over = running.RunUntil(
      scene, 0.02f, [&] { return scene.time().frameCount() == 7; },
      [&](double s) {
        EXPECT_EQ(scene.time().frameCount(), 7);  // told once the last frame has run
        seconds = s;
      });
  EXPECT_TRUE(over);
  ASSERT_TRUE(seconds.has_value());
  EXPECT_GE(*seconds, 0.0);
  EXPECT_EQ(deltas, std::vector<float>(7, 0.02f));
}

}  // namespace
}  // namespace engine
