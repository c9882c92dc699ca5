/*
 * Turns the argument list into a `CommandLine`, driven by one table of options. `ParseCommandLine`
 * looks each argument up in `kOptions` and calls the row's function, which checks the value and
 * stores it. The first error ends the parse; rules that involve two options are checked only after
 * the whole list is read. The usage text and the option list come from the same table, so a new
 * row reaches all three.
 */
#include "app/command_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

namespace {

// The whole text must be a number: "12x" stops before the end and fails, and so do "+5" and " 5",
// which `from_chars` doesn't accept. `out` may already be written when this returns false ("12x"
// leaves 12 there).
bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSeconds(const std::string& text, float& out) {
  // Without this, empty text would pass: `strtod` leaves `end` at the start, which is also the end
  // of an empty string.
  if (text.empty()) return false;
  char* end = nullptr;
  // `strtod` sets errno on a range error but never clears it, so an old value would refuse a good
  // number.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // Beyond a float the conversion is undefined.
  if (errno != 0 || end != text.c_str() + text.size() || !(std::fabs(value) <= 3.4e38))
    return false;
  out = static_cast<float>(value);
  return true;
}

// "WxH", each side 1..8192 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
  // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2"
  // isn't a whole number.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width >= 1 &&
         width <= 8192 && height >= 1 && height <= 8192;
}

// What an option reads beyond its own value (only --screenshot-every's folder).
class ArgumentCursor {
 public:
  // `index` is the parse loop's own counter, held by reference, so an argument taken here isn't
  // read again as an option.
  ArgumentCursor(const std::vector<std::string>& args, size_t& index)
      : args_(args), index_(index) {}
  std::optional<std::string> Next() {
    if (index_ + 1 >= args_.size()) return std::nullopt;
    return args_[++index_];
  }

 private:
  const std::vector<std::string>& args_;
  size_t& index_;
};

// Stores the option into `options`; returns an error, empty when it took the value.
using ApplyOption = std::string (*)(CommandLine& options, std::string_view name,
                                    const std::string& value, ArgumentCursor& rest);

// An empty `value` is what makes a row a switch, for the parser as well as the usage. For "K DIR"
// the parser passes only the first word's argument; the apply function fetches the other through
// the cursor.
struct OptionRow {
  std::string_view name;
  std::string_view alias;  // another spelling, or empty
  std::string_view value;  // what the usage calls its value; empty for a switch
  std::string_view help;   // lines after the first start at the help column
  ApplyOption apply;
};

// The member pointer is a template argument, so each field gets a plain function that fits
// `ApplyOption` and needs no state.
template <bool CommandLine::*field>
std::string SetSwitch(CommandLine& o, std::string_view, const std::string&, ArgumentCursor&) {
  o.*field = true;
  return {};
}

template <std::optional<std::string> CommandLine::*field>
std::string SetText(CommandLine& o, std::string_view name, const std::string& value,
                    ArgumentCursor&) {
  // Reached by "--trace=" or by an empty argument after the name.
  if (value.empty()) return "option " + std::string(name) + " needs a non-empty value";
  o.*field = value;
  return {};
}

std::string SetFrames(CommandLine& o, std::string_view, const std::string& value, ArgumentCursor&) {
  if (!ParseInt(value, o.frames) || o.frames < 0)
    return "--frames needs a whole number of frames, 0 or more, got '" + value + "'";
  // Records that the number was given, which the number alone can't show; the check against
  // --levels needs it.
  o.framesGiven = true;
  return {};
}

std::string SetFrameTime(CommandLine& o, std::string_view, const std::string& value,
                         ArgumentCursor&) {
  // Also refuses a value too small for a float: 1e-50 parses as a double but becomes 0 when
  // narrowed.
  if (!ParseSeconds(value, o.frameTime) || !(o.frameTime > 0))
    return "--frame-time needs a positive number of seconds, got '" + value + "'";
  o.frameTimeGiven = true;
  return {};
}

