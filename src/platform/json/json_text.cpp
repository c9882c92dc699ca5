// Reading JSON text from outside the game: one pass of nlohmann's parser.
//
// Problem: the parser accepts what the game must not (a key given twice
// keeps only the last) and fails without a place on what it cannot hold
// (1e400 throws out_of_range with no line), while values nested without
// limit make every recursive use of the result (printing, comparing,
// copying) a stack overflow. A check made by a second reader of the text
// beside the parser sooner or later reads it differently (an escaped key,
// a NUL byte the parser takes as the end), and what it lets through the
// parser then accepts.
//
// Approach: the parser's own events build the value (a SAX handler), so the
// keys compared are the ones the parser decoded and the depth counted is
// the one it reached; the handler stops the parse at the first problem, so
// no deeper value is ever built. An iterator that counts the bytes the
// parser has taken gives each problem its place. A NUL byte is refused
// before parsing: JSON text never holds one, and the parser would take it
// as the end of the text and ignore whatever follows.
#include "platform/json/json_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::json;

// Walks the text for the parser and counts every byte it takes.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, size_t* taken) : at_(at), taken_(taken) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  size_t* taken_;
};

// A JSON number token as a double, as strtod reads it, bit for bit. Most
// numbers in the game's files are short decimals ("0.35", "-12.5e2"): their
// digits fit a double exactly and their power of ten is one of the exact
// ones (10^0 .. 10^22), so one multiplication or division rounds once, to
// the nearest double, which is what a correct strtod returns (Clinger's fast
// path). Anything else goes to strtod. This matters in the page, where the
// C library's strtod works in software 128-bit arithmetic and took a fifth of
// the game's start-up.
double ReadJsonNumber(const char* text, char** end) {
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactSignificand = uint64_t{1} << 53;
  constexpr int kMaxDigits = 19;  // decimal digits that always fit a uint64_t
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto fallback = [&] { return std::strtod(text, end); };

  const char* at = text;
  const bool negative = *at == '-';
  if (negative) ++at;
  if (!digit(*at)) return fallback();
  uint64_t significand = 0;
  int digits = 0;    // significant digits taken into `significand`
  int exponent = 0;  // of ten, for the digits after the point
  const auto take = [&](char c) {
    if (significand == 0 && c == '0') return true;  // a leading zero adds nothing
    if (++digits > kMaxDigits) return false;
    significand = significand * 10 + static_cast<uint64_t>(c - '0');
    return true;
  };
  for (; digit(*at); ++at)
    if (!take(*at)) return fallback();
  if (*at == '.') {
    ++at;
    if (!digit(*at)) return fallback();
    for (; digit(*at); ++at) {
      if (!take(*at)) return fallback();
      --exponent;
    }
  }
  if (*at == 'e' || *at == 'E') {
    ++at;
    const bool negativeExponent = *at == '-';
    if (*at == '+' || *at == '-') ++at;
    if (!digit(*at)) return fallback();
    int written = 0;
    for (; digit(*at); ++at) {
      written = written * 10 + (*at - '0');
      if (written > 1000) return fallback();  // far past the exact powers anyway
    }
    exponent += negativeExponent ? -written : written;
  }
  if (significand > kExactSignificand || exponent < -22 || exponent > 22) return fallback();
  double value = static_cast<double>(significand);
  value = exponent < 0 ? value / kExactPowers[-exponent] : value * kExactPowers[exponent];
  // The parser hands over the token alone; its end is where reading stopped.
  *end = const_cast<char*>(at);  // NOLINT(cppcoreguidelines-pro-type-const-cast): strtod's contract
  return negative ? -value : value;
}

