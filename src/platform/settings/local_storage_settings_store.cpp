// The browser's settings: one item of window.localStorage.
//
// Problem: a browser's store can refuse service at any time (private mode,
// blocked cookies, a full quota), and what is in it may have been edited by
// hand or by an older build. Neither may stop the game or lose progress that
// is still in memory. Approach: the item holds the same flat JSON object as
// the desktop's file; reading it checks every value, and anything unusable
// is copied aside under "<key>.corrupt" before the game starts empty. A
// failed write is an error line; the values stay in memory (the Settings
// module keeps them), so the player's session goes on.
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/settings/settings.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace engine {
using Json = nlohmann::json;

namespace {

// Parses the item's text; nullopt and `why` on anything unusable. Nested
// values are refused while parsing, so no depth of nesting is ever built.
std::optional<std::map<std::string, int32_t>> ParseItem(const std::string& text, std::string& why) {
  bool nested = false;
  Json document;
  try {
    // The top-level object starts at depth 0; anything that opens below it
    // is nested, and neither it nor anything inside it is kept.
    document = Json::parse(text, [&](int depth, Json::parse_event_t event, Json&) {
      const bool opens =
          event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
      if (opens && depth >= 1) nested = true;
      return !(opens && depth >= 1) && depth <= 1;
    });
  } catch (const Json::exception& e) {  // a syntax error, or a number no double holds
    std::string what = e.what();
    const size_t at = what.find("parse error");
    why = "is not valid JSON (" + (at == std::string::npos ? what : what.substr(at)) + ")";
    return std::nullopt;
  }
  if (!document.is_object()) {
    why = "is not a JSON object";
    return std::nullopt;
  }
  if (nested) {
    why = "holds a nested value";
    return std::nullopt;
  }
  std::map<std::string, int32_t> values;
  for (const auto& [key, value] : document.items()) {
    const bool fits = value.is_number_integer() &&
                      (value.is_number_unsigned()
                           ? value.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                           : value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                 value.get<int64_t>() <= std::numeric_limits<int32_t>::max());
    if (!fits) {
      why = "has a value for '" + key + "' that is not an integer in the 32-bit range";
      return std::nullopt;
    }
    values[key] = static_cast<int32_t>(value.get<int64_t>());
  }
  return values;
}

}  // namespace

LocalStorageSettingsStore::LocalStorageSettingsStore(std::unique_ptr<BrowserStorage> storage,
                                                     std::string key)
    : storage_(std::move(storage)), key_(std::move(key)) {}

std::map<std::string, int32_t> LocalStorageSettingsStore::Load(Log& log) {
  if (!storage_) {
    log.Error("settings: no browser storage; progress is kept only while the page is open");
    return {};
  }
  std::string error;
  const std::optional<std::string> text = storage_->Get(key_, error);
  if (!error.empty()) {
    log.Error("settings: cannot read local storage item '" + key_ + "': " + error +
              "; progress is kept only while the page is open");
    return {};
  }
  if (!text) return {};
  std::string why;
  std::optional<std::map<std::string, int32_t>> values;
  if (text->size() > kMaxTextBytes) {
    why = "is larger than " + std::to_string(kMaxTextBytes) + " bytes";
  } else {
    values = ParseItem(*text, why);
  }
  if (values) return *values;
  const std::string aside = key_ + ".corrupt";
  std::string asideError;
  const bool kept = storage_->Set(aside, *text, asideError);
  log.Error("settings: local storage item '" + key_ + "' " + why + "; " +
            (kept ? "kept as '" + aside + "'" : "could not keep it aside (" + asideError + ")") +
            "; starting from empty settings");
  return {};
}

bool LocalStorageSettingsStore::Save(const std::map<std::string, int32_t>& values, Log& log) {
  if (!storage_) return false;  // said once at load
  Json document = Json::object();
  for (const auto& [key, value] : values) document[key] = value;
  std::string error;
  if (storage_->Set(key_, document.dump(), error)) return true;
  log.Error("settings: cannot write local storage item '" + key_ + "': " + error +
            "; progress is kept only while the page is open");
  return false;
}

#if defined(__EMSCRIPTEN__)

namespace {

// clang-format off
// Each call returns a malloc'ed string: "+<text>" for an item, "-" for none,
// "!<reason>" when the store failed (blocked, full, missing).
EM_JS(char*, LocalStorageGet, (const char* key), {
  var result;
  try {
    var value = window.localStorage.getItem(UTF8ToString(key));
    result = value === null ? "-" : "+" + value;
  } catch (e) {
    result = "!" + (e && e.name ? e.name + ": " + e.message : String(e));
  }
  var size = lengthBytesUTF8(result) + 1;
  var out = _malloc(size);
  stringToUTF8(result, out, size);
  return out;
});

EM_JS(char*, LocalStorageSet, (const char* key, const char* value), {
  var result = "+";
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
  } catch (e) {
    result = "!" + (e && e.name ? e.name + ": " + e.message : String(e));
  }
  var size = lengthBytesUTF8(result) + 1;
  var out = _malloc(size);
  stringToUTF8(result, out, size);
  return out;
});

// clang-format on

std::string TakeString(char* text) {
  std::string s = text ? text : "!no answer";
  std::free(text);
  return s;
}

class LocalStorage final : public BrowserStorage {
 public:
  std::optional<std::string> Get(const std::string& key, std::string& error) override {
    const std::string answer = TakeString(LocalStorageGet(key.c_str()));
    if (answer.starts_with('!')) error = answer.substr(1);
    if (!answer.starts_with('+')) return std::nullopt;
    return answer.substr(1);
  }
  bool Set(const std::string& key, const std::string& value, std::string& error) override {
    const std::string answer = TakeString(LocalStorageSet(key.c_str(), value.c_str()));
    if (answer.starts_with('+')) return true;
    error = answer.substr(1);
    return false;
  }
};

}  // namespace

std::unique_ptr<BrowserStorage> MakeLocalStorage() {
  return std::make_unique<LocalStorage>();
}

#else

std::unique_ptr<BrowserStorage> MakeLocalStorage() {
  return nullptr;
}

#endif

}  // namespace engine
