// The browser's settings store, over a stand-in for window.localStorage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/settings/settings.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using Values = std::map<std::string, int32_t>;

// What the page's storage holds, shared by every store made on it (as
// reloads of one page share one localStorage).
struct FakeStorage {
  std::map<std::string, std::string> items;
  std::string readFailure;   // "SecurityError: ..." when set
  std::string writeFailure;  // "QuotaExceededError: ..." when set
  int writes = 0;
};

// Lets a store read and write the fake page. The store owns its view, but the page is held by
// reference, so the contents stay when the store goes.
class StorageView final : public BrowserStorage {
 public:
  explicit StorageView(FakeStorage& storage) : s_(storage) {}
  std::optional<std::string> Get(const std::string& key, std::string& error) override {
    if (!s_.readFailure.empty()) {
      // A blocked read and an absent key both return nullopt; what tells them apart is that error
      // is filled in here and left untouched for an absent key.
      error = s_.readFailure;
      return std::nullopt;
    }
    auto it = s_.items.find(key);
    if (it == s_.items.end()) return std::nullopt;
    return it->second;
  }
  bool Set(const std::string& key, const std::string& value, std::string& error) override {
    // A refused write returns before the items are touched, so the old text stays in place, as
    // with a full localStorage.
    if (!s_.writeFailure.empty()) {
      error = s_.writeFailure;
      return false;
    }
    ++s_.writes;
    s_.items[key] = value;
    return true;
  }

 private:
  FakeStorage& s_;
};

struct LocalStorageStoreTest : ::testing::Test {
  LocalStorageStoreTest() { scene.log().SetEchoToStderr(false); }
  // Every call builds new settings and a new store over the same page, which is what a reload
  // amounts to.
  std::unique_ptr<Settings> Open() {
    return std::make_unique<Settings>(scene, std::make_unique<LocalStorageSettingsStore>(
                                                 std::make_unique<StorageView>(page), kKey));
  }
  static constexpr const char* kKey = "lashline.settings";
  Scene scene;
  LogCapture log{scene.log()};
  FakeStorage page;
};

TEST_F(LocalStorageStoreTest, ValuesSurviveAReloadOfThePage) {
  // The temporary settings are gone at the end of this statement, so the value must have reached
  // the page by then.
  Open()->SetInt("level", 3);
  {
    auto settings = Open();
    settings->SetInt("Level_1_Tutorial", 1);
    // Deleting a key that was never set must neither change the saved text nor log an error.
    settings->DeleteKey("missing");
  }
  EXPECT_EQ(Open()->values(), (Values{{"Level_1_Tutorial", 1}, {"level", 3}}));
  EXPECT_EQ(page.items.at(kKey), R"({"Level_1_Tutorial":1,"level":3})");
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(LocalStorageStoreTest, UnusableItemIsKeptAsideAndPlayStartsEmpty) {
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"{\"level\": 3", "is not valid JSON"},
      {"[1, 2]", "is not a JSON object"},
      {R"({"level": 2.5})", "'level' that is not an integer"},
      {R"({"level": 4294967296})", "'level' that is not an integer"},
      {R"({"level": 1e400})", "is not valid JSON"},  // no double holds it
      {R"({"level": "3"})", "'level' that is not an integer"},
      {R"({"level": 1, "deep": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nested"},
      {"{\"k\": 1, \"pad\": 0" + std::string(LocalStorageSettingsStore::kMaxTextBytes, ' ') + "}",
       "larger than"},
  };
  for (const auto& c : cases) {
    // Resets the items, including the copy the previous case set aside, so one case cannot satisfy
    // the checks of the next.
    page = {};
    page.items[kKey] = c.text;
    // A capture made per case counts this case's message alone, while the fixture's own log runs
    // on through all of them.
    LogCapture seen(scene.log());
    auto settings = Open();
    // One bad value discards the whole item. 2.5 has a fraction, and 4294967296 is 2^32, beyond
    // what int32_t holds.
    EXPECT_TRUE(settings->values().empty()) << c.why;
    EXPECT_EQ(seen.Errors(c.why), 1) << c.why;
    // The rejected text is kept unchanged under the key with .corrupt added, before the next save
    // replaces the original.
    EXPECT_EQ(page.items[std::string(kKey) + ".corrupt"], c.text) << c.why;
    settings->SetInt("level", 1);  // play goes on and saves over it
    EXPECT_EQ(page.items[kKey], R"({"level":1})") << c.why;
  }
}

TEST_F(LocalStorageStoreTest, BlockedOrFullStorageIsLoggedAndPlayGoesOn) {
  // Both failures are set before Open because the stored item is read while the settings are being
  // built.
  page.readFailure = "SecurityError: The operation is insecure.";
  page.writeFailure = "QuotaExceededError: the quota has been exceeded";
  auto settings = Open();
  EXPECT_EQ(log.Errors("SecurityError"), 1);
  settings->SetInt("level", 2);
  EXPECT_EQ(log.Errors("QuotaExceededError"), 1);
  EXPECT_EQ(settings->GetInt("level"), 2);  // still there for the rest of the session
  EXPECT_TRUE(page.items.empty());

  page.writeFailure.clear();  // space again: the next change saves everything
  settings->SetInt("Level_1_Tutorial", 1);
  // A save writes the full set of values, so level 2, whose own save was refused, reaches the page
  // along with the new key.
  EXPECT_EQ(page.items.at(kKey), R"({"Level_1_Tutorial":1,"level":2})");
}

TEST_F(LocalStorageStoreTest, NoStorageAtAllKeepsProgressInMemory) {
  auto settings = std::make_unique<Settings>(
      scene, std::make_unique<LocalStorageSettingsStore>(nullptr, "lashline.settings"));
  // back() on an empty list is undefined, so an empty log is turned into an empty string, which
  // fails the match cleanly.
  EXPECT_THAT(log.lines().empty() ? std::string() : log.lines().back().text,
              HasSubstr("no browser storage"));
  settings->SetInt("level", 4);
  EXPECT_EQ(settings->GetInt("level"), 4);
}

}  // namespace
}  // namespace engine
