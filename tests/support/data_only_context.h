// A read context for components read straight from JSON in a test: it knows
// the registry's types and nothing else, so a field that names another object
// or an asset is a ReadError at its place.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/reflect/reflect.h"

namespace test_support {

struct DataOnlyContext : engine::ReadContext {
  explicit DataOnlyContext(const engine::TypeRegistry& types) : types(types) {}
  const engine::TypeRegistry& registry() const override { return types; }
  void DeferReference(const std::string&, const engine::SourcePlace& at,
                      std::function<void(engine::GameObject&)>) override {
    throw engine::ReadError(at, "no references here");
  }
  std::shared_ptr<const void> LoadAsset(std::type_index, const std::string&,
                                        const engine::SourcePlace& at) override {
    throw engine::ReadError(at, "no assets here");
  }
  const engine::TypeRegistry& types;
};

}  // namespace test_support
