// The settings file: atomic writes, saves that merge, recovery from a bad file.
//
// Problem: the settings are the player's progress. A crash or power loss in
// the middle of a write must not leave a half-written file, two games on one
// file must not set each other's progress back, and a file that is damaged
// anyway (disk error, hand edit, another program) must neither crash the
// game nor be thrown away. The path comes from the player: it may name a
// device, a FIFO, a folder, a link or a file they protected, and none of
// those may be moved, replaced or written over, whether it was there at the
// start or put there during play.
//
// Approach: every load and every save looks at the path afresh (Look): it
// follows links to the file they name, refuses what is not an ordinary
// file, and reads the text. A save holds a lock on the file's folder while
// it reads what is there, lays this game's changes over it and writes the
// whole object to a fresh temporary file of this writer alone
// ("<name>.tmp-XXXXXX", made by mkstemp in the target's folder, so a
// leftover or a planted link is never written through), fsyncs it, renames
// it over the file and fsyncs the folder: rename within one file system is
// atomic, so readers see one complete version, and the lock makes two
// games' saves take turns, so neither writes over a version it has not
// read. A file that is not JSON at all is renamed to "<name>.corrupt-<UTC
// time>"; if even that fails the file stays untouched and no save writes
// over it. A file with values that were reset is copied aside before a save
// first replaces it. Anything else that cannot be used is left alone: one
// line is logged and the game plays from memory.
//
// Assumes POSIX file calls (Linux desktop; Emscripten provides them too)
// and that a killed save's temporary file is not touched again: one
// untouched for kStaleTemporarySeconds has no writer left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/settings/settings.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string Errno() {
  return std::strerror(errno);
}

// What is at the settings path now.
struct OnDisk {
  enum class Kind {
    Missing,    // nothing there yet (or a link to nothing): a save creates it
    Text,       // an ordinary file, read
    TooLarge,   // an ordinary file past the size cap
    LeftAlone,  // anything that is not to be read or written; `why` says what
  };
  Kind kind = Kind::Missing;
  fs::path target;  // the file itself: the path, or where its links lead
  std::string text;
  mode_t mode = 0644;
  bool writable = true;
  std::string why;
};

// Where a chain of links ends (which need not exist); nullopt when it
// cannot be followed.
std::optional<fs::path> FollowLinks(const fs::path& file, std::string& why) {
  fs::path at = file;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
    fs::path next = fs::read_symlink(at, ec);
    if (ec) {
      why = "is a link that cannot be followed (" + ec.message() + ")";
      return std::nullopt;
    }
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  why = "is a link that cannot be followed (a loop of links)";
  return std::nullopt;
}

OnDisk Look(const fs::path& file) {
  OnDisk found;
  auto leftAlone = [&](std::string why) {
    found.kind = OnDisk::Kind::LeftAlone;
    found.why = std::move(why);
    return found;
  };
  std::optional<fs::path> target = FollowLinks(file, found.why);
  if (!target) return leftAlone(found.why);
  found.target = *target;
  std::error_code ec;
  const fs::file_status status = fs::status(found.target, ec);
  if (status.type() == fs::file_type::not_found) return found;
  if (ec) return leftAlone("cannot be read (" + ec.message() + ")");
  if (!fs::is_regular_file(status)) return leftAlone("is not an ordinary file");
  // O_NONBLOCK: a FIFO swapped in after the check must not hang the game.
  const int fd = ::open(found.target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return leftAlone("cannot be read (" + Errno() + ")");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return leftAlone("is not an ordinary file");
  }
  found.mode = info.st_mode & 07777;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string error = Errno();
      ::close(fd);
      return leftAlone("cannot be read (" + error + ")");
    }
    if (n == 0) break;
    found.text.append(buffer, static_cast<size_t>(n));
    if (found.text.size() > FileSettingsStore::kMaxFileBytes) {
      ::close(fd);
      found.kind = OnDisk::Kind::TooLarge;
      return found;
    }
  }
  ::close(fd);
  found.kind = OnDisk::Kind::Text;
  found.writable = ::access(found.target.c_str(), W_OK) == 0;
  if (!found.writable) found.why = "is read-only (" + Errno() + ")";
  return found;
}

bool Taken(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Renames a damaged file aside; its new name, or nullopt (errno set).
std::optional<std::string> MoveAside(const fs::path& target) {
  const std::string aside = DamagedCopyName(target.string(), Taken);
  if (::rename(target.c_str(), aside.c_str()) != 0) return std::nullopt;
  return aside;
}

// Writes `text` to a new file (never over anything) and flushes it.
bool WriteNewFile(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == text.size() && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !ok) {
    if (ok) errno = saved;
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// Removes what a killed save of this file left: "<name>.tmp-" and six
// letters or digits (mkstemp's), an ordinary file of this user, untouched
// for long enough that no save is still writing it.
void RemoveStaleTemporaries(const fs::path& target, Log& log) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = target.filename().string() + ".tmp-";
  const std::time_t before = std::time(nullptr) - FileSettingsStore::kStaleTemporarySeconds;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    bool letters = true;
    for (char c : std::string_view(name).substr(prefix.size()))
      letters =
          letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    struct stat info {};
    if (!letters || ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || info.st_mtime > before) {
      continue;
    }
    if (::unlink(it->path().c_str()) == 0)
      log.Info("removed " + it->path().string() + ", left by a save that did not finish");
  }
}

// Holds the folder's lock while a save reads and writes, so two games'
// saves take turns. A holder that does not let go within a few seconds
// (a game stopped in a debugger) is not waited for: the save goes on.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder)
      : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    for (int tries = 0; tries < 600 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
         ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  /// Makes the rename durable (the data is safe either way).
  void Sync() const {
    if (fd_ >= 0) ::fsync(fd_);
  }

 private:
  int fd_;
};

}  // namespace

