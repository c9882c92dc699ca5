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
// reloads and tabs of one page share one localStorage).
struct FakeStorage {
  std::map<std::string, std::string> items;
  std::string readFailure;   // "SecurityError: ..." when set
  std::string writeFailure;  // "QuotaExceededError: ..." when set
  size_t quota = 0;          // characters of names and texts together; 0: no limit
  int writes = 0;

  // Names count as well as texts, so a short value under a long key still uses up quota.
  size_t Used() const {
    size_t used = 0;
    for (const auto& [key, value] : items) used += key.size() + value.size();
    return used;
  }
};

// Each store gets its own view, but the views refer to one FakeStorage. The storage must outlive
// them, and a new store sees what earlier ones wrote.
class StorageView final : public BrowserStorage {
 public:
  explicit StorageView(FakeStorage& storage) : s_(storage) {}
  // An empty result has two meanings: a failed read sets error, while an item that is not there
  // leaves error untouched.
  std::optional<std::string> Get(const std::string& key, std::string& error) override {
    if (!s_.readFailure.empty()) {
      error = s_.readFailure;
      return std::nullopt;
    }
    auto it = s_.items.find(key);
    if (it == s_.items.end()) return std::nullopt;
    return it->second;
  }
  bool Set(const std::string& key, const std::string& value, std::string& error) override {
    if (!s_.writeFailure.empty()) {
      error = s_.writeFailure;
      return false;
    }
    // An item that is replaced gives back its own size first. With a quota of 10, rewriting "k"
    // from 4 to 8 characters counts 5 - 5 + 1 + 8 = 9 and fits.
    const size_t before = s_.items.contains(key) ? key.size() + s_.items[key].size() : 0;
    if (s_.quota && s_.Used() - before + key.size() + value.size() > s_.quota) {
      error = "QuotaExceededError: the quota has been exceeded";
      return false;
    }
    ++s_.writes;
    s_.items[key] = value;
    return true;
  }
  // Writes through Set, so a copy meets the same write failure and quota as a save.
  bool Copy(const std::string& from, const std::string& to, std::string& error) override {
    auto it = s_.items.find(from);
    if (it == s_.items.end()) {
      error = "the item is gone";
      return false;
    }
    // The text is copied out of the map first, so Set holds no reference into the map it changes.
    return Set(to, std::string(it->second), error);
  }
  void Remove(const std::string& key) override { s_.items.erase(key); }
  std::vector<std::string> KeysStartingWith(const std::string& prefix) override {
    std::vector<std::string> out;
    for (const auto& [key, value] : s_.items)
      if (key.starts_with(prefix)) out.push_back(key);
    return out;
  }

 private:
  FakeStorage& s_;
};

struct LocalStorageStoreTest : ::testing::Test {
  LocalStorageStoreTest() { scene.log().SetEchoToStderr(false); }
  // Loads from the shared page, as a reload would. Several may be open at once and then act as
  // tabs.
  std::unique_ptr<Settings> Open() {
    return std::make_unique<Settings>(scene, std::make_unique<LocalStorageSettingsStore>(
                                                 std::make_unique<StorageView>(page), kKey));
  }
  // The texts of the damaged copies.
  std::vector<std::string> Copies() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : page.items)
      if (key.starts_with(std::string(kKey) + ".corrupt-")) out.push_back(value);
    return out;
  }
  Values Stored() {
    // Loads with another scene's log, so errors met here stay out of the counts taken on log.
    Scene other;
    other.log().SetEchoToStderr(false);
    return LocalStorageSettingsStore(std::make_unique<StorageView>(page), kKey).Load(other.log());
  }
  static constexpr const char* kKey = "lashline.settings";
  Scene scene;
  // Captures the scene's log, so it is declared after scene and destroyed before it.
  LogCapture log{scene.log()};
  FakeStorage page;
};

