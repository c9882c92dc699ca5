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
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return false;
  out = static_cast<float>(value);
  return true;
}

}  // namespace

std::string Usage() {
  return "usage: lashline --headless [options]\n"
         "  --headless          run without a window (the only host so far)\n"
         "  --frames N          frames to run (default 60)\n"
         "  --frame-time S      real seconds per frame (default 1/60)\n"
         "  --settings FILE     settings file (default: the user's data folder)\n"
         "  --assets DIR        assets folder (default: $LASHLINE_ASSETS, else the built-in one)\n"
         "  --level NAME        debug start with level template NAME (Level_1F ... Level_5F, "
         "Level_1)\n"
         "  --trace FILE        write every dispatch, log line, setting, haptic and analytics "
         "event\n"
         "                      to FILE, one JSON object per line\n"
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
    const bool takesValue = name == "--frames" || name == "--frame-time" || name == "--settings" ||
                            name == "--assets" || name == "--level" || name == "--trace";
    if (!takesValue) {
      if (inlineValue) {
        result.error = "option " + name + " takes no value";
      } else if (name == "--headless") {
        o.headless = true;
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
    } else if (name == "--frame-time") {
      if (!ParseSeconds(value, o.frameTime) || !(o.frameTime > 0)) {
        result.error = "--frame-time needs a positive number of seconds, got '" + value + "'";
        return result;
      }
    } else if (value.empty()) {
      result.error = "option " + name + " needs a non-empty value";
      return result;
    } else if (name == "--settings") {
      o.settingsFile = value;
    } else if (name == "--assets") {
      o.assetsDir = value;
    } else if (name == "--level") {
      o.level = value;
    } else {
      o.traceFile = value;
    }
  }
  return result;
}
