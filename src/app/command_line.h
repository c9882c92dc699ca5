// The command line of lashline:
//   lashline [--headless] [--frames N] [--frame-time S] [--settings FILE]
//            [--assets DIR] [--level NAME] [--trace FILE]
//            [--touches FILE | --bot [--levels N [--bench]]] [--record FILE] [--check-view]
//            [--screenshot FILE] [--screenshot-every K DIR] [--size WxH]
//            [--verbose] [--mute] [--analytics URL]
// One table in command_line.cpp holds every option: its usage line, whether
// it takes a value and how the value is read and checked.
// Options take their value as the next argument or after "=" (the second
// value of --screenshot-every is always the next argument). Anything
// unknown, a missing or malformed value, or an option given twice is an
// error naming the argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  bool help = false;
  bool headless = false;
  int frames = 60;              // frames to run headless
  float frameTime = 1.0f / 60;  // real seconds per headless frame
  std::optional<std::string> settingsFile;
  std::optional<std::string> assetsDir;
  std::optional<std::string> level;  // an ELevels member name; checked once types are registered
  std::optional<std::string> traceFile;
  std::optional<std::string> recordFile;   // --record: the session's touches as a touch script
  std::optional<std::string> touchesFile;  // --touches: scripted touches, read before the start
  bool bot = false;                        // --bot: the game plays itself through touches
  std::optional<int> levels;               // --levels N: stages to play (needs --bot)
  bool bench = false;                      // --bench: print simulated frames per second
  bool verbose = false;                    // --verbose: info log lines too, on stderr
  bool checkView = false;                  // --check-view: measure whether the runner stays in view
  bool mute = false;            // --mute: no sound this run (the stored sound switch is left alone)
  bool framesGiven = false;     // --frames was on the line (the window then stops after them)
  bool frameTimeGiven = false;  // --frame-time was on the line
  std::optional<std::string> screenshotFile;  // a PNG after the last frame (headless)
  int screenshotEvery = 0;                    // a numbered PNG every K frames (headless)...
  std::optional<std::string> screenshotDir;   // ...into this folder
  std::optional<int> width, height;           // --size: pictures and the window, pixels
  std::optional<std::string> analyticsUrl;    // --analytics: the collector's events address
};

struct CommandLineResult {
  CommandLine options;
  std::string error;  // empty when the line parsed
};

/// `args` without the program name.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args);

/// The usage text, ending in a newline.
std::string Usage();

struct CommandLineOption {
  std::string name;  // "--frames"
  bool takesValue = false;
};

/// Every option the line knows, in the order the usage lists them.
std::vector<CommandLineOption> CommandLineOptions();
