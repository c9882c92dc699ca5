// lashline-collect: the level analytics collector (see collector.h), or with
// "report" the funnel page written from a store. Results (the address, a
// made report token, the report) go to standard output, the log to standard
// error. SIGINT and SIGTERM stop it after the requests in hand.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "collect/collect_command_line.h"
#include "collect/collector.h"
#include "collect/funnel_report.h"

namespace {

/// Writes `text` to `file` through a temporary file renamed over it; a path
/// that is there and not an ordinary file is left alone.
std::string WriteReport(const std::string& file, const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (fs::exists(status) && !fs::is_regular_file(status))
    return file + " is not an ordinary file; not written";
  std::string temp = file + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot create " + temp + ": " + std::strerror(errno);
  ::fchmod(fd, 0644);
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == text.size() && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    return "cannot write " + file + ": " + why;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  collect::CollectCommandLineResult parsed = collect::ParseCollectCommandLine(args);
  if (!parsed.error.empty()) {
    std::cerr << "lashline-collect: " << parsed.error << "\n" << collect::CollectUsage();
    return 2;
  }
  const collect::CollectCommandLine& options = parsed.options;
  if (options.help) {
    std::cout << collect::CollectUsage();
    return 0;
  }
  auto opened = collect::OpenStore(options.db);
  if (!opened) {
    std::cerr << "lashline-collect: " << opened.error() << "\n";
    return 1;
  }
  std::unique_ptr<collect::Store> store = std::move(opened).value();
  if (options.report) {
    std::string html;
    try {
      html = collect::FunnelHtml(store->Funnel());
    } catch (const collect::StoreError& e) {
      std::cerr << "lashline-collect: " << e.what() << "\n";
      return 1;
    }
    if (options.out == "-") {
      std::cout << html;
      return std::cout.flush() ? 0 : 1;
    }
    if (std::string why = WriteReport(options.out, html); !why.empty()) {
      std::cerr << "lashline-collect: " << why << "\n";
      return 1;
    }
    return 0;
  }

  collect::CollectorOptions settings;
  settings.gameKey = options.gameKey;
  settings.maxBodyBytes = options.maxBodyBytes;
  settings.rate.perSecond = options.installRate;
  settings.rate.burst = options.installRate * 40;
  bool madeToken = false;
  if (options.reportToken) {
    settings.reportToken = *options.reportToken;
  } else if (const char* env = std::getenv("LASHLINE_REPORT_TOKEN");
             env && std::strlen(env) >= 16) {
    settings.reportToken = env;
  } else {
    settings.reportToken = collect::MakeToken();
    madeToken = true;
  }

  // The stop signals are taken by one thread; a client that hangs up is not one.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  collect::Collector collector(std::move(store), settings);
  const int port = collector.Bind(options.host, options.port);
  if (port <= 0) {
    std::cerr << "lashline-collect: cannot listen on " << options.host << ":" << options.port
              << " (in use, or not an address of this machine)\n";
    return 1;
  }
  const std::string address = "http://" + options.host + ":" + std::to_string(port);
  std::cout << "listening on " << address << "/\n"
            << "events: " << address << "/events/" << options.gameKey << "\n";
  if (madeToken) std::cout << "report token: " << settings.reportToken << "\n";
  std::cout << std::flush;
  std::thread([&collector, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    collector.Stop();
  }).detach();
  if (!collector.Listen()) {
    std::cerr << "lashline-collect: the server stopped with an error\n";
    return 1;
  }
  return 0;
}
