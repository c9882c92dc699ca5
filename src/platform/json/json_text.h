// json: reading JSON text from outside the game without trusting it.
//
// A file from disk can hold anything: nesting no stack holds, numbers no
// double holds, the same key twice. nlohmann's parser takes the last of two
// keys silently, throws a bare out_of_range (no place) for 1e400, and the
// values it builds are printed and compared recursively. ParseJsonText lets
// the parser read the text once and builds the value from what it reads,
// reporting those problems with their line and column as the parser meets
// them (nothing past the first problem is built):
//
//   JsonTextOptions options{.comments = true, .maxDepth = 128};
//   std::variant<Json, JsonTextError> result = ParseJsonText(text, options);
//
// Keys are compared as the parser decodes them ("l\u0065vel" is "level"). A
// NUL byte anywhere is an error at its place: JSON text never holds one, and
// the parser would end the text there. Never throws; every problem is a
// JsonTextError.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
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

// For a reader that takes the parser's events itself (a SAX handler given
// to nlohmann::json::sax_parse), so its reading and ParseJsonText's agree:

/// The error for a NUL byte in `text`; nullopt when it holds none. Check
/// before parsing.
std::optional<JsonTextError> FindNulByte(std::string_view text);
/// The error for what the parser passes to the handler's parse_error: its
/// `position`, the size of its `token`, and its exception's id and what().
JsonTextError JsonParserError(std::string_view text, size_t position, size_t tokenSize, int id,
                              const std::string& what);

}  // namespace engine
