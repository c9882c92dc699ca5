/*
 * Stores the pairs in a vector in insertion order and finds keys by linear search; Add refuses
 * duplicates, so a key has at most one match.
 */
#include "core/model_dictionary.h"

std::shared_ptr<ModelDictionary> ModelDictionary::From(const engine::ioc::EventRecord& record) {
  // The pointer form of any_cast yields null for an empty or different payload instead of
  // throwing.
  if (const auto* dictionary = std::any_cast<std::shared_ptr<ModelDictionary>>(&record.payload())) {
    return *dictionary;
  }
  return nullptr;
}

void ModelDictionary::Add(std::string key, std::any value) {
  // Checked before anything is moved, so a refused key leaves the entries unchanged.
  if (ContainsKey(key))
    throw std::invalid_argument("model dictionary: '" + key + "' is already present");
  entries_.emplace_back(std::move(key), std::move(value));
}

bool ModelDictionary::ContainsKey(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return true;
  }
  return false;
}

const std::any& ModelDictionary::at(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return entry.second;
  }
  throw std::out_of_range("model dictionary: no '" + std::string(key) + "'");
}

std::vector<std::string> ModelDictionary::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}
