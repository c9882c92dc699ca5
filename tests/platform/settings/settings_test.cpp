/*
 * Tests integer settings kept in memory by Settings, loaded from a store on construction and saved
 * after each change. The fixture tests use real files in a scratch folder and check them from
 * outside, through a second store on the same path or by reading the bytes. The plain tests after
 * them use a memory store, which shows what was saved at the moment an observer is told, and also
 * cover the default path. A recurring rule is that a file which cannot be used is not destroyed,
 * while the game plays on from memory. Errors are counted exactly, so a repeated log line fails a
 * test just as a missing one does.
 */
#include "platform/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Values = std::map<std::string, int32_t>;

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() {
    // With the parents missing, a test that opens and sets a value also proves that loading from a
    // missing path is no error and that the folders get created before the write.
    file = temp / "data" / "lashline" / "settings.json";  // folders not there yet
  }

  // Each call builds a new Settings over a new store, so only the file carries values from one
  // call to the next. All of them log to the fixture's scene, and so to `log`.
  std::unique_ptr<Settings> Open() {
    return std::make_unique<Settings>(scene, std::make_unique<FileSettingsStore>(file));
  }
  // What a fresh run would find in the file.
  Values Stored() {
    // A scene of its own keeps errors from this extra load out of `log`, whose counts the tests
    // compare exactly.
    Scene other;
    LogCapture quiet(other.log());
    return FileSettingsStore(file).Load(other.log());
  }
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file when Write returns. Writing a std::string also keeps embedded NUL bytes.
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected text
  // fails instead of throwing.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Finds the moved copies by the fixed prefix "settings.json.corrupt-", so it suits only tests
  // that keep the fixture's file name. The folder must exist, or the iterator throws.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> out;
    for (auto& entry : fs::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("settings.json.corrupt-"))
        out.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the callers a stable one.
    std::sort(out.begin(), out.end());
    return out;
  }

  // The order of these members matters: the constructor builds `file` from `temp`, and `log` is
  // attached to the log of `scene`, so it must be created after the scene and destroyed before it.
  const test_support::ScratchDir temp{"settings"};
  fs::path file;
  Scene scene;
  LogCapture log{scene.log()};
};

TEST_F(SettingsFileTest, ValuesRoundTripThroughTheFile) {
  {
    // The inner scope destroys this Settings before the second one opens, so what the second one
    // holds can only have come from the file.
    auto settings = Open();
    EXPECT_FALSE(settings->HasKey("level"));
    EXPECT_EQ(settings->GetInt("level", 7), 7);
    settings->SetInt("level", 3);
    settings->SetInt("Level_1_Tutorial", 1);
    settings->SetInt("lowest", INT32_MIN);
    settings->SetInt("highest", INT32_MAX);
    settings->SetInt("gone", 5);
    settings->DeleteKey("gone");
  }
  auto settings = Open();
  EXPECT_EQ(
      settings->values(),
      (Values{
          {"Level_1_Tutorial", 1}, {"highest", INT32_MAX}, {"level", 3}, {"lowest", INT32_MIN}}));
  EXPECT_EQ(log.Errors(), 0);
  // One flat JSON object of key -> integer.
  EXPECT_EQ(
      nlohmann::json::parse(Read(file)),
      nlohmann::json(
          {{"Level_1_Tutorial", 1}, {"highest", INT32_MAX}, {"level", 3}, {"lowest", INT32_MIN}}));
}