// Builds the value from the parser's events; stops at the first problem.
class Builder {
 public:
  Builder(std::string_view text, const JsonTextOptions& options, const size_t& taken)
      : text_(text), options_(options), taken_(taken) {}

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool value) { return Add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return Add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return Add(Json(value)); }
  bool string(std::string& value) { return Add(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return Add(Json::binary(std::move(value))); }
  bool start_object(size_t) { return Open(Json::object()); }
  bool start_array(size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& name) {
    if (!options_.duplicateKeys && open_.back()->contains(name)) {
      // The parser has just taken the key's closing quote.
      problem_ = JsonTextErrorAt(text_, KeyStart(taken_ - 1), "duplicate key " + Json(name).dump());
      return false;
    }
    key_ = std::move(name);
    return true;
  }

  bool parse_error(size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) {
    problem_ = JsonParserError(text_, position, token.size(), e.id, e.what());
    return false;
  }

  std::optional<JsonTextError>& problem() { return problem_; }
  Json& result() { return root_; }

 private:
  // Where the value goes: the root, the end of an array or the last key.
  Json* Place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[key_];  // a repeated key (when allowed): the last one wins
    slot = std::move(value);
    return &slot;
  }
  bool Add(Json value) {
    Place(std::move(value));
    return true;
  }
  bool Open(Json container) {
    if (static_cast<int>(open_.size()) >= options_.maxDepth) {
      // The parser has just taken the opening bracket.
      problem_ = JsonTextErrorAt(
          text_, taken_ - 1, "nested deeper than " + std::to_string(options_.maxDepth) + " levels");
      return false;
    }
    // Only the innermost open container changes while it is open, so the
    // pointers to those around it stay valid.
    open_.push_back(Place(std::move(container)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  // The opening quote of the string whose closing quote is at `end`: the
  // nearest quote before it that no backslash escapes (inside a string
  // every quote is escaped, by an odd run of backslashes).
  size_t KeyStart(size_t end) const {
    for (size_t i = end; i-- > 0;) {
      if (text_[i] != '"') continue;
      size_t slashes = 0;
      while (slashes < i && text_[i - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 0) return i;
    }
    return 0;
  }

  std::string_view text_;
  const JsonTextOptions& options_;
  const size_t& taken_;
  Json root_;
  std::vector<Json*> open_;
  std::string key_;
  std::optional<JsonTextError> problem_;
};

}  // namespace
}  // namespace engine

// The parser converts each floating-point token with its lexer's strtof;
// for the text ParseJsonText reads, that is ReadJsonNumber. Only this
// lexer (our iterator's) is touched: every other JSON reading is as before.
template <>
[[gnu::nonnull(2)]] inline void nlohmann::detail::lexer<
    nlohmann::json, nlohmann::detail::iterator_input_adapter<engine::CountingIterator>>::
    strtof(double& f, const char* str, char** endptr) noexcept {
  f = engine::ReadJsonNumber(str, endptr);
}

namespace engine {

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

std::optional<JsonTextError> FindNulByte(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  return JsonTextErrorAt(text, nul, "a NUL byte, which JSON text never holds");
}

JsonTextError JsonParserError(std::string_view text, size_t position, size_t tokenSize, int id,
                              const std::string& what) {
  if (id == 406) {  // a number no double holds; `position` is just past it
    return JsonTextErrorAt(text, position >= tokenSize ? position - tokenSize : 0,
                           "number too large for a double");
  }
  // nlohmann's message follows "parse error at line L, column C: " or "] ";
  // its position is one past the offending character.
  size_t colon = what.find(": ", what.find("parse error"));
  size_t skip = 2;
  if (colon == std::string::npos) colon = what.find("] ");
  if (colon == std::string::npos) colon = skip = 0;
  return JsonTextErrorAt(text, position > 0 ? position - 1 : 0, what.substr(colon + skip));
}

std::variant<Json, JsonTextError> ParseJsonText(std::string_view text,
                                                const JsonTextOptions& options) {
  if (std::optional<JsonTextError> nul = FindNulByte(text)) return *nul;
  size_t taken = 0;
  Builder builder(text, options, taken);
  try {
    const bool parsed = Json::sax_parse(
        CountingIterator(text.data(), &taken), CountingIterator(text.data() + text.size(), &taken),
        &builder, Json::input_format_t::json, true, options.comments);
    if (builder.problem()) return *builder.problem();
    if (!parsed) return JsonTextErrorAt(text, taken, "the text could not be read");
    return std::move(builder.result());
  } catch (const Json::exception& e) {
    // Not expected from the handler's parse; still a clear error, never an abort.
    return JsonTextErrorAt(text, 0, e.what());
  }
}

}  // namespace engine
