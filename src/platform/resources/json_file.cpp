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
// FIFO would block the game). Before nlohmann parses the text, one linear
// scan measures the nesting depth and finds duplicate keys in one object
// (which the parser would silently collapse to the last); both are reported
// with line and column, like syntax errors. The scan understands strings and
// the // and /* */ comments the parser accepts.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/resources/template_data.h"

namespace engine {
namespace {

struct TextPosition {
  int line = 1;
  int column = 1;
};

TextPosition PositionOf(std::string_view text, size_t offset) {
  TextPosition p;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

[[noreturn]] void FailAt(const std::string& file, std::string_view text, size_t offset,
                         const std::string& message) {
  TextPosition p = PositionOf(text, offset);
  throw LoadError(file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                  message);
}

// Depth limit and duplicate keys. Runs before the parser, so it must not
// trust the syntax: malformed text only makes it give up quietly and leave
// the report to the parser.
void ScanStructure(const std::string& file, std::string_view text) {
  struct Frame {
    bool object;
    bool expectKey;
    std::unordered_set<std::string_view> keys;
  };
  std::vector<Frame> frames;
  std::optional<size_t> duplicateAt;
  std::string duplicateKey;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < n && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      if (j >= n) return;  // unterminated string: the parser reports it
      std::string_view body = text.substr(i + 1, j - i - 1);
      if (!frames.empty() && frames.back().object && frames.back().expectKey) {
        if (!frames.back().keys.insert(body).second && !duplicateAt) {
          duplicateAt = i;
          duplicateKey = std::string(body);
        }
        frames.back().expectKey = false;
      }
      i = j + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return;
      i = end + 2;
      continue;
    }
    if (c == '{' || c == '[') {
      frames.push_back({c == '{', c == '{', {}});
      if (static_cast<int>(frames.size()) > resource_limits::kMaxJsonDepth) {
        FailAt(file, text, i,
               "nested deeper than " + std::to_string(resource_limits::kMaxJsonDepth) + " levels");
      }
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
    } else if (c == ',') {
      if (!frames.empty() && frames.back().object) frames.back().expectKey = true;
    }
    ++i;
  }
  if (duplicateAt) FailAt(file, text, *duplicateAt, "duplicate key \"" + duplicateKey + "\"");
}

// nlohmann reports "[json.exception.parse_error.101] parse error at line 3,
// column 14: <message>"; we want "<file>:3:14: <message>".
[[noreturn]] void FailSyntax(const std::string& file, std::string_view text,
                             const Json::parse_error& e) {
  std::string what = e.what();
  int line = 0, column = 0;
  size_t at = what.find("at line ");
  size_t colon = what.find(": ", at == std::string::npos ? 0 : at);
  if (at != std::string::npos && colon != std::string::npos &&
      std::sscanf(what.c_str() + at, "at line %d, column %d", &line, &column) == 2) {
    throw LoadError(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                    what.substr(colon + 2));
  }
  size_t offset = e.byte > 0 ? e.byte - 1 : 0;
  colon = what.find("] ");
  FailAt(file, text, offset, colon == std::string::npos ? what : what.substr(colon + 2));
}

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
  std::error_code ec;
  fs::file_status status = fs::status(full, ec);
  if (status.type() == fs::file_type::not_found) return nullptr;
  if (ec) throw LoadError(file + ": cannot be read (" + ec.message() + ")");
  if (!fs::is_regular_file(status)) throw LoadError(file + ": is not a regular file");

  std::ifstream in(full, std::ios::binary);
  if (!in) throw LoadError(file + ": cannot be read (" + std::strerror(errno) + ")");
  std::string text;
  char buffer[64 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > resource_limits::kMaxFileBytes) {
      throw LoadError(file + ": larger than " + std::to_string(resource_limits::kMaxFileBytes) +
                      " bytes");
    }
  }
  if (in.bad()) throw LoadError(file + ": cannot be read (" + std::strerror(errno) + ")");

  ScanStructure(file, text);
  try {
    return std::make_shared<const Json>(Json::parse(text, nullptr, true, /*ignore_comments=*/true));
  } catch (const Json::parse_error& e) {
    FailSyntax(file, text, e);
  }
}

}  // namespace engine
