// The stored text of the settings, read the same way by every store.
//
// Problem: the text comes from disk or a browser's storage and may hold
// anything, while it is the player's progress: one bad value must not cost
// the other keys, and the desktop and the browser must read any text
// alike (a second reader beside the parser, or a host that cuts the text
// at a NUL, reads some texts differently).
//
// Approach: nlohmann's parser reads the text once and a SAX handler takes
// its events: the top level must be an object; each of its values is kept
// when it is an integer in the 32-bit range and noted as reset otherwise.
// A nested value is skipped by counting its brackets as the parser reports
// them, so nothing of it is built however deep it goes. A NUL byte and
// what the parser cannot read (bad syntax, a number no double holds) make
// the whole text unusable, with the place, as ParseJsonText reports them.
#include <cstdint>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/json/json_text.h"
#include "platform/settings/settings.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// What a reset line shows of a value: never long, never the whole of a
// nested one.
std::string Shown(std::string text) {
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

class FlatObjectReader {
 public:
  explicit FlatObjectReader(std::string_view text) : text_(text) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool value) { return Scalar(value ? "true" : "false"); }
  bool number_integer(Json::number_integer_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return Scalar(std::to_string(value));
    return Integer(static_cast<int32_t>(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return Scalar(std::to_string(value));
    return Integer(static_cast<int32_t>(value));
  }
  bool number_float(Json::number_float_t, const std::string& written) { return Scalar(written); }
  bool string(std::string& value) { return Scalar(Json(value).dump()); }
  bool binary(Json::binary_t&) { return Scalar("binary data"); }
  bool start_object(size_t) { return Open("an object"); }
  bool start_array(size_t) { return Open("an array"); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    if (depth_ == 1) key_ = std::move(name);
    return true;
  }
  bool parse_error(size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) {
    why_ = "is not valid JSON (" +
           JsonParserError(text_, position, token.size(), e.id, e.what()).Describe() + ")";
    return false;
  }

  std::string& why() { return why_; }
  SettingsText Result() {
    SettingsText result;
    result.values = std::move(values_);
    for (const auto& [key, found] : reset_) {
      result.reset.push_back("the value of " + Json(key).dump() + " is not a 32-bit integer (" +
                             Shown(found) + ")");
    }
    return result;
  }

 private:
  // The top level must be an object; a value at its first level is read,
  // anything deeper belongs to a value already reset.
  bool Open(const char* what) {
    if (depth_ == 0 && std::string_view(what) != "an object") return NotAnObject();
    if (depth_ == 1) Reset(what);
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  bool Scalar(std::string found) {
    if (depth_ == 0) return NotAnObject();
    if (depth_ == 1) Reset(std::move(found));
    return true;
  }
  bool Integer(int32_t value) {
    if (depth_ == 0) return NotAnObject();
    if (depth_ == 1) {
      values_[key_] = value;  // a later repeat of the key replaces an earlier one
      reset_.erase(key_);
    }
    return true;
  }
  void Reset(std::string found) {
    values_.erase(key_);
    reset_[key_] = std::move(found);
  }
  bool NotAnObject() {
    why_ = "is not a JSON object of key -> integer";
    return false;
  }

  std::string_view text_;
  int depth_ = 0;
  std::string key_;
  std::map<std::string, int32_t> values_;
  std::map<std::string, std::string> reset_;
  std::string why_;
};

}  // namespace

Result<SettingsText> ReadSettingsText(std::string_view text) {
  if (std::optional<JsonTextError> nul = FindNulByte(text)) {
    return Fail("is not valid JSON (" + nul->Describe() + ")");
  }
  FlatObjectReader reader(text);
  bool read = false;
  try {
    read = Json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const Json::exception& e) {  // not expected: the parser reports to the reader
    reader.why() = std::string("is not valid JSON (") + e.what() + ")";
  }
  if (!read) {
    return Fail(reader.why().empty() ? std::string("is not valid JSON") : reader.why());
  }
  return reader.Result();
}

std::string DamagedCopyName(std::string_view name,
                            const std::function<bool(const std::string&)>& taken) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
  const std::string base = std::string(name) + ".corrupt-" + stamp;
  std::string candidate = base;
  for (int n = 2; taken(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace engine
