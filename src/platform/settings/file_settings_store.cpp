// The settings file: atomic writes and recovery from a bad file.
//
// Problem: the settings are the player's progress. A crash or power loss in
// the middle of a write must not leave a half-written file, and a file that
// is damaged anyway (disk error, hand edit, another program) must neither
// crash the game nor be thrown away.
//
// Approach: write the whole object to "<name>.tmp" in the same folder
// (created fresh, so a leftover or a planted link is never written through),
// fsync it, rename it over the file and fsync the folder: rename within one
// file system is atomic, so readers see the old file or the new one. A file
// that cannot be used is renamed to "<name>.corrupt-<UTC time>" and the game
// starts empty; if even that rename fails the file stays untouched and no
// save may overwrite it until it can be moved.
//
// Assumes POSIX file calls (Linux desktop; Emscripten provides them too).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/settings/settings.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

std::string Errno() {
  return std::strerror(errno);
}

// Parses the file's text; nullopt and `why` on anything unusable.
std::optional<std::map<std::string, int32_t>> Parse(const std::string& text, std::string& why) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    size_t at = what.find("parse error");
    why = "is not valid JSON (" + (at == std::string::npos ? what : what.substr(at)) + ")";
    return std::nullopt;
  }
  if (!document.is_object()) {
    why = "is not a JSON object of key -> integer";
    return std::nullopt;
  }
  std::map<std::string, int32_t> values;
  for (auto it = document.begin(); it != document.end(); ++it) {
    const Json& v = *it;
    bool inRange = false;
    if (v.is_number_integer()) {
      if (v.is_number_unsigned()) {
        inRange = v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
      } else {
        int64_t n = v.get<int64_t>();
        inRange =
            n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
      }
    }
    if (!inRange) {
      std::string found = v.dump();
      if (found.size() > 40) found = found.substr(0, 37) + "...";
      why = "has a value at /" + it.key() + " that is not a 32-bit integer (" + found + ")";
      return std::nullopt;
    }
    values[it.key()] = static_cast<int32_t>(v.get<int64_t>());
  }
  return values;
}

}  // namespace

FileSettingsStore::FileSettingsStore(fs::path file) : file_(std::move(file)) {}

std::map<std::string, int32_t> FileSettingsStore::Load(Log& log) {
  std::error_code ec;
  fs::file_status status = fs::status(file_, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) {
    MoveAside("cannot be read (" + ec.message() + ")", log);
    return {};
  }
  if (!fs::is_regular_file(status)) {
    MoveAside("is not a regular file", log);
    return {};
  }
  uintmax_t size = fs::file_size(file_, ec);
  if (ec || size > kMaxFileBytes) {
    MoveAside(ec ? "cannot be read (" + ec.message() + ")" : "is larger than 1 MiB", log);
    return {};
  }
  std::ifstream in(file_, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    MoveAside("cannot be read (" + Errno() + ")", log);
    return {};
  }
  std::string why;
  std::optional<std::map<std::string, int32_t>> values = Parse(text, why);
  if (!values) {
    MoveAside(why, log);
    return {};
  }
  corruptFileInPlace_ = false;
  return *values;
}

bool FileSettingsStore::MoveAside(const std::string& why, Log& log) {
  std::string base = file_.string() + ".corrupt-" + UtcStamp();
  fs::path target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
    target = base + "-" + std::to_string(n);
  if (::rename(file_.c_str(), target.c_str()) == 0) {
    corruptFileInPlace_ = false;
    log.Error("settings file " + file_.string() + " " + why + "; moved aside to " +
              target.string() + "; starting from empty settings");
    return true;
  }
  corruptFileInPlace_ = true;
  log.Error("settings file " + file_.string() + " " + why + "; it could not be moved aside (" +
            Errno() +
            "), so it is kept as it is and settings will not be saved over it; starting from empty "
            "settings");
  return false;
}

bool FileSettingsStore::Save(const std::map<std::string, int32_t>& values, Log& log) {
  const std::string file = file_.string();
  auto fail = [&](const std::string& step) {
    log.Error("settings not saved to " + file + ": " + step);
    return false;
  };
  std::error_code ec;
  if (corruptFileInPlace_) {
    if (fs::exists(fs::symlink_status(file_, ec))) {
      std::string target = file + ".corrupt-" + UtcStamp();
      if (fs::exists(fs::symlink_status(target, ec)) ||
          ::rename(file.c_str(), target.c_str()) != 0) {
        return fail("the corrupt file there could not be moved aside");
      }
      log.Info("moved the corrupt settings file aside to " + target);
    }
    corruptFileInPlace_ = false;
  }

  fs::path folder = file_.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot create the folder " + folder.string() + " (" + ec.message() + ")");
  }

  std::string text;
  try {
    Json document = Json::object();
    for (const auto& [key, value] : values) document[key] = value;
    text = document.dump(2) + "\n";
  } catch (const Json::exception& e) {
    return fail(e.what());
  }

  const std::string temp = file + ".tmp";
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
    return fail("cannot remove " + temp + " (" + Errno() + ")");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + temp + " (" + Errno() + ")");
  auto abandon = [&](const std::string& step) {
    std::string reason = step + " (" + Errno() + ")";
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return fail(reason);
  };
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("cannot write " + temp);
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon("cannot flush " + temp);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot close " + temp);
  if (::rename(temp.c_str(), file.c_str()) != 0)
    return abandon("cannot rename " + temp + " to " + file);

  // Make the rename itself durable; the data is safe either way.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

fs::path DefaultSettingsPath() {
  const fs::path tail = fs::path("lashline") / "settings.json";
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* data = std::getenv("XDG_DATA_HOME");
      data && *data && fs::path(data).is_absolute()) {
    return fs::path(data) / tail;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return fs::path(home) / ".local" / "share" / tail;
  }
  return tail;
}

}  // namespace engine
