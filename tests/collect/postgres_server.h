// A PostgreSQL server of the test's own: initdb in a temporary folder, a
// free port, the socket in that folder (no TCP at all), run as the
// "postgres" user when the test runs as root (the server refuses root),
// stopped and removed at the end. Started only when
// LASHLINE_POSTGRES_TESTS=1; otherwise, or when it cannot start, `skipReason`
// says why.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/free_port.h"

namespace collect::testing {

class PostgresServer {
 public:
  PostgresServer() {
    namespace fs = std::filesystem;
    const char* wanted = std::getenv("LASHLINE_POSTGRES_TESTS");
    if (!wanted || std::string(wanted) != "1") {
      skipReason = "PostgreSQL tests run with LASHLINE_POSTGRES_TESTS=1 (./test --full)";
      return;
    }
    std::string bin;
    std::error_code ec;
    if (fs::exists("/usr/lib/postgresql", ec)) {
      for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (fs::exists(entry.path() / "bin" / "initdb")) bin = (entry.path() / "bin").string();
      }
    }
    if (bin.empty()) {
      skipReason =
          "no PostgreSQL server here (/usr/lib/postgresql/*/bin/initdb; apt-get install "
          "postgresql)";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "lashline-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      skipReason = "cannot make a temporary folder";
      return;
    }
    folder_ = pattern;
    std::string runAs;
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) {
        skipReason = "running as root and there is no 'postgres' user to run the server as";
        return;
      }
      if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        skipReason = "cannot hand the temporary folder to the postgres user";
        return;
      }
      runAs = "runuser -u postgres -- ";
    }
    port_ = FreeLoopbackPort();
    const std::string data = folder_ + "/data";
    const std::string initdb = runAs + bin + "/initdb -D " + data +
                               " -A trust -U lashline --no-sync -E UTF8 > " + folder_ +
                               "/initdb.log 2>&1";
    if (std::system(initdb.c_str()) != 0) {
      skipReason = "initdb failed (see " + folder_ + "/initdb.log)";
      keep_ = true;
      return;
    }
    pgCtl_ = runAs + bin + "/pg_ctl -D " + data;
    const std::string start = pgCtl_ + " -w -t 30 -l " + folder_ + "/server.log -o \"-p " +
                              std::to_string(port_) + " -k " + folder_ +
                              " -c listen_addresses='' -c fsync=off\" start > /dev/null 2>&1";
    if (std::system(start.c_str()) != 0) {
      skipReason = "the server did not start (see " + folder_ + "/server.log)";
      keep_ = true;
      return;
    }
    running_ = true;
    address = "postgresql://lashline@/postgres?host=" + folder_ + "&port=" + std::to_string(port_);
  }

  ~PostgresServer() {
    if (running_) std::system((pgCtl_ + " -m immediate -w stop > /dev/null 2>&1").c_str());
    std::error_code ec;
    if (!folder_.empty() && !keep_) std::filesystem::remove_all(folder_, ec);
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool running() const { return running_; }

  std::string address;     // the store address, postgresql://...
  std::string skipReason;  // why there is no server

 private:
  std::string folder_;
  std::string pgCtl_;
  int port_ = 0;
  bool running_ = false;
  bool keep_ = false;
};

}  // namespace collect::testing
