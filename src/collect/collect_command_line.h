// The command line of lashline-collect:
//
//   lashline-collect --db ADDRESS [--port N] [--host ADDRESS] [--game-key K]
//                    [--report-token T] [--max-body BYTES] [--install-rate N]
//   lashline-collect report --db ADDRESS --out FILE
//
// Options take their value as the next argument or after "=". Anything
// unknown, a missing or malformed value, or an option given twice is an
// error naming the argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace collect {

struct CollectCommandLine {
  bool help = false;
  bool report = false;               // the "report" command: the funnel page to a file
  std::string db;                    // sqlite:FILE or postgresql://...
  int port = 8090;                   // 0: a free port
  std::string host = "127.0.0.1";    // the address to listen on
  std::string gameKey = "lashline";  // POST /events/<game key>
  std::optional<std::string> reportToken;
  size_t maxBodyBytes = 1u << 20;
  double installRate = 50;  // events per second per install
  std::string out;          // report: the file, "-" for standard output
};

struct CollectCommandLineResult {
  CollectCommandLine options;
  std::string error;
};

CollectCommandLineResult ParseCollectCommandLine(const std::vector<std::string>& args);
std::string CollectUsage();

}  // namespace collect
