// The model dictionary: what the steps of one sequence run hand each other.
//
// The first step of the stage-load and pop-up sequences puts a new, empty
// dictionary into the shared event record as its payload
// (std::shared_ptr<ModelDictionary>); later steps add the views they create
// and the integers they read. Keys are added once ("WorldView", "Level",
// "CurrentLevel", "LevelView", "PlayerCharacterView", "CordSolverView");
// values are Ref<View class> or int32_t. The dictionary holds references
// only and lives as long as the run (or a step keeping it).
//
// Failures are the container's: adding a key that is present throws
// std::invalid_argument, reading a missing key std::out_of_range (also for
// a view that is gone), reading a value as the wrong type std::bad_any_cast.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class ModelDictionary {
 public:
  /// The dictionary `record` carries, or null when its payload is anything else.
  static std::shared_ptr<ModelDictionary> From(const engine::ioc::EventRecord& record);

  void Add(std::string key, std::any value);
  /// Adds a reference to `view`.
  template <class V>
  void AddView(const std::string& key, V& view) {
    Add(key, engine::Ref<V>(view));
  }
  bool ContainsKey(std::string_view key) const;
  const std::any& at(std::string_view key) const;

  /// The view stored under `key` as a Ref<V>.
  template <class V>
  V& View(std::string_view key) const {
    V* view = std::any_cast<const engine::Ref<V>&>(at(key)).Get();
    if (!view) throw std::out_of_range("model dictionary: '" + std::string(key) + "' is gone");
    return *view;
  }
  int32_t Int(std::string_view key) const { return std::any_cast<int32_t>(at(key)); }

  /// Keys in the order they were added.
  std::vector<std::string> Keys() const;
  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::any>> entries_;  // a handful; order matters
};
