// The browser's settings: one item of window.localStorage.
//
// Problem: a browser's store can refuse service at any time (private mode,
// blocked cookies, a full quota), two tabs of the page share it, and what is
// in it may have been edited by hand or by an older build. None of that may
// stop the game, set progress back or lose what was stored. Approach: the
// item holds the same flat JSON object as the desktop's file, read by the
// same ReadSettingsText; every save reads the item first and writes this
// tab's changes over it, as the file store does. Anything unusable is copied
// aside inside the store (so the copy is exact, NUL bytes and all) under a
// name of its own, and an item that could not be copied is never written
// over. A failed write is an error line; the values stay in memory (the
// Settings module keeps them), so the player's session goes on.
#include <algorithm>
#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/settings/settings.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace engine {
using Json = nlohmann::json;

namespace {

Result<SettingsText> ReadItem(const std::string& text) {
  if (text.size() > LocalStorageSettingsStore::kMaxTextBytes) {
    return Fail("is larger than " + std::to_string(LocalStorageSettingsStore::kMaxTextBytes) +
                " bytes");
  }
  return ReadSettingsText(text);
}

// When a damaged copy was made, from what follows "<key>.corrupt-": its UTC
// time and the number added within one second (1 for none); nullopt for a
// name the game did not make.
std::optional<std::pair<std::string, int>> CopyTime(std::string_view rest) {
  constexpr size_t kStamp = 16;  // 20270104T173357Z
  if (rest.size() < kStamp || rest[8] != 'T' || rest[kStamp - 1] != 'Z') return std::nullopt;
  int number = 1;
  if (rest.size() > kStamp) {
    const char* end = rest.data() + rest.size();
    if (rest[kStamp] != '-' || std::from_chars(rest.data() + kStamp + 1, end, number).ptr != end ||
        number < 2)
      return std::nullopt;
  }
  return std::pair<std::string, int>(rest.substr(0, kStamp), number);
}

}  // namespace

LocalStorageSettingsStore::LocalStorageSettingsStore(std::unique_ptr<BrowserStorage> storage,
                                                     std::string key)
    : storage_(std::move(storage)), key_(std::move(key)) {}

std::optional<std::string> LocalStorageSettingsStore::KeepAside(std::string& error) {
  const std::string prefix = key_ + ".corrupt-";
  std::vector<std::pair<std::pair<std::string, int>, std::string>> copies;  // oldest first
  std::set<std::string> taken;
  for (std::string& name : storage_->KeysStartingWith(prefix)) {
    taken.insert(name);
    if (std::optional<std::pair<std::string, int>> time =
            CopyTime(std::string_view(name).substr(prefix.size())))
      copies.push_back({*time, std::move(name)});
  }
  std::sort(copies.begin(), copies.end());
  // Numbered after every copy of the same second, so the order of the names
  // stays the order in which the copies were made.
  const std::string aside = DamagedCopyName(key_, [&](const std::string& name) {
    if (taken.contains(name)) return true;
    std::optional<std::pair<std::string, int>> time =
        CopyTime(std::string_view(name).substr(prefix.size()));
    return time && std::any_of(copies.begin(), copies.end(), [&](const auto& copy) {
             return copy.first.first == time->first && copy.first.second >= time->second;
           });
  });
  if (!storage_->Copy(key_, aside, error)) return std::nullopt;
  // The oldest others make room; the copy just made is always kept.
  for (size_t i = 0; i + kMaxDamagedCopies < copies.size() + 1; ++i)
    storage_->Remove(copies[i].second);
  return aside;
}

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
  Result<SettingsText> read = ReadItem(*text);
  if (!read) {
    // Moved aside, as the desktop moves a file: the copy, then the item goes.
    const std::optional<std::string> aside = KeepAside(error);
    if (aside) storage_->Remove(key_);
    log.Error("settings: local storage item '" + key_ + "' " + read.error() + "; " +
              (aside ? "kept as '" + *aside + "'"
                     : "it could not be kept aside (" + error +
                           "), so it is left as it is and settings will not be saved over it") +
              "; starting from empty settings");
    return {};
  }
  for (size_t i = 0; i < read->reset.size() && i < kResetLinesShown; ++i) {
    log.Error("settings: local storage item '" + key_ + "': " + read->reset[i] +
              "; that key is reset and the others are kept (the item as it is will be copied "
              "aside before it is next saved)");
  }
  if (read->reset.size() > kResetLinesShown) {
    log.Error("settings: local storage item '" + key_ +
              "': " + std::to_string(read->reset.size() - kResetLinesShown) +
              " more keys are reset for the same reason");
  }
  return std::move(read->values);
}

