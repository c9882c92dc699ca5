// Loading templates and assets by resource path, with caches.
//
// Problem: templates include templates and assets refer to assets, so a
// load is recursive; a cycle must be caught and named rather than recurse
// until the stack runs out, and one failed load must produce exactly one
// error line however deep the fault sits.
//
// Approach: internal loads throw (ReadError with a JSON place, LoadError
// with a finished message) and only the public entry points catch, so the
// innermost fault is what gets reported, once. The chain of templates (and
// of assets) being loaded is kept on a stack; meeting a path already on it
// is a cycle. Successful loads are cached by path (assets by type and path);
// failures are not, so they are reported every time, as a fresh load would.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/resources/template_data.h"

namespace engine {

// ---------------------------------------------------------------- Template

Template::Template(std::unique_ptr<const Data> data) : data_(std::move(data)) {}
Template::~Template() = default;
const std::string& Template::name() const {
  // Relies on node 0 being the root and on the tree never being empty.
  return data_->nodes[0].name;
}
const std::string& Template::path() const {
  return data_->path;
}
size_t Template::objectCount() const {
  return data_->nodes.size();
}
size_t Template::componentCount() const {
  return data_->components;
}

// ---------------------------------------------------------------- assets

// Reads asset fields: other assets load through Resources; objects do not exist.
class Resources::AssetReader final : public ReadContext {
 public:
  AssetReader(Resources& resources, const TypeRegistry& registry)
      : resources_(resources), registry_(registry) {}
  const TypeRegistry& registry() const override { return registry_; }
  // Throws at once instead of queuing the callback, so a field that needs an object fails at its
  // own place in the asset file.
  void DeferReference(const std::string&, const SourcePlace& place,
                      std::function<void(GameObject&)>) override {
    throw ReadError(place, "a configuration asset cannot refer to objects");
  }
  // Goes back through the loader that is already running, so the nested load sees the same cache
  // and the same chain, and a missing file becomes an error at the field.
  std::shared_ptr<const void> LoadAsset(std::type_index type, const std::string& path,
                                        const SourcePlace& place) override {
    return resources_.LoadFieldAsset(type, path, place);
  }

