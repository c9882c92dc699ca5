// Reading data files safely.
//
// Problem: every template and asset is a JSON file written by hand (or
// broken by a bad merge, a truncated download, a hostile mod). Reading one
// must never crash, must never reach outside the assets folder, and must
// say exactly where a mistake is.
//
// Approach: resource paths are checked lexically before they touch the file
// system (no absolute paths, no "." or "..", no empty segments, no
// backslashes or control characters), so a path from data can only name a
// file below the root. Files are size-capped and must be regular files (a
// FIFO would block the game). The text is read with ParseJsonText, which
// refuses deep nesting, duplicate keys and numbers beyond a double with line
// and column, like syntax errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/json/json_text.h"
#include "platform/resources/template_data.h"

namespace engine {
namespace {

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

std::optional<std::string> CheckResourcePath(std::string_view path) {
  if (path.empty()) return "the path is empty";
  if (path.front() == '/') return "absolute paths are not allowed";
  for (char c : path) {
    if (c == '\\') return "backslashes are not allowed (separate folders with /)";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return "control characters are not allowed";
  }
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (segment.empty()) return "empty segments (\"//\" or a trailing /) are not allowed";
    if (segment == "..") return "\"..\" is not allowed (paths stay inside the assets folder)";
    if (segment == ".") return "\".\" segments are not allowed";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::nullopt;
}

std::shared_ptr<const Json> ReadJsonResource(const std::filesystem::path& root,
                                             const std::string& path) {
  namespace fs = std::filesystem;
  const std::string file = ResourceFileName(path);
  const fs::path full = root / fs::path(file);
  // One open and the checks on what it opened, rather than a look-up of
  // the path followed by an open (in the page each file-system call on a
  // path walks the virtual file system from its root). Opened without
  // blocking, so a FIFO is refused rather than waited on.
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    throw LoadError(file + ": cannot be read (" + std::strerror(errno) + ")");
  }
  const FileCloser closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    throw LoadError(file + ": cannot be read (" + std::strerror(errno) + ")");
  if (!S_ISREG(status.st_mode)) throw LoadError(file + ": is not a regular file");

  std::string text;
  constexpr size_t kChunk = 64 * 1024;
  while (true) {
    const size_t before = text.size();
    text.resize(before + kChunk);
    const ssize_t got = ::read(fd, text.data() + before, kChunk);
    if (got < 0 && errno == EINTR) {
      text.resize(before);
      continue;
    }
    if (got < 0) throw LoadError(file + ": cannot be read (" + std::strerror(errno) + ")");
    text.resize(before + static_cast<size_t>(got));
    if (text.size() > resource_limits::kMaxFileBytes) {
      throw LoadError(file + ": larger than " + std::to_string(resource_limits::kMaxFileBytes) +
                      " bytes");
    }
    if (got == 0) break;
  }

  JsonTextOptions options;
  options.comments = true;
  options.maxDepth = resource_limits::kMaxJsonDepth;
  std::variant<Json, JsonTextError> parsed = ParseJsonText(text, options);
  if (const JsonTextError* e = std::get_if<JsonTextError>(&parsed)) {
    throw LoadError(file + ":" + std::to_string(e->line) + ":" + std::to_string(e->column) + ": " +
                    e->message);
  }
  return std::make_shared<const Json>(std::move(std::get<Json>(parsed)));
}

}  // namespace engine
