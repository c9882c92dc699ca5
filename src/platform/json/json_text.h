// json: reading JSON text from outside the game without trusting it.
//
// A file from disk can hold anything: nesting no stack holds, numbers no
// double holds, the same key twice. nlohmann's parser takes the last of two
// keys silently, throws a bare out_of_range (no place) for 1e400, and the
// values it builds are printed and compared recursively. ParseJsonText runs
// one linear scan over the text first and reports those problems with their
// line and column, then parses:
//
//   JsonTextOptions options{.comments = true, .maxDepth = 128};
//   std::variant<Json, JsonTextError> result = ParseJsonText(text, options);
//
// The scan follows the parser's own rules for strings and, when comments are
// allowed, for "//" (ended by a line feed, a carriage return or a NUL) and
// "/* */" comments, so nothing the parser reads is hidden from the scan.
// Malformed text only makes the scan stop quietly and leave the report to the
// parser. Never throws; every problem is a JsonTextError.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

struct JsonTextOptions {
  bool comments = false;       // accept // and /* */ comments
  bool duplicateKeys = false;  // accept one key twice in an object (the last wins)
  int maxDepth = 128;          // nested arrays and objects
};

struct JsonTextError {
  int line = 1;
  int column = 1;
  std::string message;  // "nested deeper than 128 levels", "number too large for a double", ...
  /// "line L, column C: message"
  std::string Describe() const;
};

/// The parsed value, or the first problem found.
std::variant<nlohmann::json, JsonTextError> ParseJsonText(std::string_view text,
                                                          const JsonTextOptions& options);

/// Line and column (both from 1) of a byte offset in `text`.
JsonTextError JsonTextErrorAt(std::string_view text, size_t offset, std::string message);

}  // namespace engine