TEST_F(LocalStorageStoreTest, ValuesSurviveAReloadOfThePage) {
  // This Settings ends with the statement, so the value has to be in the page by then.
  Open()->SetInt("level", 3);
  {
    auto settings = Open();
    settings->SetInt("Level_1_Tutorial", 1);
    settings->DeleteKey("missing");
  }
  EXPECT_EQ(Open()->values(), (Values{{"Level_1_Tutorial", 1}, {"level", 3}}));
  // The exact text matters: no spaces, and keys in byte order, which puts the capital L first.
  EXPECT_EQ(page.items.at(kKey), R"({"Level_1_Tutorial":1,"level":3})");
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(LocalStorageStoreTest, AnItemThatIsNotSettingsIsCopiedAsideAndPlayStartsEmpty) {
  // Each text makes the whole item unusable, unlike a bad value, which resets its own key. The
  // length 17 keeps the bytes from the NUL on, where a plain literal would end; the last text
  // passes the size limit through spaces alone.
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"{\"level\": 3", "is not valid JSON"},
      {"[1, 2]", "is not a JSON object"},
      {R"({"level": 1e400})", "number too large for a double"},
      // Read as the desktop reads it: the NUL is damage, not the end of the text.
      {std::string("{\"level\":3}\n\0{{{{", 17), "line 2, column 1: a NUL byte"},
      {"{\"k\": 1, \"pad\": 0" + std::string(LocalStorageSettingsStore::kMaxTextBytes, ' ') + "}",
       "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A new page for each case, so Copies() holds this case's item and no earlier one.
    page = {};
    page.items[kKey] = c.text;
    LogCapture seen(scene.log());
    auto settings = Open();
    EXPECT_TRUE(settings->values().empty());
    EXPECT_EQ(seen.Errors(c.why), 1);
    EXPECT_THAT(Copies(), ::testing::ElementsAre(c.text));
    EXPECT_FALSE(page.items.contains(kKey)) << "moved, not copied";
    settings->SetInt("level", 1);  // play goes on and saves
    EXPECT_EQ(page.items[kKey], R"({"level":1})");
    // The save adds no second copy, since the damaged item had already left its key at load.
    EXPECT_EQ(Copies().size(), 1u);
  }
}

TEST_F(LocalStorageStoreTest, ABadValueResetsThatKeyAloneAndTheItemIsCopiedBeforeItIsReplaced) {
  // 2147483648 is one above INT32_MAX, so level is reset while the two keys after it load.
  const std::string text = R"({"level": 2147483648, "sound": 0, "Level_1_Tutorial": 1})";
  page.items[kKey] = text;
  auto settings = Open();
  EXPECT_EQ(settings->values(), (Values{{"Level_1_Tutorial", 1}, {"sound", 0}}));
  EXPECT_EQ(log.Errors("the value of \"level\" is not a 32-bit integer (2147483648)"), 1);
  // Loading leaves the item in place; the copy is made when a save is about to replace it.
  EXPECT_TRUE(Copies().empty());
  settings->SetInt("level", 0);
  EXPECT_THAT(Copies(), ::testing::ElementsAre(text));
  EXPECT_EQ(page.items[kKey], R"({"Level_1_Tutorial":1,"level":0,"sound":0})");
  settings->SetInt("level", 1);
  // The item is sound after the first save, so the second replaces it without a copy.
  EXPECT_EQ(Copies().size(), 1u);
  EXPECT_EQ(log.Errors(), 1);
}

TEST_F(LocalStorageStoreTest, AnItemThatCannotBeKeptAsideIsNeverWrittenOver) {
  // Three million characters: no room left for a copy of them.
  const std::string huge = "{\"level\": 5, \"pad\": \"" + std::string(3'000'000, 'x') + "\"}";
  // The item takes about 3 million characters; a copy would bring the total to about 6 million,
  // and Set refuses it.
  page.quota = 5'000'000;
  page.items[kKey] = huge;
  auto settings = Open();
  EXPECT_EQ(log.Errors("could not be kept aside (QuotaExceededError"), 1);
  EXPECT_EQ(log.Errors("settings will not be saved over it"), 1);
  settings->SetInt("level", 1);
  EXPECT_EQ(settings->GetInt("level"), 1);  // played from memory
  EXPECT_EQ(log.Errors("the damaged item there could not be kept aside"), 1);
  EXPECT_EQ(page.items[kKey], huge);
  EXPECT_TRUE(Copies().empty());

  page.quota = 0;  // room again: the next save keeps the item, then writes
  // This save tries the copy again, now with room, and then writes what memory holds, including
  // the level whose own save failed.
  settings->SetInt("sound", 0);
  EXPECT_THAT(Copies(), ::testing::ElementsAre(huge));
  EXPECT_EQ(page.items[kKey], R"({"level":1,"sound":0})");
}

