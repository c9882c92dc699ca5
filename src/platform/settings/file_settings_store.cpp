// The settings file: atomic writes and recovery from a bad file.
//
// Problem: the settings are the player's progress. A crash or power loss in
// the middle of a write must not leave a half-written file, two games on one
// file must not spoil each other's writes, and a file that is damaged anyway
// (disk error, hand edit, another program) must neither crash the game nor
// be thrown away. The path comes from the player: it may name a device, a
// FIFO, a folder, a link or a file they protected, and none of those may be
// moved, replaced or written over.
//
// Approach: write the whole object to a fresh temporary file of this writer
// alone ("<name>.tmp-XXXXXX", made by mkstemp in the target's folder, so a
// leftover or a planted link is never written through), fsync it, rename it
// over the file and fsync the folder: rename within one file system is
// atomic, so readers see one complete version and the last complete write
// wins. A link is followed once at load and its target is the file written.
// Only an ordinary file that was read and found bad is renamed to
// "<name>.corrupt-<UTC time>"; if even that rename fails the file stays
// untouched and no save may overwrite it until it can be moved. Anything
// else that cannot be used (not an ordinary file, unreadable, read-only) is
// left alone: one line is logged and the game plays from memory.
//
// Assumes POSIX file calls (Linux desktop; Emscripten provides them too).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/json/json_text.h"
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
  JsonTextOptions options;
  options.duplicateKeys = true;  // JSON allows them; the last one wins
  options.maxDepth = 8;          // the file is flat; deeper is damage, not data
  std::variant<Json, JsonTextError> parsed = ParseJsonText(text, options);
  if (const JsonTextError* e = std::get_if<JsonTextError>(&parsed)) {
    why = "is not valid JSON (" + e->Describe() + ")";
    return std::nullopt;
  }
  const Json& document = std::get<Json>(parsed);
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
      // Never the whole of a nested value: printing it is recursive.
      std::string found = v.is_array() ? "an array" : v.is_object() ? "an object" : v.dump();
      if (found.size() > 40) found = found.substr(0, 37) + "...";
      why = "has a value at /" + it.key() + " that is not a 32-bit integer (" + found + ")";
      return std::nullopt;
    }
    values[it.key()] = static_cast<int32_t>(v.get<int64_t>());
  }
  return values;
}

}  // namespace

FileSettingsStore::FileSettingsStore(fs::path file) : file_(std::move(file)), target_(file_) {}

void FileSettingsStore::LeaveAlone(const std::string& why, Log& log) {
  memoryOnly_ = true;
  log.Error("settings file " + file_.string() + " " + why +
            "; it is left as it is and nothing is saved to it; playing from settings in memory");
}

std::map<std::string, int32_t> FileSettingsStore::Load(Log& log) {
  std::error_code ec;
  memoryOnly_ = false;
  target_ = file_;
  if (fs::is_symlink(fs::symlink_status(file_, ec))) {
    // Write through the link: replacing it would cut the target off for good.
    target_ = fs::weakly_canonical(file_, ec);
    if (ec) {
      LeaveAlone("is a link that cannot be followed (" + ec.message() + ")", log);
      return {};
    }
  }
  fs::file_status status = fs::status(target_, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) {
    LeaveAlone("cannot be read (" + ec.message() + ")", log);
    return {};
  }
  if (!fs::is_regular_file(status)) {
    LeaveAlone("is not an ordinary file", log);
    return {};
  }
  // O_NONBLOCK: a FIFO swapped in after the check must not hang the game.
  int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    LeaveAlone("cannot be read (" + Errno() + ")", log);
    return {};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    LeaveAlone("is not an ordinary file", log);
    return {};
  }
  std::string text;
  bool tooLarge = false, failed = false;
  char buffer[64 * 1024];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
  }
  std::string readError = failed ? Errno() : "";
  ::close(fd);
  if (failed) {
    LeaveAlone("cannot be read (" + readError + ")", log);
    return {};
  }
  if (tooLarge) {
    MoveAside("is larger than 1 MiB", log);
    return {};
  }
  std::string why;
  std::optional<std::map<std::string, int32_t>> values = Parse(text, why);
  if (!values) {
    MoveAside(why, log);
    return {};
  }
  corruptFileInPlace_ = false;
  if (::access(target_.c_str(), W_OK) != 0) {
    LeaveAlone("is read-only (" + Errno() + ")", log);
  }
  return *values;
}

bool FileSettingsStore::MoveAside(const std::string& why, Log& log) {
  std::string base = target_.string() + ".corrupt-" + UtcStamp();
  fs::path target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
    target = base + "-" + std::to_string(n);
  if (::rename(target_.c_str(), target.c_str()) == 0) {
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
  if (memoryOnly_) return true;  // said once at load; the values stay in memory
  const std::string file = target_.string();
  auto fail = [&](const std::string& step) {
    log.Error("settings not saved to " + file + ": " + step);
    return false;
  };
  std::error_code ec;
  if (corruptFileInPlace_) {
    if (fs::exists(fs::symlink_status(target_, ec))) {
      if (!fs::is_regular_file(fs::symlink_status(target_, ec)))
        return fail("what is there now is not an ordinary file");
      std::string target = file + ".corrupt-" + UtcStamp();
      if (fs::exists(fs::symlink_status(target, ec)) ||
          ::rename(file.c_str(), target.c_str()) != 0) {
        return fail("the corrupt file there could not be moved aside");
      }
      log.Info("moved the corrupt settings file aside to " + target);
    }
    corruptFileInPlace_ = false;
  }

  fs::path folder = target_.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot create the folder " + folder.string() + " (" + ec.message() + ")");
  }

  std::string text;
  try {
    Json document = Json::object();
    for (const auto& [key, value] : values) document[key] = value;
    // Compact, so a file that was accepted at load still fits under the
    // cap once written back.
    text = document.dump() + "\n";
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  if (text.size() > kMaxFileBytes)
    return fail("the settings would take more than 1 MiB, more than the game reads back");

  std::string temp = file + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot create " + temp + " (" + Errno() + ")");
  ::fchmod(fd, 0644);  // mkstemp makes 0600; the file was readable before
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

fs::path DefaultSettingsPath(std::string_view folder) {
  const fs::path tail = fs::path(folder) / "settings.json";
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
