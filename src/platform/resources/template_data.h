// Internal to the resources module: the merged form of a template, and the
// helpers that read JSON files and check resource paths. Not for other modules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/resources.h"

namespace engine {

/// A failure whose message is already complete ("<file>:<line>:<col>: ...").
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One field value of a component, with where it was written.
struct FieldEntry {
  std::string name;
  size_t order = 0;             // index in TypeInfo::fields: the read order
  const Json* value = nullptr;  // inside a document the template keeps alive
  size_t bytes = 0;             // what reading it builds, roughly (FieldBytes)
  SourcePlace at;
  uint32_t referenceRoot = 0;  // node whose subtree reference paths start from
};

struct ComponentEntry {
  std::string typeName;
  const TypeInfo* type = nullptr;
  bool enabled = true;
  SourcePlace at;                  // where the component was written
  std::vector<FieldEntry> fields;  // sorted by order, each name once
};

struct NodeEntry {
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  bool keepAcrossLoads = false;
  Vec3 position{0};
  Quat rotation = Identity();
  Vec3 scale{1};
  uint32_t depth = 0;  // levels below the template's root
  std::vector<ComponentEntry> components;
  std::vector<uint32_t> children;  // indices into Template::Data::nodes
};

struct Template::Data {
  std::string path;  // "Prefabs/Gap"
  std::string file;  // "Prefabs/Gap.json", for messages
  std::shared_ptr<const Json> document;
  std::vector<std::shared_ptr<const Template>> includes;  // keep their documents alive
  std::vector<NodeEntry> nodes;                           // [0] is the root
  size_t components = 0;                                  // on all nodes together
  size_t fieldBytes = 0;                                  // of all field values together
  uint32_t depth = 0;                                     // deepest node's depth
  const TypeRegistry* registry = nullptr;
};

struct TemplateInternals {
  static const Template::Data& Of(const Template& t) { return *t.data_; }
  static std::shared_ptr<const Template> Make(std::unique_ptr<const Template::Data> data) {
    return std::shared_ptr<const Template>(new Template(std::move(data)));
  }
};

/// Why `path` is not an acceptable resource path, or nullopt when it is.
std::optional<std::string> CheckResourcePath(std::string_view path);
/// "Prefabs/Gap" -> "Prefabs/Gap.json".
inline std::string ResourceFileName(std::string_view path) {
  return std::string(path) + ".json";
}

/// Reads and parses <root>/<path>.json. nullptr when there is no such file;
/// throws LoadError for an unreadable file, a JSON syntax error (with line
/// and column), a duplicate key or nesting beyond the limits.
std::shared_ptr<const Json> ReadJsonResource(const std::filesystem::path& root,
                                             const std::string& path);

/// Expands a template document (nested templates and overrides merged in).
/// `loadNested` returns the nested template at `path`, or throws.
using NestedLoader =
    std::function<std::shared_ptr<const Template>(const std::string& path, const SourcePlace& at)>;
std::unique_ptr<const Template::Data> ParseTemplate(const TypeRegistry& registry,
                                                    const std::string& path,
                                                    std::shared_ptr<const Json> document,
                                                    const NestedLoader& loadNested);

}  // namespace engine
