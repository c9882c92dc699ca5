/*
 * Checks how an argument list becomes an options struct or an error text; no game is run here. An
 * empty error marks an accepted line, which is then compared field by field. A refused line is
 * recognised by a fragment of its message, which has to name the option or value at fault. The
 * last two tests hold the parser, the list from CommandLineOptions and the usage text together, so
 * an option added to one of them has to be added to the others.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CommandLine, ReadsEveryOptionInEitherForm) {
  // Mixes both spellings on purpose: --frame-time and --assets join their value with "=", the
  // others take it from the next argument.
  CommandLineResult r = ParseCommandLine(
      {"--headless", "--frames", "5", "--frame-time=0.02", "--settings", "s.json", "--assets=dir",
       "--level", "Level_3F", "--trace", "t.jsonl", "--record", "r.json", "--verbose"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 5);
  EXPECT_FLOAT_EQ(r.options.frameTime, 0.02f);
  EXPECT_EQ(r.options.settingsFile, "s.json");
  EXPECT_EQ(r.options.assetsDir, "dir");
  EXPECT_EQ(r.options.level, "Level_3F");
  EXPECT_EQ(r.options.traceFile, "t.jsonl");
  EXPECT_TRUE(r.options.verbose);
  EXPECT_EQ(r.options.recordFile, "r.json");

  CommandLineResult defaults = ParseCommandLine({"--headless"});
  EXPECT_FLOAT_EQ(defaults.options.frameTime, 1.0f / 60);
  EXPECT_FALSE(defaults.options.settingsFile || defaults.options.level ||
               defaults.options.traceFile);
  EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
  EXPECT_FALSE(defaults.options.verbose) << "only errors are logged by default";
  // framesGiven is a flag of its own, so a frame count from the user can be told from the default
  // one.
  EXPECT_FALSE(defaults.options.framesGiven || defaults.options.screenshotFile ||
               defaults.options.screenshotDir || defaults.options.width);
}

TEST(CommandLine, ReadsThePictureOptions) {
  // --screenshot-every takes two values, the interval and then the folder, while --size packs two
  // numbers into one.
  CommandLineResult r = ParseCommandLine({"--headless", "--screenshot=a.png", "--screenshot-every",
                                          "30", "shots", "--size", "270x480", "--frames", "90"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.screenshotFile, "a.png");
  EXPECT_EQ(r.options.screenshotEvery, 30);
  EXPECT_EQ(r.options.screenshotDir, "shots");
  EXPECT_EQ(r.options.width, 270);
  EXPECT_EQ(r.options.height, 480);
  EXPECT_TRUE(r.options.framesGiven);
}

TEST(CommandLine, RefusesWhatItCannotUseAndSaysWhich) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Numbers must be used up whole and fit their type: "5x" has a tail, 99999999999 is beyond 32
  // bits, and 1e999 is beyond even a double. "540x9000" has the right form and is refused for its
  // size.
  const std::vector<Case> cases = {
      {{"--headles"}, "unknown argument '--headles'"},
      {{"level.json"}, "unknown argument 'level.json'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "five"}, "got 'five'"},
      {{"--frames", "-1"}, "got '-1'"},
      {{"--frames", "5x"}, "got '5x'"},
      {{"--frames", "99999999999"}, "got '99999999999'"},
      {{"--frame-time", "0"}, "--frame-time needs a positive number"},
      {{"--frame-time", "nan"}, "got 'nan'"},
      {{"--frame-time", "1e999"}, "got '1e999'"},
      {{"--frame-time", "1e39"}, "got '1e39'"},  // a double, but no float
      {{"--trace="}, "--trace needs a non-empty value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--frmes=3"}, "unknown argument '--frmes=3'"},
      {{"--frames", "1", "--frames=2"}, "--frames given twice"},
      {{"--screenshot"}, "--screenshot needs a value"},
      {{"--screenshot-every", "0", "dir"}, "got '0'"},
      {{"--screenshot-every", "10"}, "needs a folder"},
      {{"--screenshot-every", "10", ""}, "needs a folder"},
      {{"--size", "540"}, "got '540'"},
      {{"--size", "0x960"}, "got '0x960'"},
      {{"--size", "540x9000"}, "got '540x9000'"},
      {{"--size", "x"}, "got 'x'"},
  };
  for (const Case& c : cases) {
    CommandLineResult r = ParseCommandLine(c.args);
    // Looks for a fragment, so the wording around it may change without breaking the case.
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << r.error;
  }
}

// The help says what the options do, wherever they work.
TEST(CommandLine, TheUsageTextIsTrue) {
  const std::string usage = Usage();
  const size_t touches = usage.find("  --touches FILE");
  ASSERT_NE(touches, std::string::npos);
  // Cuts out the option's own line, up to the line break, because "headless" may well appear
  // elsewhere in the help.
  EXPECT_EQ(usage.substr(touches, usage.find('\n', touches) - touches).find("headless"),
            std::string::npos)
      << "scripted touches play in the window too";
  EXPECT_NE(usage.find("at most 1/3 s"), std::string::npos) << "the frame-time cap";
  EXPECT_NE(usage.find("fresh settings in memory"), std::string::npos);
}

// Each option reaches its own field: a value never falls through to another
// option's (the trace file took every unmatched one once), every option is in
// the usage, and every option the usage names is one the line reads.
TEST(CommandLine, EveryOptionIsReadAsItsOwn) {
  const std::string usage = Usage();
  const std::vector<CommandLineOption> options = CommandLineOptions();
  for (const CommandLineOption& option : options) {
    // The line break and two spaces tie the match to the start of a usage line. The space after an
    // option with a value stops "--screenshot-every" from passing as the line for "--screenshot".
    EXPECT_NE(usage.find("\n  " + option.name + (option.takesValue ? " " : "")), std::string::npos)
        << option.name << " has a usage line";
    if (option.takesValue) {
      // "probe" is no valid value for some options, but the error is not looked at here: what
      // counts is that the word did not land in the trace file.
      CommandLineResult probe = ParseCommandLine({option.name, "probe"});
      if (option.name != "--trace") {
        EXPECT_NE(probe.options.traceFile, "probe") << option.name;
      }
      EXPECT_EQ(ParseCommandLine({option.name}).error, "option " + option.name + " needs a value");
    } else {
      EXPECT_EQ(ParseCommandLine({option.name + "=1"}).error,
                "option " + option.name + " takes no value");
    }
  }
  // Takes "--" and the lowercase letters and hyphens after it as a name, so "--touches FILE"
  // yields "--touches". A bare "--" in the help's prose would count as a name too and fail.
  for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    const size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
    const std::string named = usage.substr(at, end - at);
    EXPECT_TRUE(std::any_of(options.begin(), options.end(),
                            [&](const CommandLineOption& o) { return o.name == named; }))
        << "the usage names " << named;
  }
}

}  // namespace
