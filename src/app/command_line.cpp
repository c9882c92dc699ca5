#include "app/command_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSeconds(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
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
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width >= 1 &&
         width <= 8192 && height >= 1 && height <= 8192;
}

}  // namespace

std::string Usage() {
  return "usage: lashline [--headless] [options]\n"
         "  (no --headless)     play in a desktop window: mouse = finger, arrow keys or W/A/S/D\n"
         "                      = swipes, Escape quits; needs a display\n"
         "  --headless          run without a window\n"
         "  --frames N          frames to run (default 60, with --touches the script's last\n"
         "                      event and a second more; the window runs until closed unless\n"
         "                      given)\n"
         "  --frame-time S      real seconds per frame (default 1/60, or the one a --record\n"
         "                      script was made at); a frame advances the game by at most 1/3 s\n"
         "  --settings FILE     settings file, in a folder that exists (default: the window uses\n"
         "                      the player's, in the user's data folder; a headless run starts\n"
         "                      from fresh settings in memory and writes none)\n"
         "  --assets DIR        assets folder (default: $LASHLINE_ASSETS, else the built-in one)\n"
         "  --level NAME        debug start with level template NAME (Level_1F ... Level_5F, "
         "Level_1)\n"
         "  --trace FILE        write every dispatch, log line, setting, haptic and analytics "
         "event\n"
         "                      to FILE (- for standard output), one JSON object per line\n"
         "  --screenshot FILE   headless: write a PNG of the last frame (rendered offscreen,\n"
         "                      no display needed)\n"
         "  --screenshot-every K DIR   headless: a PNG every K frames, DIR/frame_NNNNNN.png\n"
         "  --size WxH          size of the pictures and the window (default 540x960)\n"
         "  --touches FILE      play the scripted touches in FILE (JSON; see README)\n"
         "  --record FILE       write the session's touches to FILE as a touch script, with\n"
         "                      the frame time and the settings it started from, so\n"
         "                      --touches FILE plays the same session again\n"
         "  --bot               the game plays itself, through touches like a player's\n"
         "  --levels N          with --bot: play N stages in a row, one line per stage; exit 0\n"
         "                      only if every one was won (runs until then; no --frames)\n"
         "  --bench             with --bot --levels N: print simulated frames per second\n"
         "  --verbose           log every line (haptics, analytics, ...) to stderr, not only "
         "errors\n"
         "  --check-view        headless: per stage and camera moment, the longest run of frames\n"
         "                      the runner is out of view or behind the course, and the rope's\n"
         "                      slack in swings; exit 1 when a moment is over its limit\n"
         "  --mute              no sound this run (the stored sound switch is left as it is)\n"
         "  --analytics URL     also send the level events to a collector, e.g.\n"
         "                      http://127.0.0.1:8090/events/lashline (see README)\n"
         "  --help              this text\n";
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult result;
  CommandLine& o = result.options;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (name.rfind("--", 0) == 0) {
      if (size_t eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    if (!seen.insert(name).second) {
      result.error = "option " + name + " given twice";
      return result;
    }
    const bool takesValue = name == "--touches" || name == "--levels" || name == "--frames" ||
                            name == "--frame-time" || name == "--settings" || name == "--assets" ||
                            name == "--level" || name == "--trace" || name == "--screenshot" ||
                            name == "--record" || name == "--screenshot-every" ||
                            name == "--size" || name == "--analytics";
    if (!takesValue) {
      if (inlineValue) {
        result.error = "option " + name + " takes no value";
      } else if (name == "--headless") {
        o.headless = true;
        continue;
      } else if (name == "--bot") {
        o.bot = true;
        continue;
      } else if (name == "--bench") {
        o.bench = true;
        continue;
      } else if (name == "--verbose") {
        o.verbose = true;
        continue;
      } else if (name == "--check-view") {
        o.checkView = true;
        continue;
      } else if (name == "--mute") {
        o.mute = true;
        continue;
      } else if (name == "--help" || name == "-h") {
        o.help = true;
        continue;
      } else {
        result.error = "unknown argument '" + args[i] + "'";
      }
      return result;
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      result.error = "option " + name + " needs a value";
      return result;
    }
    if (name == "--frames") {
      if (!ParseInt(value, o.frames) || o.frames < 0) {
        result.error = "--frames needs a whole number of frames, 0 or more, got '" + value + "'";
        return result;
      }
      o.framesGiven = true;
    } else if (name == "--screenshot-every") {
      if (!ParseInt(value, o.screenshotEvery) || o.screenshotEvery < 1) {
        result.error =
            "--screenshot-every needs a whole number of frames, 1 or more, got '" + value + "'";
        return result;
      }
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        result.error = "--screenshot-every needs a folder after the number of frames";
        return result;
      }
      o.screenshotDir = args[++i];
    } else if (name == "--size") {
      int w = 0, h = 0;
      if (!ParseSize(value, w, h)) {
        result.error = "--size needs WIDTHxHEIGHT in pixels (1..8192 each), got '" + value + "'";
        return result;
      }
      o.width = w;
      o.height = h;
    } else if (name == "--levels") {
      int levels = 0;
      if (!ParseInt(value, levels) || levels < 1) {
        result.error = "--levels needs a whole number of stages, 1 or more, got '" + value + "'";
        return result;
      }
      o.levels = levels;
    } else if (name == "--frame-time") {
      if (!ParseSeconds(value, o.frameTime) || !(o.frameTime > 0)) {
        result.error = "--frame-time needs a positive number of seconds, got '" + value + "'";
        return result;
      }
      o.frameTimeGiven = true;
    } else if (value.empty()) {
      result.error = "option " + name + " needs a non-empty value";
      return result;
    } else if (name == "--touches") {
      o.touchesFile = value;
    } else if (name == "--settings") {
      o.settingsFile = value;
    } else if (name == "--assets") {
      o.assetsDir = value;
    } else if (name == "--level") {
      o.level = value;
    } else if (name == "--screenshot") {
      o.screenshotFile = value;
    } else if (name == "--record") {
      o.recordFile = value;
    } else if (name == "--analytics") {
      o.analyticsUrl = value;
    } else {
      o.traceFile = value;
    }
  }
  if (o.bot && o.touchesFile) {
    result.error = "--bot and --touches both make touches; give one of them";
  } else if (o.levels && !o.bot) {
    result.error = "--levels needs --bot (someone has to play the stages)";
  } else if (o.levels && o.framesGiven) {
    result.error = "--levels runs until the stages are played; leave out --frames";
  } else if (o.checkView && !o.headless) {
    result.error = "--check-view measures a headless run; add --headless";
  } else if (o.bench && !o.levels) {
    result.error = "--bench needs --bot and --levels N";
  }
  return result;
}
