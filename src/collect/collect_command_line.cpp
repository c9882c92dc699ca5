/*
 * Turns the argument list into a filled options struct or a one-line error. The parser walks the
 * arguments once: it splits off an inline value, checks the name against the options of the chosen
 * mode, then checks the value by option. The first problem ends the walk with the options only
 * partly filled, so a caller must test the error before using them. An option not given keeps the
 * default from the struct. What must be present is checked after the walk.
 */
#include "collect/collect_command_line.h"

#include <charconv>
#include <set>

namespace collect {

namespace {

// from_chars refuses leading spaces and a plus sign and reports overflow through ec. The ptr ==
// end test refuses trailing text: "80x" fails although 80 was read, so `out` counts only when the
// result is true.
bool ParseWhole(const std::string& text, long long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool IsKey(const std::string& key) {
  if (key.empty() || key.size() > 64) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
          c == '-'))
      return false;
  }
  return true;
}

}  // namespace

std::string CollectUsage() {
  return "usage: lashline-collect --db ADDRESS [options]\n"
         "       lashline-collect report --db ADDRESS --out FILE\n"
         "  --db ADDRESS        sqlite:FILE (embedded) or postgresql://USER@HOST/DB?...\n"
         "  --port N            port to listen on (default 8090; 0 picks a free one)\n"
         "  --host ADDRESS      address to listen on (default 127.0.0.1)\n"
         "  --game-key K        the game whose events are taken: POST /events/K (default "
         "lashline)\n"
         "  --report-token T    the token /report and /report.json need (Authorization: Bearer "
         "T);\n"
         "                      default $LASHLINE_REPORT_TOKEN, else one made now and printed\n"
         "  --max-body BYTES    largest body taken, unpacked (default 1048576)\n"
         "  --install-rate N    events per second one install may send (default 50; bursts of "
         "40x)\n"
         "  --out FILE          report: where the funnel page goes (- for standard output)\n"
         "  --help              this text\n";
}

CollectCommandLineResult ParseCollectCommandLine(const std::vector<std::string>& args) {
  CollectCommandLineResult result;
  CollectCommandLine& o = result.options;
  std::set<std::string> seen;
  size_t first = 0;
  // The mode word is recognised only in first place, because it decides which options the loop
  // accepts.
  if (!args.empty() && args[0] == "report") {
    o.report = true;
    first = 1;
  }
  for (size_t i = first; i < args.size(); ++i) {
    std::string name = args[i];
    // The walk goes on after --help, so a bad argument later in the line still ends in an error.
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    std::optional<std::string> value;
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    static const std::set<std::string> kServe = {
        "--db", "--port", "--host", "--game-key", "--report-token", "--max-body", "--install-rate"};
    const bool known = o.report ? (name == "--db" || name == "--out") : kServe.count(name) > 0;
    if (!known) {
      result.error = "unknown argument '" + args[i] + "'";
      return result;
    }
    // The name is recorded after the split, so "--port=1 --port 2" counts as the same option
    // twice.
    if (!seen.insert(name).second) {
      result.error = "option " + name + " given twice";
      return result;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        result.error = "option " + name + " needs a value";
        return result;
      }
      // Moving i on keeps the value from being read as an option in the next round.
      value = args[++i];
    }
    long long number = 0;
    if (name == "--port") {
      if (!ParseWhole(*value, number) || number < 0 || number > 65535) {
        result.error = "--port needs a port number 0..65535, got '" + *value + "'";
        return result;
      }
      o.port = static_cast<int>(number);
    } else if (name == "--max-body") {
      if (!ParseWhole(*value, number) || number < 1024 || number > (64ll << 20)) {
        result.error = "--max-body needs a number of bytes, 1024 to 67108864, got '" + *value + "'";
        return result;
      }
      o.maxBodyBytes = static_cast<size_t>(number);
    } else if (name == "--install-rate") {
      if (!ParseWhole(*value, number) || number < 1 || number > 1'000'000) {
        result.error = "--install-rate needs events per second, 1 to 1000000, got '" + *value + "'";
        return result;
      }
      o.installRate = static_cast<double>(number);
    } else if (value->empty()) {
      // The number options refuse an empty value in ParseWhole; this branch catches the text
      // options, as in "--db=".
      result.error = "option " + name + " needs a non-empty value";
      return result;
    } else if (name == "--db") {
      o.db = *value;
    } else if (name == "--host") {
      o.host = *value;
    } else if (name == "--game-key") {
      if (!IsKey(*value)) {
        result.error =
            "--game-key needs up to 64 letters, digits, '-' or '_', got '" + *value + "'";
        return result;
      }
      o.gameKey = *value;
    } else if (name == "--report-token") {
      if (value->size() < 16) {
        result.error = "--report-token needs at least 16 characters";
        return result;
      }
      o.reportToken = *value;
    } else {
      // Only --out can get here, since the check for known names stopped the rest.
      o.out = *value;
    }
  }
  // Help is returned before the checks for required options, so "--help" alone is no error.
  if (o.help) return result;
  if (o.db.empty()) {
    result.error = "--db is needed (sqlite:FILE or postgresql://...)";
  } else if (o.report && o.out.empty()) {
    result.error = "report needs --out FILE (- for standard output)";
  }
  return result;
}

}  // namespace collect
