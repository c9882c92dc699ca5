// The command line of lashline:
//   lashline --headless [--frames N] [--frame-time S] [--settings FILE]
//            [--assets DIR] [--level NAME] [--trace FILE]
// Options take their value as the next argument or after "=". Anything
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
};

struct CommandLineResult {
  CommandLine options;
  std::string error;  // empty when the line parsed
};

/// `args` without the program name.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args);

/// The usage text, ending in a newline.
std::string Usage();