std::string SetScreenshotEvery(CommandLine& o, std::string_view, const std::string& value,
                               ArgumentCursor& rest) {
  if (!ParseInt(value, o.screenshotEvery) || o.screenshotEvery < 1)
    return "--screenshot-every needs a whole number of frames, 1 or more, got '" + value + "'";
  // Read only once the count is accepted. The next argument is taken as it stands, even if it
  // looks like an option.
  std::optional<std::string> dir = rest.Next();
  if (!dir || dir->empty()) return "--screenshot-every needs a folder after the number of frames";
  o.screenshotDir = *dir;
  return {};
}

std::string SetSize(CommandLine& o, std::string_view, const std::string& value, ArgumentCursor&) {
  // Parsed into locals so that a refused size leaves the options' width and height alone.
  int w = 0, h = 0;
  if (!ParseSize(value, w, h))
    return "--size needs WIDTHxHEIGHT in pixels (1..8192 each), got '" + value + "'";
  o.width = w;
  o.height = h;
  return {};
}

std::string SetLevels(CommandLine& o, std::string_view, const std::string& value, ArgumentCursor&) {
  int levels = 0;
  if (!ParseInt(value, levels) || levels < 1)
    return "--levels needs a whole number of stages, 1 or more, got '" + value + "'";
  // Being at least 1, a stored value always tests true in the later `o.levels` checks.
  o.levels = levels;
  return {};
}

// Every option, in the order the usage lists them.
constexpr OptionRow kOptions[] = {
    {"--headless", "", "", "run without a window", SetSwitch<&CommandLine::headless>},
    {"--frames", "", "N",
     "frames to run (default 60, with --touches the script's last\n"
     "event and a second more; the window runs until closed unless\n"
     "given)",
     SetFrames},
    {"--frame-time", "", "S",
     "real seconds per frame (default 1/60, or the one a --record\n"
     "script was made at); a frame advances the game by at most 1/3 s",
     SetFrameTime},
    {"--settings", "", "FILE",
     "settings file, in a folder that exists (default: the window uses\n"
     "the player's, in the user's data folder; a headless run starts\n"
     "from fresh settings in memory and writes none)",
     SetText<&CommandLine::settingsFile>},
    {"--assets", "", "DIR", "assets folder (default: $LASHLINE_ASSETS, else the built-in one)",
     SetText<&CommandLine::assetsDir>},
    {"--level", "", "NAME", "debug start with level template NAME (Level_1F ... Level_5F, Level_1)",
     SetText<&CommandLine::level>},
    {"--trace", "", "FILE",
     "write every dispatch, log line, setting, haptic and analytics event\n"
     "to FILE (- for standard output), one JSON object per line",
     SetText<&CommandLine::traceFile>},
    {"--screenshot", "", "FILE",
     "headless: write a PNG of the last frame (rendered offscreen,\n"
     "no display needed)",
     SetText<&CommandLine::screenshotFile>},
    {"--screenshot-every", "", "K DIR", "headless: a PNG every K frames, DIR/frame_NNNNNN.png",
     SetScreenshotEvery},
    {"--size", "", "WxH", "size of the pictures and the window (default 540x960)", SetSize},
    {"--touches", "", "FILE", "play the scripted touches in FILE (JSON; see README)",
     SetText<&CommandLine::touchesFile>},
    {"--record", "", "FILE",
     "write the session's touches to FILE as a touch script, with\n"
     "the frame time and the settings it started from, so\n"
     "--touches FILE plays the same session again",
     SetText<&CommandLine::recordFile>},
    {"--bot", "", "", "the game plays itself, through touches like a player's",
     SetSwitch<&CommandLine::bot>},
    {"--levels", "", "N",
     "with --bot: play N stages in a row, one line per stage; exit 0\n"
     "only if every one was won (runs until then; no --frames)",
     SetLevels},
    {"--bench", "", "", "with --bot --levels N: print simulated frames per second",
     SetSwitch<&CommandLine::bench>},
    {"--verbose", "", "", "log every line (haptics, analytics, ...) to stderr, not only errors",
     SetSwitch<&CommandLine::verbose>},
    {"--check-view", "", "",
     "headless: per stage and camera moment, the longest run of frames\n"
     "the runner is out of view or behind the course, and the rope's\n"
     "slack in swings; exit 1 when a moment is over its limit",
     SetSwitch<&CommandLine::checkView>},
    {"--mute", "", "", "no sound this run (the stored sound switch is left as it is)",
     SetSwitch<&CommandLine::mute>},
    {"--analytics", "", "URL",
     "also send the level events to a collector, e.g.\n"
     "http://127.0.0.1:8090/events/lashline (see README)",
     SetText<&CommandLine::analyticsUrl>},
    {"--help", "-h", "", "this text", SetSwitch<&CommandLine::help>},
};

