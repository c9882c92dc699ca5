/*
 * Checks that the static accessor gives the analytics manager just as long as the scene's start-up
 * module lives, and that progress reported on a level reaches both the observers and the log.
 */
#include "platform/publisher/publisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quillfen::SorbSDK {
namespace {

TEST(QuillfenSDK, TheStartUpObjectPublishesTheAnalyticsManagerWhileItLives) {
  EXPECT_EQ(QuillfenSDK::Analytics(), nullptr);
  {
    engine::Scene scene;
    engine::LogCapture log(scene.log());
    auto& startup = scene.Module<QuillfenSDKStartup>();
    ASSERT_EQ(QuillfenSDK::Analytics(), &startup.analytics());

    std::vector<std::string> heard;
    startup.AddObserver([&](ProgressionEvent e, int32_t level) {
      heard.push_back(std::string(ProgressionEventName(e)) + " " + std::to_string(level));
    });
    Analytics::ILevel& three = QuillfenSDK::Analytics()->GetLevel(3);
    // A progression call returns the level it was made on, so calls can be chained.
    EXPECT_EQ(&three.ProgressionStart().ProgressionFailed(), &three);
    EXPECT_EQ(&QuillfenSDK::Analytics()->GetLevel(3), &three);  // one record per level
    QuillfenSDK::Analytics()->GetLevel(4).ProgressionComplete();
    EXPECT_EQ(heard, (std::vector<std::string>{"start 3", "failed 3", "complete 4"}));
    EXPECT_EQ(log.Infos("analytics level 3 start"), 1);
    EXPECT_EQ(log.Infos("analytics level 4 complete"), 1);
  }
  // Leaving the block destroyed the scene and its module, which must leave null behind and not a
  // dangling pointer.
  EXPECT_EQ(QuillfenSDK::Analytics(), nullptr);
}

}  // namespace
}  // namespace Quillfen::SorbSDK
