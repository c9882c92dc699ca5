/*
 * Exercises Settings over a file store and an in-memory store: how values load, merge and save,
 * and what becomes of files that are damaged, unreadable, linked or shared. The file tests prepare
 * a path in a scratch folder, build a Settings that loads it at once, change values, and then look
 * at the file, the copies set aside and the number of logged errors. A second load through a new
 * store shows what a later run would get. Some tests fork, either to drop root rights or to let
 * two processes save to one file, and the children report back through their exit status.
 */
#include "platform/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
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
    file = temp / "data" / "lashline" / "settings.json";  // folders not there yet
  }

  std::unique_ptr<Settings> Open() {
    return std::make_unique<Settings>(scene, std::make_unique<FileSettingsStore>(file));
  }
  // What a fresh run would find in the file.
  Values Stored() {
    Scene other;
    // Errors from this extra load go to another scene's log, so they stay out of the counts taken
    // on log.
    LogCapture quiet(other.log());
    return FileSettingsStore(file).Load(other.log());
  }
  // Writing and reading are both binary, so texts compare byte for byte, NULs included.
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with a known text
  // fails.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The folder must exist, or the iterator throws. The result is sorted because directory order is
  // unspecified.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> out;
    for (auto& entry : fs::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("settings.json.corrupt-"))
        out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  const test_support::ScratchDir temp{"settings"};
  // The helpers use the path as it stands when they are called, so a test may point it elsewhere
  // before opening.
  fs::path file;
  Scene scene;
  // Captures the scene's log, so it comes after scene and is destroyed first.
  LogCapture log{scene.log()};
};

