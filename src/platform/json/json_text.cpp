// One pass over JSON text before nlohmann parses it.
//
// Problem: the parser accepts what the game must not (a key given twice
// keeps only the last) and fails without a place on what it cannot hold
// (1e400 throws out_of_range with no line), while values nested without
// limit make every recursive use of the result (printing, comparing,
// copying) a stack overflow.
//
// Approach: a scan that knows only strings, comments, brackets, commas and
// number tokens. It runs before the parser, so it must not trust the syntax:
// anything it does not understand is left for the parser to report. Its
// comment rules are the parser's (a // comment ends at a line feed, a
// carriage return, a NUL or the end), otherwise text the parser reads could
// hide from the depth and duplicate checks.
#include "platform/json/json_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::json;

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::optional<JsonTextError> Scan(std::string_view text, const JsonTextOptions& options) {
  struct Frame {
    bool object;
    bool expectKey;
    std::unordered_set<std::string_view> keys;
  };
  std::vector<Frame> frames;
  std::optional<JsonTextError> duplicate;  // reported after the depth, which is worse
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < n && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      if (j >= n) return std::nullopt;  // unterminated string: the parser reports it
      if (!frames.empty() && frames.back().object && frames.back().expectKey) {
        std::string_view body = text.substr(i + 1, j - i - 1);
        if (!frames.back().keys.insert(body).second && !duplicate && !options.duplicateKeys) {
          duplicate = JsonTextErrorAt(text, i, "duplicate key \"" + std::string(body) + "\"");
        }
        frames.back().expectKey = false;
      }
      i = j + 1;
      continue;
    }
    if (options.comments && c == '/' && i + 1 < n && text[i + 1] == '/') {
      i += 2;
      while (i < n && text[i] != '\n' && text[i] != '\r' && text[i] != '\0') ++i;
      continue;
    }
    if (options.comments && c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) return std::nullopt;
      i = end + 2;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t j = i;
      while (j < n && IsNumberChar(text[j])) ++j;
      const std::string token(text.substr(i, j - i));
      errno = 0;
      const double value = std::strtod(token.c_str(), nullptr);
      if (errno == ERANGE && std::isinf(value))
        return JsonTextErrorAt(text, i, "number too large for a double");
      i = j;
      continue;
    }
    if (c == '{' || c == '[') {
      frames.push_back({c == '{', c == '{', {}});
      if (static_cast<int>(frames.size()) > options.maxDepth) {
        return JsonTextErrorAt(
            text, i, "nested deeper than " + std::to_string(options.maxDepth) + " levels");
      }
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
    } else if (c == ',') {
      if (!frames.empty() && frames.back().object) frames.back().expectKey = true;
    }
    ++i;
  }
  return duplicate;
}

}  // namespace

std::string JsonTextError::Describe() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

JsonTextError JsonTextErrorAt(std::string_view text, size_t offset, std::string message) {
  JsonTextError e;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++e.line;
      e.column = 1;
    } else {
      ++e.column;
    }
  }
  e.message = std::move(message);
  return e;
}

std::variant<Json, JsonTextError> ParseJsonText(std::string_view text,
                                                const JsonTextOptions& options) {
  if (std::optional<JsonTextError> problem = Scan(text, options)) return *problem;
  try {
    return Json::parse(text.begin(), text.end(), nullptr, true, options.comments);
  } catch (const Json::parse_error& e) {
    // nlohmann's byte is one past the offending character; its message
    // follows "parse error at line L, column C: " or "] ".
    std::string what = e.what();
    size_t colon = what.find(": ", what.find("parse error"));
    if (colon == std::string::npos) colon = what.find("] ");
    std::string message = colon == std::string::npos ? what : what.substr(colon + 2);
    return JsonTextErrorAt(text, e.byte > 0 ? e.byte - 1 : 0, std::move(message));
  } catch (const Json::exception& e) {
    // Not expected after the scan; still a clear error, never an abort.
    return JsonTextErrorAt(text, 0, e.what());
  }
}

}  // namespace engine
