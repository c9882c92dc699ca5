// The in-memory side of the settings: values, write-through and observers.
//
// Every change is saved before the observers hear of it, so a trace line
// for a setting is never written for a value that has not reached the store
// (a failed save has logged its error by then; the value stays in memory).
#include "platform/settings/settings.h"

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

bool MemorySettingsStore::Save(const std::map<std::string, int32_t>& values, Log& log) {
  if (failSaves_) {
    log.Error("settings not saved: the memory store is set to fail");
    return false;
  }
  stored_ = values;
  ++saves_;
  return true;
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

void Settings::SetInt(std::string_view key, int32_t value) {
  if (!IsUtf8(key)) {
    scene_.log().Error("settings key is not valid UTF-8; not stored");
    return;
  }
  std::string name(key);
  values_[name] = value;
  store_->Save(values_, scene_.log());
  Notify(name, value);
}

void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return;
  std::string name = it->first;
  values_.erase(it);
  store_->Save(values_, scene_.log());
  Notify(name, std::nullopt);
}

void Settings::DeleteAll() {
  std::map<std::string, int32_t> removed;
  removed.swap(values_);
  store_->Save(values_, scene_.log());
  for (const auto& [key, value] : removed) Notify(key, std::nullopt);
}

void Settings::Save() {
  store_->Save(values_, scene_.log());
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