TEST_F(LocalStorageStoreTest, DamagedItemsAreKeptApartAndOnlyTheNewestFew) {
  // Two more than are kept, so the two oldest copies have to go.
  const size_t damaged = LocalStorageSettingsStore::kMaxDamagedCopies + 2;
  // Named like a copy, but not one the game made: never removed.
  page.items[std::string(kKey) + ".corrupt-notes"] = "{ mine";
  std::vector<std::string> texts;
  for (size_t i = 0; i < damaged; ++i) {
    texts.push_back("{ damaged " + std::to_string(i));
    page.items[kKey] = texts.back();
    Open();
  }
  // Made within a second or two: told apart by the number after the time.
  const std::vector<std::string> newest(texts.end() - LocalStorageSettingsStore::kMaxDamagedCopies,
                                        texts.end());
  std::vector<std::string> kept = Copies();
  // Copies() also picks up the item named like a copy, which must not count among the kept ones.
  std::erase(kept, "{ mine");
  // Sorting by text gives the order of making as long as the numbers have equally many digits.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, newest);
  EXPECT_EQ(log.Errors("kept as 'lashline.settings.corrupt-"), static_cast<int>(damaged));
  EXPECT_EQ(page.items[std::string(kKey) + ".corrupt-notes"], "{ mine");
}

TEST_F(LocalStorageStoreTest, TwoTabsNeverSetProgressBack) {
  auto a = Open();
  a->SetInt("level", 0, SettingsMerge::Highest);
  auto b = Open();
  for (int won = 1; won <= 10; ++won) b->SetInt("level", won, SettingsMerge::Highest);
  b->SetInt("Level_2_Tutorial", 1, SettingsMerge::Highest);
  // This tab loaded level 0 and has not seen the other's writes. Its 1 is merged with the stored
  // 10 under Highest, so 10 stays; sound is simply written.
  a->SetInt("level", 1, SettingsMerge::Highest);
  a->SetInt("sound", 0);
  EXPECT_EQ(Stored(), (Values{{"Level_2_Tutorial", 1}, {"level", 10}, {"sound", 0}}));
  // A save also brings the stored values into memory, so this tab now holds the other's level and
  // tutorial key.
  EXPECT_EQ(a->values(), Stored());
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(LocalStorageStoreTest, BlockedOrFullStorageIsLoggedAndPlayGoesOn) {
  page.readFailure = "SecurityError: The operation is insecure.";
  auto settings = Open();
  EXPECT_EQ(log.Errors("SecurityError"), 1);
  settings->SetInt("level", 2);  // what is stored cannot be read, so nothing is written over it
  EXPECT_EQ(log.Errors("SecurityError"), 2);
  EXPECT_EQ(settings->GetInt("level"), 2);  // still there for the rest of the session
  EXPECT_TRUE(page.items.empty());

  page.readFailure.clear();
  page.writeFailure = "QuotaExceededError: the quota has been exceeded";
  // Reading works again, so the save gets as far as the write, and that is what fails.
  settings->SetInt("sound", 1);
  EXPECT_EQ(log.Errors("QuotaExceededError"), 1);
  EXPECT_TRUE(page.items.empty());

  page.writeFailure.clear();  // space again: the next change saves everything
  // The level and sound whose saves failed are still pending and go out with this change.
  settings->SetInt("Level_1_Tutorial", 1);
  EXPECT_EQ(page.items.at(kKey), R"({"Level_1_Tutorial":1,"level":2,"sound":1})");
}

TEST_F(LocalStorageStoreTest, NoStorageAtAllKeepsProgressInMemory) {
  // A null storage means the page has none: the store logs that, and Settings works from memory.
  auto settings = std::make_unique<Settings>(
      scene, std::make_unique<LocalStorageSettingsStore>(nullptr, "lashline.settings"));
  // Guards back() against an empty log, so a line that was not written fails the check instead of
  // reading past the end.
  EXPECT_THAT(log.lines().empty() ? std::string() : log.lines().back().text,
              HasSubstr("no browser storage"));
  settings->SetInt("level", 4);
  EXPECT_EQ(settings->GetInt("level"), 4);
}

}  // namespace
}  // namespace engine