 private:
  Resources& resources_;
  const TypeRegistry& registry_;
};

namespace {

// Pops the load chain however the load ends.
template <class Stack>
struct ChainEntry {
  Stack& stack;
  // If push_back throws, the constructor has not finished and the destructor does not run, so
  // pushes and pops stay paired.
  ChainEntry(Stack& s, typename Stack::value_type entry) : stack(s) {
    stack.push_back(std::move(entry));
  }
  ~ChainEntry() { stack.pop_back(); }
};

std::string BadPath(std::string_view path, const std::string& why) {
  return "bad resource path \"" + std::string(path) + "\": " + why;
}

// With a place, the error points at the value that asked for the load. Without one the call came
// from a public entry point and the message has to stand alone.
[[noreturn]] void Fail(const SourcePlace* from, const std::string& message) {
  if (from) throw ReadError(*from, message);
  throw LoadError(message);
}

std::string MissingHint(const std::string& path) {
  // "Prefabs/Gap.json" would be looked up as "Prefabs/Gap.json.json", hence the hint. A path of
  // just ".json" has 5 characters and gets none.
  return path.size() > 5 && path.ends_with(".json") ? " (resource paths have no extension)" : "";
}

}  // namespace

// ---------------------------------------------------------------- Resources

Resources::Resources(Scene& scene) : scene_(scene) {
  // Created first, so the registry outlives the templates cached here.
  scene_.Module<TypeRegistry>();
}

Resources::~Resources() = default;

TypeRegistry& Resources::registry() const {
  return scene_.Module<TypeRegistry>();
}

void Resources::SetRoot(std::filesystem::path dir) {
  root_ = std::move(dir);
  // Cache keys are relative to the root, so entries from the old folder would answer for files in
  // the new one. Registered loaders stay.
  ClearCache();
}

void Resources::ClearCache() {
  templates_.clear();
  assets_.clear();
}

bool Resources::Exists(std::string_view path) const {
  // A returned reason converts to true, so this branch means the path was refused.
  if (CheckResourcePath(path)) return false;
  std::error_code ec;
  // The error_code overload turns file-system failures into false instead of an exception.
  return std::filesystem::is_regular_file(root_ / ResourceFileName(path), ec);
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
  if (auto why = CheckResourcePath(path)) {
    scene_.log().Error(BadPath(path, *why));
    return nullptr;
  }
  try {
    return LoadTemplateOrThrow(std::string(path), nullptr);
  } catch (const std::exception& e) {
    scene_.log().Error(e.what());
    return nullptr;
  }
}

GameObject* Resources::Instantiate(std::string_view path, Transform* parent) {
  if (auto why = CheckResourcePath(path)) {
    scene_.log().Error(BadPath(path, *why));
    return nullptr;
  }
  // This local pointer keeps the template alive through the whole build, even if a component's
  // Awake clears the cache.
  std::shared_ptr<const Template> t;
  try {
    t = LoadTemplateOrThrow(std::string(path), nullptr);
  } catch (const std::exception& e) {
    scene_.log().Error(e.what());
    return nullptr;
  }
  // A missing file arrives as null rather than as an exception, so it needs its own log line here.
  if (!t) {
    scene_.log().Error("no template \"" + std::string(path) + "\" in " + root_.string() +
                       MissingHint(std::string(path)));
    return nullptr;
  }
  return Instantiate(*t, parent);
}

// Returns null only for a missing file; other failures throw. The path must already have passed
// CheckResourcePath: the public entry points and loadNested both see to that.
std::shared_ptr<const Template> Resources::LoadTemplateOrThrow(const std::string& path,
                                                               const SourcePlace* from) {
  if (auto cached = templates_.find(path); cached != templates_.end()) return cached->second;
  auto onChain = std::find(loadingTemplates_.begin(), loadingTemplates_.end(), path);
  // The message starts at the first occurrence, not at the outermost template: with A, B, C
  // loading and C including B, it reads "B includes C includes B".
  if (onChain != loadingTemplates_.end()) {
    std::string chain;
    for (auto it = onChain; it != loadingTemplates_.end(); ++it) chain += *it + " includes ";
    chain += path;
    Fail(from, "template cycle: " + chain);
  }
  // The chain holds only templates still in progress, so its length is the recursion depth. With a
  // limit of 32, the load that finds 32 entries is refused. A cached template returned earlier and
  // adds no recursion.
  if (from && static_cast<int>(loadingTemplates_.size()) >= resource_limits::kMaxTemplateNesting) {
    throw ReadError(*from, "templates nested more than " +
                               std::to_string(resource_limits::kMaxTemplateNesting) + " deep");
  }

  std::shared_ptr<const Json> document = ReadJsonResource(root_, path);
  if (!document) return nullptr;

  // Must stay alive across ParseTemplate, which calls loadNested and so re-enters this function.
  // It is pushed after the read, so a missing file never touches the chain.
  ChainEntry entry(loadingTemplates_, path);
  NestedLoader loadNested = [this](const std::string& nested, const SourcePlace& at) {
    if (auto why = CheckResourcePath(nested)) throw ReadError(at, BadPath(nested, *why));
    std::shared_ptr<const Template> t = LoadTemplateOrThrow(nested, &at);
    if (!t) throw ReadError(at, "no template \"" + nested + "\"" + MissingHint(nested));
    return t;
  };
  std::shared_ptr<const Template> loaded =
      TemplateInternals::Make(ParseTemplate(registry(), path, std::move(document), loadNested));
  // Reached only when parsing succeeded. Nested templates were cached by their own calls and stay
  // cached even if the outer one fails.
  templates_.emplace(path, loaded);
  return loaded;
}

std::shared_ptr<const void> Resources::LoadAsset(std::type_index type, std::string_view path) {
  if (auto why = CheckResourcePath(path)) {
    scene_.log().Error(BadPath(path, *why));
    return nullptr;
  }
  try {
    return LoadAssetOrThrow(type, std::string(path), nullptr);
  } catch (const std::exception& e) {
    scene_.log().Error(e.what());
    return nullptr;
  }
}

void Resources::RegisterAssetLoader(std::type_index type, AssetLoader loader) {
  loaders_[type] = std::move(loader);
  // Drops what the old loader produced for this type under every path. Cached assets of other
  // types are kept.
  std::erase_if(assets_, [type](const auto& entry) { return entry.first.type == type; });
}

std::shared_ptr<const void> Resources::LoadAssetOrThrow(std::type_index type,
                                                        const std::string& path,
                                                        const SourcePlace* from) {
  if (from) {
    // Paths from fields come straight from data and are checked here; LoadAsset has checked its
    // own before calling with a null place.
    if (auto why = CheckResourcePath(path)) Fail(from, BadPath(path, *why));
  }
  AssetKey key{type, path};
  if (auto cached = assets_.find(key); cached != assets_.end()) return cached->second;

  const TypeRegistry& types = registry();
  auto loader = loaders_.find(type);
  const TypeInfo* plain = types.Find(type);
  // A registered loader wins over the plain form. Testing this before the file is read means an
  // unloadable type is reported even when the file is missing.
  if (loader == loaders_.end() && (!plain || !plain->create)) {
    Fail(from, "no way to load an asset of type " + types.NameOf(type) +
                   " (register it with TypeRegistry::Plain or Resources::RegisterAssetLoader)");
  }
  // Both type and path must match, since one file may be read as two types without that being a
  // cycle.
  auto onChain = std::find_if(loadingAssets_.begin(), loadingAssets_.end(),
                              [&](const AssetKey& k) { return k.type == type && k.path == path; });
  if (onChain != loadingAssets_.end()) {
    std::string chain;
    for (auto it = onChain; it != loadingAssets_.end(); ++it) chain += it->path + " uses ";
    Fail(from, "asset cycle: " + chain + path);
  }

  std::shared_ptr<const Json> document = ReadJsonResource(root_, path);
  if (!document) return nullptr;

  // Takes a copy of the key, because the original is still needed for the cache entry below.
  ChainEntry entry(loadingAssets_, key);
  AssetReader reader(*this, types);
  SourcePlace at{ResourceFileName(path), ""};
  // The document is released when this function returns, so a loader must copy what it keeps and
  // not hold references into it.
  std::shared_ptr<const void> asset = loader != loaders_.end()
                                          ? loader->second(*document, reader, at)
                                          : ReadPlainAsset(*plain, *document, reader, at);
  // Null means "file missing" to the callers, so a loader's null must not pass through as a
  // result.
  if (!asset) throw ReadError(at, "the loader for " + types.NameOf(type) + " returned nothing");
  assets_.emplace(std::move(key), asset);
  return asset;
}

std::shared_ptr<const void> Resources::LoadFieldAsset(std::type_index type, const std::string& path,
                                                      const SourcePlace& place) {
  std::shared_ptr<const void> asset = LoadAssetOrThrow(type, path, &place);
  if (!asset) throw ReadError(place, "no asset \"" + path + "\"");
  return asset;
}

std::shared_ptr<const void> Resources::ReadPlainAsset(const TypeInfo& info, const Json& document,
                                                      ReadContext& ctx, const SourcePlace& at) {
  if (!document.is_object()) {
    throw ReadError(at, "a " + info.name + " asset is a JSON object of its fields, found " +
                            reflect_detail::KindOf(document));
  }
  // All keys are checked before the object is created, so a misspelt field is reported before any
  // field is read or any further asset loaded.
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() == "type") {
      if (!it->is_string() || it->get<std::string>() != info.name) {
        throw ReadError(ChildKey(at, "type"),
                        "this asset is read as a " + info.name + ", but \"type\" says " +
                            (it->is_string() ? it->get<std::string>() : it->dump()));
      }
    } else if (!info.FindField(it.key())) {
      throw ReadError(ChildKey(at, it.key()), info.name + " has no field \"" + it.key() + "\"");
    }
  }
  // create is set here: LoadAssetOrThrow refuses a type that has neither a loader nor a create
  // function.
  std::shared_ptr<void> value = info.create();
  // Walks the registered fields, not the document, so the read order does not depend on the order
  // of keys in the file. Absent fields keep what create gave them.
  for (const FieldInfo& field : info.fields) {
    if (auto it = document.find(field.name); it != document.end()) {
      field.read(value.get(), *it, ctx, ChildKey(at, field.name));
    }
  }
  return value;
}

}  // namespace engine