TEST_F(SettingsFileTest, ValuesRoundTripThroughTheFile) {
  {
    auto settings = Open();
    EXPECT_FALSE(settings->HasKey("level"));
    EXPECT_EQ(settings->GetInt("level", 7), 7);
    settings->SetInt("level", 3);
    settings->SetInt("Level_1_Tutorial", 1);
    // The two ends of the 32-bit range must survive the trip through text unchanged.
    settings->SetInt("lowest", INT32_MIN);
    settings->SetInt("highest", INT32_MAX);
    settings->SetInt("gone", 5);
    settings->DeleteKey("gone");
  }
  // The first Settings ended with its block, so these values come from the file alone.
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

TEST_F(SettingsFileTest, EveryChangeIsWrittenAtOnce) {
  auto settings = Open();
  settings->SetInt("level", 1);
  // Read while settings is still alive, which shows that a change does not wait for the
  // destructor.
  EXPECT_EQ(Stored(), (Values{{"level", 1}}));
  settings->SetInt("level", 2);
  settings->SetInt("Level_2_Tutorial", 1);
  EXPECT_EQ(Stored(), (Values{{"Level_2_Tutorial", 1}, {"level", 2}}));
  settings->DeleteKey("level");
  EXPECT_EQ(Stored(), (Values{{"Level_2_Tutorial", 1}}));
  settings->DeleteAll();
  EXPECT_EQ(Stored(), Values{});
  // DeleteAll leaves a file with no keys in it and does not remove the file.
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SettingsFileTest, ACorruptFileIsMovedAsideAndTheGameStartsEmpty) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // Each text makes the whole file unusable. Explicit lengths, 6 and 17, keep the bytes from the
  // NUL on, where a plain literal would end. 1e400 and a 1 with 400 zeros both pass the largest
  // double, about 1.8e308, and so spoil the file, while 2147483648 in the next test resets one
  // key.
  const Case cases[] = {
      {"bad JSON", "{\"level\": 3", "is not valid JSON"},
      {"empty", "", "is not valid JSON"},
      {"binary", std::string("\x89PNG\0\x01", 6), "is not valid JSON"},
      {"not an object", "[1, 2]", "is not a JSON object"},
      {"a number", "3", "is not a JSON object"},
      // The parser would stop reading at the NUL; the browser reads the same.
      {"a NUL byte after the object", std::string("{\"level\":3}\n\0{{{{", 17),
       "is not valid JSON (line 2, column 1: a NUL byte"},
      {"too large", "{\"level\": 1" + std::string(FileSettingsStore::kMaxFileBytes, ' ') + "}",
       "larger than 1 MiB"},
      {"beyond a double", R"({"level": 1e400})",
       "line 1, column 11: number too large for a double"},
      {"long integer beyond a double", "{\"level\": 1" + std::string(400, '0') + "}",
       "number too large for a double"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty folder for each case, so Aside() finds this case's copy alone.
    fs::remove_all(file.parent_path());
    Write(file, c.text);
    log.Clear();
    auto settings = Open();
    EXPECT_TRUE(settings->values().empty());
    // An assertion rather than an expectation, because the next line takes the first log line and
    // needs one to exist.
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
    EXPECT_EQ(Stored(), (Values{{"level", 1}}));
    // Still the one error from loading: the save found nothing more to report.
    EXPECT_EQ(log.Errors(), 1);
  }
}

TEST_F(SettingsFileTest, ABadValueResetsThatKeyAloneAndTheFileIsCopiedAsideBeforeItIsReplaced) {
  struct Case {
    const char* what;
    std::string value;
    const char* shown;  // what the line says the key held
  };
  // Each value is pasted into the file as it stands. The log repeats a number, string, boolean or
  // null as written, but names arrays and objects by kind, so the deeply nested one does not fill
  // the line.
  const Case cases[] = {
      {"above int32", "2147483648", "(2147483648)"},
      {"below int32", "-2147483649", "(-2147483649)"},
      {"far above", "18446744073709551615", "(18446744073709551615)"},
      {"a whole number written as a fraction", "3.0", "(3.0)"},
      {"a fraction", "1.5", "(1.5)"},
      {"a string", R"("3")", R"(("3"))"},
      {"a boolean", "true", "(true)"},
      {"null", "null", "(null)"},
      {"an array", "[[1]]", "(an array)"},
      {"an object", R"({"n": 1})", "(an object)"},
      // Under the size cap, deep enough to overflow any recursive reader.
      {"nested 500,000 deep", std::string(500'000, '[') + std::string(500'000, ']'), "(an array)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    // The bad key comes first, so loading has to carry on past it. "level2" starts with the same
    // letters and must not be reset along with "level".
    const std::string text =
        "{\"level\": " + c.value + ", \"sound\": 0, \"Level_1_Tutorial\": 1, \"level2\": 2}";
    Write(file, text);
    log.Clear();
    auto settings = Open();
    EXPECT_EQ(settings->values(), (Values{{"Level_1_Tutorial", 1}, {"level2", 2}, {"sound", 0}}));
    ASSERT_EQ(log.Errors(), 1);
    EXPECT_THAT(log.lines()[0].text, HasSubstr(file.string()));
    EXPECT_THAT(
        log.lines()[0].text,
        HasSubstr(std::string("the value of \"level\" is not a 32-bit integer ") + c.shown));
    EXPECT_THAT(log.lines()[0].text, HasSubstr("that key is reset and the others are kept"));
    EXPECT_TRUE(Aside().empty()) << "nothing moved before a save";
    EXPECT_EQ(Read(file), text);

    settings->SetInt("level", 1);  // the first save writes over the file: a copy first
    // The copy holds the old text byte for byte, so the value that was reset is not lost when the
    // file is replaced.
    auto aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Read(aside[0]), text);
    // The save writes the three values that loaded well along with the new level.
    EXPECT_EQ(Stored(),
              (Values{{"Level_1_Tutorial", 1}, {"level", 1}, {"level2", 2}, {"sound", 0}}));
    settings->SetInt("level", 2);  // the file is sound now: no more copies
    EXPECT_EQ(Aside().size(), 1u);
    EXPECT_EQ(log.Errors(), 1);
  }
  // Of two equal keys the last counts, good or bad.
  Write(file, R"({"level": "x", "level": 4, "sound": 1, "sound": 1.5})");
  // For level the last value is good and gives 4. For sound the last is bad, so the key is reset
  // and its earlier 1 is not used.
  EXPECT_EQ(Stored(), (Values{{"level", 4}}));

  // Many bad keys: the first few are named, the rest counted.
  std::string many = "{\"level\": 2";
  // Makes 25 bad keys, bad100 to bad124. The closing line counts 15 more, so ten are named one by
  // one, and the total is those ten plus that line.
  for (int i = 0; i < 25; ++i) many += ", \"bad" + std::to_string(100 + i) + "\": true";
  Write(file, many + "}");
  log.Clear();
  EXPECT_EQ(Open()->values(), (Values{{"level", 2}}));
  EXPECT_EQ(log.Errors("is not a 32-bit integer"), static_cast<int>(kResetLinesShown));
  EXPECT_EQ(log.Errors("15 more keys are reset"), 1);
  EXPECT_EQ(log.Errors(), static_cast<int>(kResetLinesShown) + 1);
}

TEST(SettingsText, AValueIsKeptOrResetAndAnythingElseIsNotSettings) {
  Result<SettingsText> read = ReadSettingsText(
      R"({"a": -2147483648, "b": 2147483647, "l\u0065vel": 3, "c": [1, {"d": 2}]})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->values, (Values{{"a", INT32_MIN}, {"b", INT32_MAX}, {"level", 3}}));
  EXPECT_THAT(read->reset,
              ::testing::ElementsAre(R"(the value of "c" is not a 32-bit integer (an array))"));

  // Columns count from 1. In "{} {}" the second object opens at column 4; in the NUL case eight
  // characters come before it, so it is at column 9; and 1e400 begins at column 7.
  const std::pair<std::string, const char*> refused[] = {
      {"", "is not valid JSON"},
      {"{} {}", "is not valid JSON (line 1, column 4"},
      {std::string("{\"a\": 1}\0", 9), "is not valid JSON (line 1, column 9: a NUL byte"},
      {"{\"a\": 1e400}", "is not valid JSON (line 1, column 7: number too large for a double)"},
      {"[{\"a\": 1}]", "is not a JSON object"},
      {"\"text\"", "is not a JSON object"},
  };
  for (const auto& [text, reason] : refused) {
    const Result<SettingsText> refusedText = ReadSettingsText(text);
    ASSERT_FALSE(refusedText) << text;
    EXPECT_THAT(refusedText.error(), ::testing::StartsWith(reason)) << text;
  }
}

// Runs `body` as an unprivileged user when the tests run as root (for whom
// permissions do not apply); true when it passed.
bool AsOrdinaryUser(const fs::path& folder, const std::function<void()>& body) {
  // An ordinary user needs no fork: the body runs in this process and its failures reach the test
  // directly. HasFailure covers the test so far, so an earlier failure gives false too.
  if (geteuid() != 0) {
    body();
    return !::testing::Test::HasFailure();
  }
  fs::permissions(folder, fs::perms::all, fs::perm_options::add);
  // The child needs to pass through the folders above as well as use the folder itself. The walk
  // stops at the system's temporary folder, whose permissions are left alone.
  for (fs::path p = folder; p.has_relative_path(); p = p.parent_path()) {
    if (p == fs::temp_directory_path()) break;
    fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  }
  pid_t child = fork();
  if (child == 0) {
    // The group goes first, because after setuid has given up root, setgid would be refused.
    // Status 3 keeps a failed switch apart from a failed check.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    body();
    // Failures recorded in the child stay in its own memory, so the exit status carries the
    // result. _exit skips the fixture's teardown, which belongs to the parent.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed by a signal counts as failed, as does one with a status other than 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsFileTest, WhatIsNotAnOrdinaryFileIsLeftAloneAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  // A plain open of a FIFO for reading waits until a writer comes, so the type has to be known
  // before the path is opened that way, or loading would hang here.
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    c.make(file);
    // symlink_status looks at the entry itself and does not follow links; the same call after the
    // save shows whether the entry was replaced.
    const fs::file_type type = fs::symlink_status(file).type();
    log.Clear();
    auto settings = Open();
    EXPECT_TRUE(settings->values().empty());
    EXPECT_EQ(log.Errors("is not an ordinary file; it is left as it is"), 1);
    settings->SetInt("level", 2);
    EXPECT_EQ(settings->GetInt("level"), 2);  // played from memory
    // Still 1: the save is skipped without a second line.
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(fs::symlink_status(file).type(), type);
    EXPECT_TRUE(Aside().empty());
    // One entry in the folder means that neither a temporary file nor a copy was made beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
  }
  // A device: loading and saving never touch it.
  file = "/dev/null";
  log.Clear();
  auto settings = Open();
  settings->SetInt("level", 2);
  EXPECT_EQ(log.Errors("is not an ordinary file"), 1);
  // Under root, a save that renamed a new file into place would have turned the device into an
  // ordinary file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SettingsFileTest, AnUnreadableOrReadOnlyFileIsLeftAlone) {
  struct Case {
    const char* what;
    fs::perms mode;
    const char* reason;
    Values played;  // what the game plays with
  };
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
    if (geteuid() == 0) {
      // Gives the file to the same id that AsOrdinaryUser switches to, so the owner bits decide
      // what the body may do.
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    // The body may run in a forked child, so it builds its own scene, log and settings and checks
    // them there; the parent sees only whether it passed.
    EXPECT_TRUE(AsOrdinaryUser(temp.path(), [&] {
      Scene own;
      LogCapture lines(own.log());
      Settings settings(own, std::make_unique<FileSettingsStore>(file));
      EXPECT_EQ(settings.values(), c.played);
      // Both cases are reported at load, the read-only one too although its value is used. The
      // total is still 1 after SetInt, so the refused save adds no line.
      EXPECT_EQ(lines.Errors(c.reason), 1);
      settings.SetInt("level", 5);
      EXPECT_EQ(settings.GetInt("level"), 5);
      EXPECT_EQ(lines.Errors(), 1);
    }));
    // The write-only case must be made readable before its text can be compared.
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
  // Renaming a new file over this path would replace the link and leave the target at its old
  // value, so a save has to go to the target.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  EXPECT_EQ(nlohmann::json::parse(Read(target)), nlohmann::json({{"level", 3}}));
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SettingsFileTest, ADanglingLinkIsWrittenThroughAndNeverReplaced) {
  fs::create_directories(file.parent_path());
  fs::create_directories(temp / "synced");
  const fs::path target = temp / "synced" / "real-settings.json";  // not there yet
  // A relative link is resolved from its own folder, data/lashline, so two steps up lead to the
  // scratch folder.
  fs::create_symlink("../../synced/real-settings.json", file);     // relative, as ln -s makes
  auto settings = Open();
  EXPECT_TRUE(settings->values().empty());
  // The target does not exist yet; the save creates it where the link points and leaves the link
  // in place.
  settings->SetInt("level", 1);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  EXPECT_EQ(nlohmann::json::parse(Read(target)), nlohmann::json({{"level", 1}}));
  EXPECT_EQ(log.Errors(), 0);

  // A link into a folder that is not there: no folder is made through it.
  fs::remove(file);
  fs::create_symlink(temp / "gone" / "settings.json", file);
  settings->SetInt("level", 2);
  EXPECT_EQ(log.Errors("settings not saved"), 1);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  EXPECT_FALSE(fs::exists(temp / "gone"));
}

TEST_F(SettingsFileTest, WhatIsPutAtThePathDuringPlayIsMetAsAtLoad) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> put;
    const char* reason;  // empty: written through to a link's target
  };
  const fs::path other = temp / "other.json";
  // Each entry is put in place of a sound file after it was loaded. The loop is a link that names
  // itself, so following it never reaches a file.
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "is not an ordinary file"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is not an ordinary file"},
      {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "is not an ordinary file"},
      {"a link to a loop of links", [](const fs::path& p) { fs::create_symlink(p, p); },
       "is a link that cannot be followed"},
      {"a link to another file",
       [&](const fs::path& p) {
         Write(other, R"({"sound": 0})");
         fs::create_symlink(other, p);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file.parent_path());
    fs::remove(other);
    Write(file, R"({"level": 3})");
    // The sound file is loaded first, so that it is a save, not the load, that meets what is put
    // there next.
    auto settings = Open();
    fs::remove(file);
    c.put(file);
    const fs::file_type type = fs::symlink_status(file).type();
    log.Clear();
    settings->SetInt("level", 4);
    settings->SetInt("level", 5);
    EXPECT_EQ(settings->GetInt("level"), 5);
    EXPECT_EQ(fs::symlink_status(file).type(), type) << "replaced";
    // An empty reason marks the link to a real file. There the saves merge into what the target
    // holds: its sound stays and the new level is added.
    if (*c.reason) {
      EXPECT_EQ(log.Errors(c.reason), 1);  // said once; later saves write nothing
      EXPECT_EQ(log.Errors(), 1);
    } else {
      EXPECT_EQ(log.Errors(), 0);
      EXPECT_EQ(nlohmann::json::parse(Read(other)), nlohmann::json({{"level", 5}, {"sound", 0}}));
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

TEST_F(SettingsFileTest, ATemporaryFileAKilledSaveLeftIsRemovedAtStartAndNothingElse) {
  // Makes the folder and a sound file with level 4, which must come through the cleanup unchanged.
  Open()->SetInt("level", 4);
  const fs::path folder = file.parent_path();
  const std::string name = file.filename().string();
  // Creates an entry beside the settings file and, when old is set, moves its modification time
  // back an hour. UTIME_OMIT leaves the access time alone, and AT_SYMLINK_NOFOLLOW ages the link
  // itself rather than the settings file it points to.
  auto make = [&](const std::string& entry, bool old, const std::string& kind = "file") {
    fs::path p = folder / entry;
    if (kind == "file") Write(p, "{\"level\": 9");
    if (kind == "folder") fs::create_directory(p);
    if (kind == "link") fs::create_symlink(file, p);
    if (old) {
      const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    return p;
  };
  // These two are removed: ordinary files, an hour old, named after the settings file with ".tmp-"
  // and exactly six letters or digits.
  const fs::path stale = make(name + ".tmp-AbC123", true);
  const fs::path stale2 = make(name + ".tmp-zz99ZZ", true);
  // Each of these misses that pattern in one way: too young, five or seven characters, an
  // underscore, no suffix, another file's name, a link, a folder.
  const std::vector<fs::path> kept = {
      make(name + ".tmp-XyZ789", false),  // may be a live save's
      make(name + ".tmp-AbC12", true),
      make(name + ".tmp-AbC1234", true),
      make(name + ".tmp-AbC_23", true),
      make(name + ".tmp", true),
      make("other.json.tmp-AbC123", true),
      make(name + ".tmp-LnK123", true, "link"),
      make(name + ".tmp-DiR123", true, "folder"),
  };
  auto settings = Open();
  EXPECT_EQ(settings->GetInt("level"), 4);
  EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(stale2)));
  // symlink_status checks the entry itself, so the link counts as kept only if the link is still
  // there.
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
  EXPECT_EQ(log.Errors(), 0);
  EXPECT_EQ(Read(file), "{\"level\":4}\n");
}

TEST_F(SettingsFileTest, WhatTheGameWritesItReadsBack) {
  // Accepted at load, just under the cap; written back it must still fit.
  std::string text = "{";
  // An entry such as ,"k0000001":1 takes 13 characters, so a text just under 1 MiB holds about
  // 80,000 keys. Stopping 100 bytes short leaves room for the key added below.
  for (int i = 0; text.size() < FileSettingsStore::kMaxFileBytes - 100; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s\"k%07d\":1", i ? "," : "", i);
    text += key;
  }
  text += "}";
  Write(file, text);
  const size_t keys = Stored().size();
  // A file refused at load would give no keys at all, and the comparison after the save would then
  // prove little.
  ASSERT_GT(keys, 50'000u);
  // Loads the whole file and writes it back with one more key. The addition ,"level":1 and the
  // final newline take 11 characters, within the 100 left free.
  Open()->SetInt("level", 1);
  EXPECT_EQ(Stored().size(), keys + 1);
  EXPECT_TRUE(Aside().empty());
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(SettingsFileTest, TwoGamesOnOneFileNeverLeaveAPartialFile) {
  // The file exists before the writers start, so the first read already has something to find.
  Open()->SetInt("level", 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    pid_t child = fork();
    if (child == 0) {
      // The child builds its own scene and store after the fork, so the two writers meet in the
      // file and nowhere else.
      Scene own;
      LogCapture lines(own.log());
      Settings settings(own, std::make_unique<FileSettingsStore>(file));
      // Each writer has its own key and ends at 299, so a save that dropped the other's change at
      // the end would show in the final values.
      for (int i = 0; i < 300; ++i) settings.SetInt("writer" + std::to_string(w), i);
      _exit(lines.Errors() == 0 ? 0 : 1);
    }
    writers.push_back(child);
  }
  int reads = 0, bad = 0;
  for (bool running = true; running; ++reads) {
    Scene other;
    LogCapture lines(other.log());
    // Loads again and again while the writers save. A half-written file would not parse and would
    // log an error, which adds to bad.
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
  // Saves take turns and merge: neither game's last write is lost.
  EXPECT_EQ(Stored(), (Values{{"level", 0}, {"writer0", 299}, {"writer1", 299}}));
  EXPECT_TRUE(Aside().empty());
  // The settings file must be the only entry: no temporary files of either writer remain.
  for (auto& entry : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path(), file) << "left behind";
}

TEST_F(SettingsFileTest, TwoGamesOnOneFileNeverSetProgressBack) {
  // A starts on a fresh file and stays on its first stage; B plays ten.
  auto a = Open();
  // Stores level 0 before the other game opens the file. This game does not load again, so its
  // view is old by the time it writes 1.
  a->SetInt("level", 0, SettingsMerge::Highest);
  auto b = Open();
  for (int won = 1; won <= 10; ++won) b->SetInt("level", won, SettingsMerge::Highest);
  b->SetInt("Level_1_Tutorial", 1, SettingsMerge::Highest);
  b->SetInt("Level_2_Tutorial", 1, SettingsMerge::Highest);
  b->SetInt("sound", 1);
  // Then A wins its first stage: the count B reached stays, and so do B's tutorials.
  a->SetInt("level", 1, SettingsMerge::Highest);
  const Values afterA{
      {"Level_1_Tutorial", 1}, {"Level_2_Tutorial", 1}, {"level", 10}, {"sound", 1}};
  EXPECT_EQ(Stored(), afterA);
  EXPECT_EQ(a->values(), afterA) << "A plays on from what is stored";
  // Other keys take the newer write, whichever game made it.
  a->SetInt("sound", 0);
  // This game still remembers sound as 1. Saving extra sends that one change and not its whole
  // memory, or the 0 just written would be undone.
  b->SetInt("extra", 5);
  EXPECT_EQ(Stored(), (Values{{"Level_1_Tutorial", 1},
                              {"Level_2_Tutorial", 1},
                              {"extra", 5},
                              {"level", 10},
                              {"sound", 0}}));
  // A delete is a write too.
  b->DeleteKey("Level_2_Tutorial");
  // The other game still had the tutorial key in memory from its earlier save, but did not change
  // it, so the key stays deleted. The level 11 is above the stored 10 and is written.
  a->SetInt("level", 11, SettingsMerge::Highest);
  EXPECT_EQ(Stored(), (Values{{"Level_1_Tutorial", 1}, {"extra", 5}, {"level", 11}, {"sound", 0}}));
  EXPECT_EQ(log.Errors(), 0);
}

TEST(Settings, MergeKeepsWhatIsStoredUnderTheChanges) {
  const Values stored{{"count", 10}, {"flag", 1}, {"other", 7}, {"sound", 1}};
  // A change holds a value and a merge rule, and an empty value means delete. A key without a
  // change, such as "other", keeps what is stored.
  const SettingsChanges changes{
      {"count", {3, SettingsMerge::Highest}},    // lower than stored: stays 10
      {"sound", {0, SettingsMerge::Newer}},      // replaced
      {"flag", {std::nullopt}},                  // deleted
      {"fresh", {2, SettingsMerge::Highest}},    // new
      {"higher", {-5, SettingsMerge::Highest}},  // new, whatever its value
  };
  EXPECT_EQ(MergeSettings(stored, changes),
            (Values{{"count", 10}, {"fresh", 2}, {"higher", -5}, {"other", 7}, {"sound", 0}}));
  // Highest also replaces a stored value when the new one is higher: 4 over -1.
  EXPECT_EQ(MergeSettings({{"count", -1}}, {{"count", {4, SettingsMerge::Highest}}}),
            (Values{{"count", 4}}));
}

TEST_F(SettingsFileTest, RepeatedCorruptionNeverOverwritesAnEarlierCopy) {
  Write(file, "first");
  // The Settings is dropped at once; loading alone is enough to move the damaged file aside.
  Open();
  Write(file, "second");
  Open();
  auto aside = Aside();
  // Both copies are made in quick succession, so their names may carry the same time and must
  // still differ.
  ASSERT_EQ(aside.size(), 2u);
  // Compared as a set, since the check does not depend on which copy sorts first.
  std::set<std::string> kept{Read(aside[0]), Read(aside[1])};
  EXPECT_EQ(kept, (std::set<std::string>{"first", "second"}));
}

TEST_F(SettingsFileTest, ALeftoverTemporaryFileFromACrashDoesNoHarm) {
  Open()->SetInt("level", 4);
  // A crash after the temporary was half written, before the rename.
  Write(file.string() + ".tmp", "{\"level\": 9");
  auto settings = Open();
  EXPECT_EQ(settings->GetInt("level"), 4);
  EXPECT_EQ(log.Errors(), 0);
  settings->SetInt("level", 5);
  EXPECT_EQ(Stored(), (Values{{"level", 5}}));
  EXPECT_EQ(Read(file.string() + ".tmp"), "{\"level\": 9");  // another writer's, not ours
}

TEST_F(SettingsFileTest, AFailedSaveLogsAndKeepsTheValuesInMemory) {
  // A plain file where a folder is needed makes the save fail for root as well, which removing
  // permissions would not.
  Write(temp / "blocker", "a file where a folder should be");
  file = temp / "blocker" / "settings.json";
  auto settings = Open();
  settings->SetInt("level", 3);
  EXPECT_EQ(log.Errors("settings not saved to " + file.string()), 1);
  EXPECT_EQ(settings->GetInt("level"), 3);
  // Save tries the unsaved value again and logs again, so the count reaches 2.
  settings->Save();
  EXPECT_EQ(log.Errors("settings not saved"), 2);
  EXPECT_TRUE(settings->HasKey("level"));
}

TEST_F(SettingsFileTest, ACorruptFileThatCannotBeMovedIsNeverSavedOver) {
  // Long enough that adding ".corrupt-<time>" passes the file-name limit, so
  // the rename fails while the file itself is fine.
  file = temp / (std::string(235, 's') + ".json");
  Write(file, "{ damaged");
  auto settings = Open();
  EXPECT_EQ(log.Errors("could not be moved aside"), 1);
  settings->SetInt("level", 1);
  EXPECT_EQ(log.Errors("settings not saved"), 1);
  EXPECT_EQ(settings->GetInt("level"), 1);
  EXPECT_EQ(Read(file), "{ damaged");
}

TEST(Settings, ObserversHearEveryWriteAndDeleteAfterItIsSaved) {
  Scene scene;
  LogCapture log(scene.log());
  auto owned = std::make_unique<MemorySettingsStore>(Values{{"level", 2}, {"Level_1_Tutorial", 1}});
  // Moving the unique_ptr does not move the store, so this reference stays good while the scene
  // holds the Settings.
  MemorySettingsStore& store = *owned;
  Settings& settings = scene.SetModule(std::make_unique<Settings>(scene, std::move(owned)));
  EXPECT_EQ(&scene.Module<Settings>(), &settings);
  EXPECT_EQ(settings.GetInt("level"), 2);

  std::vector<std::string> heard;
  int late = 0;
  settings.AddObserver([&](const std::string& key, std::optional<int32_t> value) {
    // Looks into the store during the call: a written value must already be there and a deleted
    // key already gone. Otherwise the entry gets " (unsaved)" and the list below does not match.
    bool saved = value ? store.stored().count(key) && store.stored().at(key) == *value
                       : !store.stored().count(key);
    heard.push_back(key + "=" + (value ? std::to_string(*value) : "null") +
                    (saved ? "" : " (unsaved)"));
  });
  // Removes itself and adds another observer while a change is being announced, so the announcing
  // must cope with a list that changes. The lambda takes once by reference because its value is
  // set only after AddObserver returns.
  int once = settings.AddObserver([&](const std::string&, std::optional<int32_t>) {
    settings.RemoveObserver(once);
    settings.AddObserver([&](const std::string&, std::optional<int32_t>) { ++late; });
  });

  settings.SetInt("level", 3);
  settings.SetInt("level", 3);  // a write, though the value is the same
  // Deleting a key that is not there announces nothing, so it has no entry in the expected list.
  settings.DeleteKey("missing");
  settings.DeleteKey("level");
  settings.SetInt("a", 1);
  // Announces each deleted key by itself, in key order, which puts the capital L before "a".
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
  // The value of the failed save was kept, so a plain Save writes it once the store works again.
  settings.Save();
  EXPECT_EQ(store.stored(), (Values{{"level", 1}}));

  // The byte 0xFF cannot occur in UTF-8. The key is refused before it reaches memory, so it cannot
  // spoil the save of level that follows.
  settings.SetInt("bad\xff", 2);  // could never be written to a JSON file
  EXPECT_EQ(log.Errors("not valid UTF-8"), 1);
  EXPECT_FALSE(settings.HasKey("bad\xff"));
  settings.SetInt("level", 2);
  EXPECT_EQ(store.stored(), (Values{{"level", 2}}));
}

TEST(Settings, DefaultPathFollowsTheXdgRules) {
  // Copied into strings, because setenv may change or free what getenv returned. An empty string
  // stands for unset when the values are put back.
  std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  // An empty or relative XDG_DATA_HOME falls back to the folder under HOME; with neither variable
  // set, the path is relative to the working directory.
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
  // The environment belongs to the whole process, so it is put back for the tests that run after
  // this one.
  savedXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace engine