// One Settings stays open throughout, so each Stored() sees what is on disk before a destructor or
// an explicit Save() could have helped.
TEST_F(SettingsFileTest, EveryChangeIsWrittenAtOnce) {
  auto settings = Open();
  settings->SetInt("level", 1);
  EXPECT_EQ(Stored(), (Values{{"level", 1}}));
  settings->SetInt("level", 2);
  settings->SetInt("Level_2_Tutorial", 1);
  EXPECT_EQ(Stored(), (Values{{"Level_2_Tutorial", 1}, {"level", 2}}));
  settings->DeleteKey("level");
  EXPECT_EQ(Stored(), (Values{{"Level_2_Tutorial", 1}}));
  settings->DeleteAll();
  EXPECT_EQ(Stored(), Values{});
  // A missing file would load as empty too, so this tells a rewritten empty file from a deleted
  // one.
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SettingsFileTest, ACorruptFileIsMovedAsideAndTheGameStartsEmpty) {
  struct Case {
    const char* what;
    // A std::string and not a char pointer, because the binary case has a NUL in the middle and is
    // built with its length, 6.
    std::string text;
    const char* reason;
  };
  // 2147483648 and -2147483649 are one step outside int32, and 18446744073709551615 needs an
  // unsigned 64-bit integer. The too large case is valid JSON padded with spaces, so only its size
  // can reject it. In the 1e400 case the number starts at column 11, after the ten characters up
  // to and including the space. The 500,000 deep case is 1,000,011 bytes, while [[1]] is shallow
  // enough to be reported by type instead of depth. In the boolean case one bad value discards the
  // good key as well.
  const Case cases[] = {
      {"bad JSON", "{\"level\": 3", "is not valid JSON"},
      {"empty", "", "is not valid JSON"},
      {"binary", std::string("\x89PNG\0\x01", 6), "is not valid JSON"},
      {"not an object", "[1, 2]", "is not a JSON object"},
      {"fraction", R"({"level": 1.5})", "at /level that is not a 32-bit integer (1.5)"},
      {"string", R"({"level": "3"})", "at /level that is not a 32-bit integer"},
      {"boolean", R"({"ok": 1, "level": true})", "at /level that is not a 32-bit integer (true)"},
      {"null", R"({"level": null})", "at /level that is not a 32-bit integer (null)"},
      {"above int32", R"({"level": 2147483648})", "at /level that is not a 32-bit integer"},
      {"below int32", R"({"level": -2147483649})", "at /level that is not a 32-bit integer"},
      {"far above", R"({"level": 18446744073709551615})", "at /level that is not a 32-bit integer"},
      {"too large", "{\"level\": 1" + std::string(FileSettingsStore::kMaxFileBytes, ' ') + "}",
       "larger than 1 MiB"},
      {"beyond a double", R"({"level": 1e400})",
       "line 1, column 11: number too large for a double"},
      {"long integer beyond a double", "{\"level\": 1" + std::string(400, '0') + "}",
       "number too large for a double"},
      // Under the size cap, deep enough to overflow any recursive reader.
      {"nested 500,000 deep",
       "{\"level\": " + std::string(500'000, '[') + std::string(500'000, ']') + "}",
       "nested deeper than 8 levels"},
      {"a nested value", R"({"level": [[1]]})",
       "at /level that is not a 32-bit integer (an array)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the copy moved aside by the previous case, so that exactly one is expected below.
    fs::remove_all(file.parent_path());
    Write(file, c.text);
    log.Clear();
    auto settings = Open();
    EXPECT_TRUE(settings->values().empty());
    // ASSERT, because the next line indexes the first log line and there might be none.
    ASSERT_EQ(log.Errors(), 1);
    const std::string& line = log.lines()[0].text;
    EXPECT_THAT(line, HasSubstr(file.string()));
    EXPECT_THAT(line, HasSubstr(c.reason));
    EXPECT_THAT(line, HasSubstr("starting from empty settings"));
    // Kept, byte for byte, under a name the line gives.
    auto aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_THAT(line, HasSubstr(aside[0].string()));
    EXPECT_THAT(aside[0].filename().string(),
                ::testing::MatchesRegex(R"(settings\.json\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    EXPECT_EQ(Read(aside[0]), c.text);
    // The game goes on and writes a sound file.
    settings->SetInt("level", 1);
    // Moving the bad file away freed its path, so saving works again and the error count stays at
    // one.
    EXPECT_EQ(Stored(), (Values{{"level", 1}}));
    EXPECT_EQ(log.Errors(), 1);
  }
}

// Runs `body` as an unprivileged user when the tests run as root (for whom
// permissions do not apply); true when it passed.
bool AsOrdinaryUser(const fs::path& folder, const std::function<void()>& body) {
  // HasFailure covers the whole current test, so a failure in an earlier case makes this return
  // false too. A forked child inherits that state in the same way.
  if (geteuid() != 0) {
    body();
    return !::testing::Test::HasFailure();
  }
  fs::permissions(folder, fs::perms::all, fs::perm_options::add);
  // A file can be opened only if each folder on its path can be searched. The walk therefore opens
  // the folder and its parents to other users, stopping at the system's temporary folder or at the
  // root.
  for (fs::path p = folder; p.has_relative_path(); p = p.parent_path()) {
    if (p == fs::temp_directory_path()) break;
    fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  }
  // Giving up root cannot be undone within a process, so it happens in a child. Changes the body
  // makes to captured variables stay in that child; only the exit status comes back.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. If either call
    // fails the child exits with 3 and the body does not run as root.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    body();
    // Leaves at once, so the child does not return into the test runner and go on with the
    // remaining tests.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An ordinary blocking open of a FIFO for reading waits for a writer, and there is none here. A
// store that opened first and checked the type later would hang in the second case.
TEST_F(SettingsFileTest, WhatIsNotAnOrdinaryFileIsLeftAloneAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    c.make(file);
    // symlink_status does not follow links, so this is the type of the path itself, compared again
    // after the save to show that it was not replaced.
    const fs::file_type type = fs::symlink_status(file).type();
    log.Clear();
    auto settings = Open();
    EXPECT_TRUE(settings->values().empty());
    EXPECT_EQ(log.Errors("is not an ordinary file; it is left as it is"), 1);
    settings->SetInt("level", 2);
    EXPECT_EQ(settings->GetInt("level"), 2);  // played from memory
    // Still one: the line logged at load also covers the save that was held back.
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(fs::symlink_status(file).type(), type);
    EXPECT_TRUE(Aside().empty());
    // One entry means that neither a temporary file nor a moved copy was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
  }
  // A device: loading and saving never touch it.
  file = "/dev/null";
  log.Clear();
  auto settings = Open();
  settings->SetInt("level", 2);
  EXPECT_EQ(log.Errors("is not an ordinary file"), 1);
  // A save that renames a new file over its target could, when run as root, replace the device
  // node with an ordinary file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SettingsFileTest, AnUnreadableOrReadOnlyFileIsLeftAlone) {
  struct Case {
    const char* what;
    fs::perms mode;
    const char* reason;
    Values played;  // what the game plays with
  };
  // The unreadable case still grants writing, so the permission bits do not stop a save over
  // contents that could not be loaded.
  const Case cases[] = {
      {"unreadable", fs::perms::owner_write, "cannot be read (Permission denied)", {}},
      {"read-only",
       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
       "is read-only",
       {{"level", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    Write(file, R"({"level": 4})");
    fs::permissions(file, c.mode);
    // Owner bits apply only to the owner. When running as root, the file is given to the same id
    // that AsOrdinaryUser switches to, and the two must stay equal.
    if (geteuid() == 0) ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    // The body may run in a child process, so the scene, the log and the checks on them all live
    // inside it.
    EXPECT_TRUE(AsOrdinaryUser(temp.path(), [&] {
      Scene own;
      LogCapture lines(own.log());
      Settings settings(own, std::make_unique<FileSettingsStore>(file));
      EXPECT_EQ(settings.values(), c.played);
      EXPECT_EQ(lines.Errors(c.reason), 1);
      settings.SetInt("level", 5);
      EXPECT_EQ(settings.GetInt("level"), 5);
      EXPECT_EQ(lines.Errors(), 1);
    }));
    // Gives the owner read access back, without which the unreadable case could not be compared
    // below.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Read(file), R"({"level": 4})");
    EXPECT_TRUE(Aside().empty());
  }
}

TEST_F(SettingsFileTest, ALinkIsWrittenThroughToItsTarget) {
  const fs::path target = temp / "synced" / "real-settings.json";
  Write(target, R"({"level": 2})");
  fs::create_directories(file.parent_path());
  fs::create_symlink(target, file);
  auto settings = Open();
  EXPECT_EQ(settings->GetInt("level"), 2);
  settings->SetInt("level", 3);
  // Renaming a new file onto the link itself would turn it into an ordinary file and leave the
  // target with the old value 2.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  EXPECT_EQ(nlohmann::json::parse(Read(target)), nlohmann::json({{"level", 3}}));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SettingsFileTest, WhatTheGameWritesItReadsBack) {
  // Accepted at load, just under the cap; written back it must still fit.
  std::string text = "{";
  // The entries after the first take 13 bytes, such as ,"k0000001":1, so a file close to 1 MiB
  // holds about 80,000 keys. Stopping 100 bytes short leaves room for the last entry, the closing
  // brace and the "level" key added later. A writer that put even one extra space per key would
  // pass the cap, and the next load would reject the file as too large.
  for (int i = 0; text.size() < FileSettingsStore::kMaxFileBytes - 100; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s\"k%07d\":1", i ? "," : "", i);
    text += key;
  }
  text += "}";
  Write(file, text);
  const size_t keys = Stored().size();
  ASSERT_GT(keys, 50'000u);
  Open()->SetInt("level", 1);
  EXPECT_EQ(Stored().size(), keys + 1);
  EXPECT_TRUE(Aside().empty());
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SettingsFileTest, TwoGamesOnOneFileNeverLeaveAPartialFile) {
  // The file exists before the writers start, so the reader below has a complete file to find from
  // its first load.
  Open()->SetInt("level", 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    pid_t child = fork();
    if (child == 0) {
      Scene own;
      LogCapture lines(own.log());
      Settings settings(own, std::make_unique<FileSettingsStore>(file));
      for (int i = 0; i < 300; ++i) settings.SetInt("writer" + std::to_string(w), i);
      _exit(lines.Errors() == 0 ? 0 : 1);
    }
    writers.push_back(child);
  }
  // A load that met a half-written file would log an error, and those are summed in `bad`. The
  // test asks only that the file is whole, not whose values it ends with.
  int reads = 0, bad = 0;
  for (bool running = true; running; ++reads) {
    Scene other;
    LogCapture lines(other.log());
    FileSettingsStore(file).Load(other.log());
    bad += lines.Errors();
    running = false;
    for (pid_t w : writers) running = running || waitpid(w, nullptr, WNOHANG) == 0;
  }
  for (pid_t w : writers) {
    int status = 0;
    waitpid(w, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_TRUE(Aside().empty());
  for (auto& entry : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path(), file) << "left behind";
}

// The time in the name counts whole seconds and both loads usually fall within the same one, so
// the time alone cannot keep the two names apart.
TEST_F(SettingsFileTest, RepeatedCorruptionNeverOverwritesAnEarlierCopy) {
  Write(file, "first");
  Open();
  Write(file, "second");
  Open();
  auto aside = Aside();
  ASSERT_EQ(aside.size(), 2u);
  // Compared as a set, because the sorted names need not follow the order in which the copies were
  // made.
  std::set<std::string> kept{Read(aside[0]), Read(aside[1])};
  EXPECT_EQ(kept, (std::set<std::string>{"first", "second"}));
}

TEST_F(SettingsFileTest, ALeftoverTemporaryFileFromACrashDoesNoHarm) {
  Open()->SetInt("level", 4);
  // A crash after the temporary was half written, before the rename.
  Write(file.string() + ".tmp", "{\"level\": 9");
  // Had the leftover been used, the level would read as 9 or the broken text would log an error.
  auto settings = Open();
  EXPECT_EQ(settings->GetInt("level"), 4);
  EXPECT_EQ(log.Errors(), 0);
  settings->SetInt("level", 5);
  EXPECT_EQ(Stored(), (Values{{"level", 5}}));
  EXPECT_EQ(Read(file.string() + ".tmp"), "{\"level\": 9");  // another writer's, not ours
}

TEST_F(SettingsFileTest, AFailedSaveLogsAndKeepsTheValuesInMemory) {
  Write(temp / "blocker", "a file where a folder should be");
  // The parent of this path is an ordinary file, so no folder can be made there and saving fails
  // even for root.
  file = temp / "blocker" / "settings.json";
  auto settings = Open();
  settings->SetInt("level", 3);
  EXPECT_EQ(log.Errors("settings not saved to " + file.string()), 1);
  EXPECT_EQ(settings->GetInt("level"), 3);
  // An explicit Save tries again and logs again, unlike the path that was not an ordinary file,
  // where one line covered everything.
  settings->Save();
  EXPECT_EQ(log.Errors("settings not saved"), 2);
  EXPECT_TRUE(settings->HasKey("level"));
}

// The name has 235 + 5 = 240 characters. ".corrupt-" adds 9 and the time 16, which makes 265,
// above the usual limit of 255.
TEST_F(SettingsFileTest, ACorruptFileThatCannotBeMovedIsNeverSavedOver) {
  // Long enough that adding ".corrupt-<time>" passes the file-name limit, so
  // the rename fails while the file itself is fine.
  file = temp / (std::string(235, 's') + ".json");
  Write(file, "{ damaged");
  auto settings = Open();
  EXPECT_EQ(log.Errors("could not be moved aside"), 1);
  settings->SetInt("level", 1);
  // Saving here would destroy the only copy of the damaged text, so it is refused and the new
  // value lives in memory only.
  EXPECT_EQ(log.Errors("settings not saved"), 1);
  EXPECT_EQ(settings->GetInt("level"), 1);
  EXPECT_EQ(Read(file), "{ damaged");
}

TEST(Settings, ObserversHearEveryWriteAndDeleteAfterItIsSaved) {
  Scene scene;
  LogCapture log(scene.log());
  auto owned = std::make_unique<MemorySettingsStore>(Values{{"level", 2}, {"Level_1_Tutorial", 1}});
  // Taken before ownership moves into Settings. Only the pointer moves, so the reference holds for
  // as long as the Settings does.
  MemorySettingsStore& store = *owned;
  Settings& settings = scene.SetModule(std::make_unique<Settings>(scene, std::move(owned)));
  EXPECT_EQ(&scene.Module<Settings>(), &settings);
  EXPECT_EQ(settings.GetInt("level"), 2);

  std::vector<std::string> heard;
  int late = 0;
  settings.AddObserver([&](const std::string& key, std::optional<int32_t> value) {
    // Compares what the observer is told with what the store holds at that moment: the same value
    // after a write, no entry after a delete. A notice sent before the save would be marked as
    // unsaved.
    bool saved = value ? store.stored().count(key) && store.stored().at(key) == *value
                       : !store.stored().count(key);
    heard.push_back(key + "=" + (value ? std::to_string(*value) : "null") +
                    (saved ? "" : " (unsaved)"));
  });
  // Removes itself and adds another observer while a notice is being delivered, so the observer
  // list changes during its own walk. `once` is captured by reference because it gets its value
  // only after AddObserver returns, which is before any change is made.
  int once = settings.AddObserver([&](const std::string&, std::optional<int32_t>) {
    settings.RemoveObserver(once);
    settings.AddObserver([&](const std::string&, std::optional<int32_t>) { ++late; });
  });

  settings.SetInt("level", 3);
  settings.SetInt("level", 3);  // a write, though the value is the same
  // Nothing is removed, so nobody is told.
  settings.DeleteKey("missing");
  settings.DeleteKey("level");
  settings.SetInt("a", 1);
  // Announced key by key in byte order, which puts the capital L before a.
  settings.DeleteAll();
  EXPECT_THAT(heard, ::testing::ElementsAre("level=3", "level=3", "level=null", "a=1",
                                            "Level_1_Tutorial=null", "a=null"));
  EXPECT_EQ(late, 5);  // added during the first change: hears the five after it
  EXPECT_EQ(log.Errors(), 0);
}

TEST(Settings, AFailingStoreKeepsTheValuesAndABadKeyIsRefused) {
  Scene scene;
  LogCapture log(scene.log());
  auto owned = std::make_unique<MemorySettingsStore>();
  MemorySettingsStore& store = *owned;
  Settings settings(scene, std::move(owned));

  store.SetFailSaves(true);
  settings.SetInt("level", 1);
  EXPECT_EQ(log.Errors("settings not saved"), 1);
  EXPECT_EQ(settings.GetInt("level"), 1);
  store.SetFailSaves(false);
  // The value did not change, so this shows that a plain Save writes what an earlier failure left
  // in memory.
  settings.Save();
  EXPECT_EQ(store.stored(), (Values{{"level", 1}}));

  settings.SetInt("bad\xff", 2);  // could never be written to a JSON file
  EXPECT_EQ(log.Errors("not valid UTF-8"), 1);
  EXPECT_FALSE(settings.HasKey("bad\xff"));
  // Had the bad key stayed in memory, every later save to a JSON file would have met it again.
  settings.SetInt("level", 2);
  EXPECT_EQ(store.stored(), (Values{{"level", 2}}));
}

TEST(Settings, DefaultPathFollowsTheXdgRules) {
  // The environment is shared by the whole test process, so both values are put back at the end.
  // They are copied because a later setenv can invalidate the pointer from getenv.
  std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  // The order of choice is an absolute XDG_DATA_HOME, then .local/share under HOME, then a path
  // relative to the working directory.
  const Case cases[] = {
      {"/data", "/home/p", "/data/lashline/settings.json"},
      {"relative", "/home/p",
       "/home/p/.local/share/lashline/settings.json"},  // ignored, as XDG says
      {"", "/home/p", "/home/p/.local/share/lashline/settings.json"},
      {nullptr, "/home/p", "/home/p/.local/share/lashline/settings.json"},
      {nullptr, nullptr, "lashline/settings.json"},
  };
  for (const Case& c : cases) {
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(DefaultSettingsPath("lashline"), fs::path(c.expected));
  }
  savedXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace engine