// The test for an empty alias matters: without it an empty argument would match the first row that
// has none. The returned pointer is into the constant table and stays valid.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
  return nullptr;
}

}  // namespace

std::string Usage() {
  constexpr size_t kHelpColumn = 22;
  std::string text =
      "usage: lashline [--headless] [options]\n"
      "  (no --headless)     play in a desktop window: mouse = finger, arrow keys or W/A/S/D\n"
      "                      = swipes, Escape quits; needs a display\n";
  for (const OptionRow& row : kOptions) {
    // "  --frames N" is 12 characters and is padded to 22; "  --screenshot-every K DIR" is 26, so
    // its help starts at 29.
    std::string left = "  " + std::string(row.name);
    if (!row.value.empty()) left += " " + std::string(row.value);
    // A long name and value push the help along, three spaces after them.
    left.resize(left.size() < kHelpColumn ? kHelpColumn : left.size() + 3, ' ');
    text += left;
    for (char c : row.help) {
      text += c;
      // Indents each further help line to the same column.
      if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

// Gives each option's main name and whether it takes a value; aliases are left out.
std::vector<CommandLineOption> CommandLineOptions() {
  std::vector<CommandLineOption> options;
  for (const OptionRow& row : kOptions)
    options.push_back({std::string(row.name), !row.value.empty()});
  return options;
}

// Every element is read as an option, so the caller must leave out the program name. An empty
// `error` means success; after an error, `options` still holds what was stored before it.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult result;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only names with two dashes are split, at the first '=': "--trace=a=b" gives the value "a=b",
    // and "-h=1" stays whole and is unknown.
    if (name.rfind("--", 0) == 0) {
      if (size_t eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // Compared after the "=value" is cut off, so "--frames=5 --frames 6" counts as a repeat.
    if (!seen.insert(name).second) {
      result.error = "option " + name + " given twice";
      return result;
    }
    const OptionRow* row = FindOption(name);
    if (!row) {
      result.error = "unknown argument '" + args[i] + "'";
      return result;
    }
    std::string value;
    if (row->value.empty()) {
      // Tests that a value is present, not its text, so "--mute=" is refused too.
      if (inlineValue) {
        result.error = "option " + name + " takes no value";
        return result;
      }
    } else if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      result.error = "option " + name + " needs a value";
      return result;
    }
    // Made after the value is taken, so `Next` starts behind it in both spellings:
    // "--screenshot-every 10 shots" and "--screenshot-every=10 shots" both yield "shots".
    ArgumentCursor rest(args, i);
    result.error = row->apply(result.options, name, value, rest);
    if (!result.error.empty()) return result;
  }
  // Checked after the loop so the order of the options doesn't matter; the first rule broken is
  // the one reported.
  const CommandLine& o = result.options;
  if (o.bot && o.touchesFile) {
    result.error = "--bot and --touches both make touches; give one of them";
  } else if (o.levels && !o.bot) {
    result.error = "--levels needs --bot (someone has to play the stages)";
  } else if (o.levels && o.framesGiven) {
    result.error = "--levels runs until the stages are played; leave out --frames";
  } else if (o.checkView && !o.headless) {
    result.error = "--check-view measures a headless run; add --headless";
  } else if (o.bench && !o.levels) {
    // Testing `levels` is enough here, as --levels without --bot was refused above.
    result.error = "--bench needs --bot and --levels N";
  }
  return result;
}