FileSettingsStore::FileSettingsStore(fs::path file) : file_(std::move(file)) {}

void FileSettingsStore::LeaveAlone(const std::string& why, Log& log) {
  memoryOnly_ = true;
  log.Error("settings file " + file_.string() + " " + why +
            "; it is left as it is and nothing is saved to it; playing from settings in memory");
}

std::map<std::string, int32_t> FileSettingsStore::Load(Log& log) {
  memoryOnly_ = false;
  const OnDisk found = Look(file_);
  if (!found.target.empty()) RemoveStaleTemporaries(found.target, log);
  std::string why = found.why;
  std::optional<SettingsText> read;
  switch (found.kind) {
    case OnDisk::Kind::LeftAlone:
      LeaveAlone(found.why, log);
      return {};
    case OnDisk::Kind::Missing:
      return {};
    case OnDisk::Kind::TooLarge:
      why = "is larger than 1 MiB";
      break;
    case OnDisk::Kind::Text:
      if (auto text = ReadSettingsText(found.text)) {
        read = std::move(text).value();
      } else {
        why = text.error();
      }
      break;
  }
  if (!read) {
    if (std::optional<std::string> aside = MoveAside(found.target)) {
      log.Error("settings file " + file_.string() + " " + why + "; moved aside to " + *aside +
                "; starting from empty settings");
    } else {
      log.Error("settings file " + file_.string() + " " + why + "; it could not be moved aside (" +
                Errno() +
                "), so it is kept as it is and settings will not be saved over it; starting from "
                "empty settings");
    }
    return {};
  }
  for (size_t i = 0; i < read->reset.size() && i < kResetLinesShown; ++i) {
    log.Error("settings file " + file_.string() + ": " + read->reset[i] +
              "; that key is reset and the others are kept (the file as it is will be copied "
              "aside before it is next saved)");
  }
  if (read->reset.size() > kResetLinesShown) {
    log.Error("settings file " + file_.string() + ": " +
              std::to_string(read->reset.size() - kResetLinesShown) +
              " more keys are reset for the same reason");
  }
  if (!found.writable) LeaveAlone(found.why, log);
  return std::move(read->values);
}

std::optional<std::map<std::string, int32_t>> FileSettingsStore::Save(
    const std::map<std::string, int32_t>& values, const SettingsChanges& changes, Log& log) {
  if (memoryOnly_) return std::nullopt;  // said when the file was left alone
  std::string file = file_.string();
  auto fail = [&](const std::string& step) {
    log.Error("settings not saved to " + file + ": " + step);
    return std::nullopt;
  };

  // The folder first: the lock lives on it.
  std::string why;
  std::optional<fs::path> target = FollowLinks(file_, why);
  if (!target) {
    LeaveAlone(why, log);
    return std::nullopt;
  }
  const fs::path folder = target->parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    // Folders are made for the path the player gave, never where a link points.
    if (*target != file_)
      return fail("the folder " + folder.string() + " the link points into does not exist");
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot create the folder " + folder.string() + " (" + ec.message() + ")");
  }
  FolderLock lock(folder);
  // What is there now, read under the lock: another game may have saved.
  const OnDisk now = Look(file_);
  if (now.kind == OnDisk::Kind::LeftAlone || (now.kind == OnDisk::Kind::Text && !now.writable)) {
    LeaveAlone(now.why, log);
    return std::nullopt;
  }
  file = now.target.string();

  std::map<std::string, int32_t> stored;
  std::optional<std::string> keepFirst;  // the text to copy aside before it is replaced
  if (now.kind != OnDisk::Kind::Missing) {
    std::optional<SettingsText> read;
    if (now.kind == OnDisk::Kind::TooLarge) {
      why = "is larger than 1 MiB";
    } else if (auto text = ReadSettingsText(now.text)) {
      read = std::move(text).value();
    } else {
      why = text.error();
    }
    if (!read) {
      // Damaged since the load (or still, when it could not be moved then).
      std::optional<std::string> aside = MoveAside(now.target);
      if (!aside) return fail("the damaged file there could not be moved aside (" + Errno() + ")");
      log.Error("settings file " + file_.string() + " " + why + "; moved aside to " + *aside +
                "; saving the settings in memory");
      stored = values;
    } else {
      if (!read->reset.empty()) keepFirst = now.text;
      stored = std::move(read->values);
    }
  }
  std::map<std::string, int32_t> merged = MergeSettings(std::move(stored), changes);

  std::string text;
  try {
    Json document = Json::object();
    for (const auto& [key, value] : merged) document[key] = value;
    // Compact, so a file that was accepted at load still fits under the
    // cap once written back.
    text = document.dump() + "\n";
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  if (text.size() > kMaxFileBytes)
    return fail("the settings would take more than 1 MiB, more than the game reads back");

  if (keepFirst) {
    const std::string aside = DamagedCopyName(file, Taken);
    if (!WriteNewFile(aside, *keepFirst, now.mode))
      return fail("the file as it was could not be copied aside to " + aside + " (" + Errno() +
                  ")");
    log.Info("copied the settings file as it was, with the values that were reset, to " + aside);
  }

  std::string temp = file + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot create " + temp + " (" + Errno() + ")");
  ::fchmod(fd, now.kind == OnDisk::Kind::Missing ? 0644 : now.mode);  // mkstemp makes 0600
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
  lock.Sync();
  return merged;
}

fs::path DefaultSettingsPath(std::string_view folder) {
  fs::path tail = fs::path(folder) / "settings.json";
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
