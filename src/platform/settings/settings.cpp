// The in-memory side of the settings: values, write-through and observers.
//
// Every change is saved before the observers hear of it, so a trace line
// for a setting is never written for a value that has not reached the store
// (a failed save has logged its error by then; the value stays in memory).
// The changes not yet saved are kept beside the values: a save hands them
// to the store, which lays them over what is stored now (another game may
// have written since), and the values become what was stored. A failed save
// keeps them for the next one.
#include "platform/settings/settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// A key must survive the trip through a JSON file.
bool IsUtf8(std::string_view key) {
  try {
    (void)nlohmann::json(std::string(key)).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

std::map<std::string, int32_t> MergeSettings(std::map<std::string, int32_t> stored,
                                             const SettingsChanges& changes) {
  for (const auto& [key, change] : changes) {
    if (!change.value) {
      stored.erase(key);
      continue;
    }
    auto [it, added] = stored.try_emplace(key, *change.value);
    if (added) continue;
    if (change.merge == SettingsMerge::Highest)
      it->second = std::max(it->second, *change.value);
    else
      it->second = *change.value;
  }
  return stored;
}

std::optional<std::map<std::string, int32_t>> MemorySettingsStore::Save(
    const std::map<std::string, int32_t>&, const SettingsChanges& changes, Log& log) {
  if (failSaves_) {
    log.Error("settings not saved: the memory store is set to fail");
    return std::nullopt;
  }
  stored_ = MergeSettings(std::move(stored_), changes);
  ++saves_;
  return stored_;
}

Settings::Settings(Scene& scene) : Settings(scene, std::make_unique<MemorySettingsStore>()) {}

Settings::Settings(Scene& scene, std::unique_ptr<SettingsStore> store)
    : scene_(scene), store_(std::move(store)) {
  if (!store_) store_ = std::make_unique<MemorySettingsStore>();
  values_ = store_->Load(scene_.log());
}

bool Settings::HasKey(std::string_view key) const {
  return values_.contains(std::string(key));
}

int32_t Settings::GetInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? fallback : it->second;
}

void Settings::SetInt(std::string_view key, int32_t value, SettingsMerge merge) {
  if (!IsUtf8(key)) {
    scene_.log().Error("settings key is not valid UTF-8; not stored");
    return;
  }
  std::string name(key);
  values_[name] = value;
  unsaved_[name] = {value, merge};
  Flush();
  auto it = values_.find(name);
  Notify(name, it == values_.end() ? std::nullopt : std::optional<int32_t>(it->second));
}

void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return;
  std::string name = it->first;
  values_.erase(it);
  unsaved_[name] = {};
  Flush();
  Notify(name, std::nullopt);
}

void Settings::DeleteAll() {
  std::map<std::string, int32_t> removed;
  removed.swap(values_);
  for (const auto& [key, value] : removed) unsaved_[key] = {};
  Flush();
  for (const auto& [key, value] : removed) Notify(key, std::nullopt);
}

void Settings::Save() {
  Flush();
}

void Settings::Flush() {
  if (std::optional<std::map<std::string, int32_t>> stored =
          store_->Save(values_, unsaved_, scene_.log())) {
    values_ = std::move(*stored);
    unsaved_.clear();
  }
}

int Settings::AddObserver(Observer observer) {
  int id = nextObserverId_++;
  observers_.push_back({id, std::make_shared<Observer>(std::move(observer))});
  return id;
}

void Settings::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
}

void Settings::Notify(const std::string& key, std::optional<int32_t> value) {
  // Observers may add or remove observers; walk a copy.
  std::vector<Entry> snapshot = observers_;
  for (const Entry& entry : snapshot) (*entry.observer)(key, value);
}

}  // namespace engine
