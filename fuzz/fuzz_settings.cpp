// The settings text as the game reads it at every start, on the desktop and
// in the browser, and the first save over it.
//
// Beyond not crashing, two properties hold for every input: both stores
// read the same text to the same values (one reading on every host), and
// what a save writes over the text reads back as the values it returned.
#include <cstdlib>
#include <map>

#include "fuzz_file.h"
#include "platform/settings/settings.h"

namespace {

// One page's storage, in memory.
class PageStorage final : public engine::BrowserStorage {
 public:
  std::optional<std::string> Get(const std::string& key, std::string&) override {
    auto it = items.find(key);
    if (it == items.end()) return std::nullopt;
    return it->second;
  }
  bool Set(const std::string& key, const std::string& value, std::string&) override {
    items[key] = value;
    return true;
  }
  bool Copy(const std::string& from, const std::string& to, std::string& error) override {
    if (!items.contains(from)) return false;
    return Set(to, std::string(items[from]), error);
  }
  void Remove(const std::string& key) override { items.erase(key); }
  std::vector<std::string> KeysStartingWith(const std::string& prefix) override {
    std::vector<std::string> out;
    for (const auto& [key, value] : items)
      if (key.starts_with(prefix)) out.push_back(key);
    return out;
  }
  std::map<std::string, std::string> items;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput("settings.json", data, size);
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  const engine::SettingsChanges win{{"level", {1, engine::SettingsMerge::Highest}}};

  engine::FileSettingsStore store(file);
  const std::map<std::string, int32_t> fromFile = store.Load(scene.log());
  const auto saved = store.Save(fromFile, win, scene.log());
  if (saved && engine::FileSettingsStore(file).Load(scene.log()) != *saved) std::abort();

  auto owned = std::make_unique<PageStorage>();
  PageStorage& page = *owned;
  page.items["settings"] = std::string(reinterpret_cast<const char*>(data), size);
  engine::LocalStorageSettingsStore browser(std::move(owned), "settings");
  const std::map<std::string, int32_t> fromPage = browser.Load(scene.log());
  if (fromPage != fromFile) std::abort();  // the hosts read one text differently
  const auto savedInPage = browser.Save(fromPage, win, scene.log());
  if (!savedInPage || *savedInPage != (saved ? *saved : *savedInPage)) std::abort();

  // A bad file was moved aside; the next input starts clean.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::ScratchFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
  return 0;
}