std::optional<std::map<std::string, int32_t>> LocalStorageSettingsStore::Save(
    const std::map<std::string, int32_t>& values, const SettingsChanges& changes, Log& log) {
  if (!storage_) return std::nullopt;  // said once at load
  auto fail = [&](const std::string& why) {
    log.Error("settings: cannot write local storage item '" + key_ + "': " + why +
              "; progress is kept only while the page is open");
    return std::nullopt;
  };
  // What is stored now: another tab may have saved since.
  std::string error;
  const std::optional<std::string> text = storage_->Get(key_, error);
  if (!error.empty()) return fail("what it holds cannot be read (" + error + ")");
  std::map<std::string, int32_t> stored;
  if (text) {
    Result<SettingsText> read = ReadItem(*text);
    if (!read || !read->reset.empty()) {
      const std::optional<std::string> aside = KeepAside(error);
      if (!aside) {
        return fail(std::string(read ? "the item as it is, with values that were reset,"
                                     : "the damaged item there") +
                    " could not be kept aside (" + error + ")");
      }
      if (read) {
        log.Info("settings: copied local storage item '" + key_ +
                 "' as it was, with the values that were reset, to '" + *aside + "'");
      } else {
        log.Error("settings: local storage item '" + key_ + "' " + read.error() + "; kept as '" +
                  *aside + "'; saving the settings in memory");
      }
    }
    if (read) {
      stored = std::move(read->values);
    } else {
      stored = values;
    }
  }
  std::map<std::string, int32_t> merged = MergeSettings(std::move(stored), changes);
  Json document = Json::object();
  for (const auto& [key, value] : merged) document[key] = value;
  if (!storage_->Set(key_, document.dump(), error)) return fail(error);
  return merged;
}

#if defined(__EMSCRIPTEN__)

namespace {

// clang-format off
// Each call returns a malloc'ed string: "+<text>" for an answer, "-" for no
// item, "!<reason>" when the store failed (blocked, full, missing). The
// length in bytes is given beside it, as the text may hold NUL bytes.
EM_JS(char*, LocalStorageCall, (int what, const char* first, const char* second, int* length), {
  var result = "+";
  try {
    var storage = window.localStorage;
    var a = UTF8ToString(first);
    if (what === 0) {
      var value = storage.getItem(a);
      result = value === null ? "-" : "+" + value;
    } else if (what === 1) {
      storage.setItem(a, UTF8ToString(second));
    } else if (what === 2) {
      var copied = storage.getItem(a);
      if (copied === null) throw new Error("the item is gone");
      storage.setItem(UTF8ToString(second), copied);
    } else if (what === 3) {
      storage.removeItem(a);
    } else {
      var keys = [];
      for (var i = 0; i < storage.length; ++i) {
        var name = storage.key(i);
        if (name !== null && name.startsWith(a)) keys.push(name);
      }
      result = "+" + JSON.stringify(keys);
    }
  } catch (e) {
    result = "!" + (e && e.name ? e.name + ": " + e.message : String(e));
  }
  var size = lengthBytesUTF8(result) + 1;
  var out = _malloc(size);
  stringToUTF8(result, out, size);
  HEAP32[length >> 2] = size - 1;
  return out;
});
// clang-format on

enum Call { kGet = 0, kSet = 1, kCopy = 2, kRemove = 3, kKeys = 4 };

// The answer: nullopt for no item or a failure (then `error` says why).
std::optional<std::string> Ask(Call what, const std::string& first, const std::string& second,
                               std::string& error) {
  int length = 0;
  char* text = LocalStorageCall(what, first.c_str(), second.c_str(), &length);
  const std::string answer = text ? std::string(text, static_cast<size_t>(length)) : "!no answer";
  std::free(text);
  if (answer.starts_with('!')) error = answer.substr(1);
  if (!answer.starts_with('+')) return std::nullopt;
  return answer.substr(1);
}

class LocalStorage final : public BrowserStorage {
 public:
  std::optional<std::string> Get(const std::string& key, std::string& error) override {
    return Ask(kGet, key, "", error);
  }
  bool Set(const std::string& key, const std::string& value, std::string& error) override {
    return Ask(kSet, key, value, error).has_value();
  }
  bool Copy(const std::string& from, const std::string& to, std::string& error) override {
    return Ask(kCopy, from, to, error).has_value();
  }
  void Remove(const std::string& key) override {
    std::string ignored;
    Ask(kRemove, key, "", ignored);
  }
  std::vector<std::string> KeysStartingWith(const std::string& prefix) override {
    std::string error;
    std::optional<std::string> keys = Ask(kKeys, prefix, "", error);
    std::vector<std::string> out;
    if (!keys) return out;
    const Json list = Json::parse(*keys, nullptr, false);
    if (!list.is_array()) return out;
    for (const Json& name : list)
      if (name.is_string()) out.push_back(name.get<std::string>());
    return out;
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
