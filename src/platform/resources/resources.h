// resources: object templates and configuration assets, loaded by resource path.
//
// Resource paths
// --------------
// Every file lives under the assets root and is addressed by its path
// relative to that root, "/"-separated, without the ".json" extension:
//   "Prefabs/World/World"   -> <root>/Prefabs/World/World.json
//   "Prefabs/[TouchInput]"  -> <root>/Prefabs/[TouchInput].json
// A path comes from code or from data files and is not trusted: an absolute
// path, a "." or ".." segment, an empty segment ("A//B", a leading or a
// trailing "/"), a backslash or a control character is refused with an error,
// so no path can reach outside the root.
//
// Templates
// ---------
// A template is one JSON object: the root node of an object tree. Data files
// may hold // and /* */ comments.
//
//   { "name": "Gap",                      // root: defaults to the last path segment
//     "tag": "Untagged",                  // default "Untagged"
//     "active": true,                     // default true
//     "keepAcrossLoads": false,           // default false
//     "transform": { "position": [0, 0, 0],   // units, relative to the parent
//                    "rotation": [0, 90, 0],  // Euler degrees (z, then x, then y),
//                                             // or {"x","y","z","w"} quaternion
//                    "scale": [1, 1, 1] },    // each key optional
//     "components": [
//       { "type": "BoxCollider", "enabled": true, "isTrigger": true, "size": [4, 2, 9] } ],
//     "children": [ { "name": "Post", ... }, ...nodes or template instances... ] }
//
// A child node has the same keys; its "name" is required. A component is an
// object with "type" (a component type registered with the TypeRegistry),
// "enabled" (default true) and the type's fields, written as reflect.h's
// FieldCodec says. Fields not given keep the component's defaults; the
// fields given are read once each, in the order the type registered them.
//
// A node may instead instantiate another template:
//
//   { "template": "Prefabs/Course/Anchor",   // the nested template
//     "name": "Anchor2",                     // name, tag, active, keepAcrossLoads and
//     "transform": { "position": [0, 0, 40] },   // transform override its root, partially
//     "overrides": {
//       "WhipStart": { "components": { "WhipStartTriggerView": { "ropeWrapDirection": "Left" } } },
//       "Post/Light": { "active": false },
//       ".": { "addComponents": [ {...} ], "addChildren": [ {...node...} ] } } }
//
// An override key is a path of child names from the nested template's root
// ("." for the root itself), as the nested template names its nodes. Its
// value may hold:
//   "name", "tag", "active", "keepAcrossLoads"   replace the node's value;
//   "transform"       replaces only the keys given (position, rotation, scale);
//   "components"      { "Type": {fields}, "Type#1": {fields} }: sets fields (and
//                     "enabled") of the node's first / second component of that
//                     exact type; other fields keep their values;
//   "addComponents"   [components] appended to the node;
//   "addChildren"     [nodes] appended to the node's children.
// The node's own keys are applied after its "." override. Overrides are
// merged into the tree when the template is loaded, so an instance reads
// every field exactly once.
//
// References. A field of type Ref<GameObject>, Ref<Transform> or
// Ref<Component> holds a path of child names starting at the root of the
// instance of the file the value is written in ("." for that root): for a
// value in a nested template, its own root; for a value in an override or
// in an added child, the root of the outer file. Paths are resolved against
// the finished instance (names after overrides), after every object and
// field exists and before anything wakes.
//
// Errors
// ------
// Bad content is one error line on the scene's log per failed load or
// instantiation, naming the file and the JSON pointer of the bad value:
//   "Prefabs/Gap.json at /components/0/size: expected [x, y, z], found an array of 2"
//   "Prefabs/Gap.json:3:14: syntax error while parsing object ..."   (JSON syntax)
// An error inside a nested template or asset names that file. Unknown keys,
// unknown component types, unknown fields, wrong value forms, references
// that find nothing (or an object without the wanted component), a missing
// or malformed nested template, a nesting cycle (the chain is named), a
// duplicate key in one object and the limits below are all errors.
// LoadTemplate checks everything that does not need the live objects (JSON,
// keys, types, field names, node values, nested templates, override
// targets); field values and references are checked when an instance is
// built. A failed instantiation leaves nothing behind: the partial instance
// is deactivated and detached inside its construction, destroyed, none of
// its components ever wakes, and the call returns nullptr.
//
// The size of an instance is bounded (resource_limits): objects, components
// and the bytes their field values build (8 for each JSON value, and each
// string's length) are counted as a template loads, each nested template's
// already counted instance added before it is copied, so a file that
// multiplies templates inside templates is refused at the first copy past a
// limit ("too many components for one instance of Prefabs/A: 99000 so far
// and 3000 more in Prefabs/B, past the limit of 100000"), long before its
// tree would fill the memory. One object carries a bounded number of
// components too.
//
// Instances
// ---------
// Instantiate builds the whole object tree inside a Scene::Construction,
// reads the fields, resolves the references, and then wakes the instance
// (Scene::Awaken: Awake and OnEnable in hierarchy order), so when it returns
// every component of an active instance is awake. It may be called from a
// component's Awake (the nested instance wakes before the call returns); it
// must not be called from a field setter while another instance is built.
// The root carries exactly the template's name; objects are created in
// hierarchy order (parents before children, children in order).
//
// Configuration assets
// --------------------
// A JSON object whose keys are the fields of a type registered with
// TypeRegistry::Plain<T> (an optional "type" key must name that type), or any
// document a loader registered for T accepts. Assets are shared, immutable
// and cached per (type, path); they may refer to other assets but not to
// objects.
//
// Ownership and lifetimes
// -----------------------
// Resources belongs to its scene (scene.Module<Resources>()) and reads the
// scene's TypeRegistry (scene.Module<TypeRegistry>()). Templates and assets
// are shared_ptr values that stay valid as long as anyone holds them; parsed
// templates and assets are cached by path until SetRoot or ClearCache (a
// failed load is not cached, so it is reported again). A template may be
// instantiated in another scene too: its types and fields are then looked up
// by name in that scene's registry. Instances belong to the scene. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/reflect/reflect.h"
#include "platform/scene/scene.h"

namespace engine {

/// Limits that keep a hostile or broken file from exhausting the stack or memory.
namespace resource_limits {
inline constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;  // bytes per JSON file
inline constexpr int kMaxJsonDepth = 128;                  // nested arrays/objects per file
inline constexpr int kMaxTemplateNesting = 32;             // templates inside templates
inline constexpr int kMaxHierarchyDepth = 256;             // object levels below a root
inline constexpr size_t kMaxObjects = 100000;              // objects in one instance
inline constexpr size_t kMaxComponents = 100000;           // components in one instance
inline constexpr size_t kMaxComponentsPerObject = 256;     // components on one object
inline constexpr size_t kMaxFieldBytes = 64u << 20;        // field values in one instance, bytes
}  // namespace resource_limits

/// A parsed template with its nested templates and overrides merged in.
/// Immutable; share it freely.
class Template {
 public:
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  /// The root's name, which every instance carries.
  const std::string& name() const;
  /// The resource path it was loaded from.
  const std::string& path() const;
  /// Number of objects in one instance.
  size_t objectCount() const;
  /// Number of components in one instance, on all its objects.
  size_t componentCount() const;

  struct Data;  // the merged tree; defined inside the module

 private:
  friend struct TemplateInternals;
  explicit Template(std::unique_ptr<const Data> data);
  std::unique_ptr<const Data> data_;
};

/// The scene's template and asset loader: scene.Module<Resources>().
class Resources {
 public:
  using AssetLoader = std::function<std::shared_ptr<const void>(
      const Json& document, ReadContext& ctx, const SourcePlace& at)>;

  /// The root is "assets" (relative to the working directory) until SetRoot:
  /// the application passes in the folder it was told to use.
  explicit Resources(Scene& scene);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  /// Changes the assets root and empties the caches.
  void SetRoot(std::filesystem::path dir);
  const std::filesystem::path& root() const { return root_; }
  /// Whether a file exists at the resource path (false for a refused path).
  bool Exists(std::string_view path) const;
  /// Forgets every cached template and asset.
  void ClearCache();

  /// nullptr when the file is missing (no log line: the caller reports), or
  /// malformed or the path is refused (one error line).
  std::shared_ptr<const Template> LoadTemplate(std::string_view path);

  /// Builds an instance under `parent` (nullptr = scene root); the template's
  /// own pose is relative to the parent. Returns the awake root, or nullptr
  /// (plus one error line) on failure. The pointer is valid until the object
  /// is destroyed (hold a Ref<GameObject> across frames).
  GameObject* Instantiate(const Template& t, Transform* parent);
  /// LoadTemplate + Instantiate; a missing template is an error line here.
  GameObject* Instantiate(std::string_view path, Transform* parent);

  /// A configuration asset of type T (see the header comment). nullptr when
  /// missing (no line) or malformed (one error line). Shared and cached.
  template <class T>
  AssetPtr<T> LoadAsset(std::string_view path) {
    return std::static_pointer_cast<const T>(LoadAsset(std::type_index(typeid(T)), path));
  }
  /// The same by type index.
  std::shared_ptr<const void> LoadAsset(std::type_index type, std::string_view path);

  /// Makes assets of type T load through `loader`, which may throw ReadError
  /// for bad content. Replaces an earlier loader and forgets cached T assets.
  template <class T>
  void RegisterAssetLoader(std::function<std::shared_ptr<const T>(
                               const Json& document, ReadContext& ctx, const SourcePlace& at)>
                               loader) {
    RegisterAssetLoader(
        std::type_index(typeid(T)),
        [loader = std::move(loader)](const Json& document, ReadContext& ctx, const SourcePlace& at)
            -> std::shared_ptr<const void> { return loader(document, ctx, at); });
  }
  void RegisterAssetLoader(std::type_index type, AssetLoader loader);

 private:
  class AssetReader;
  class InstanceBuilder;
  struct AssetKey {
    std::type_index type;
    std::string path;
    bool operator<(const AssetKey& other) const {
      return type != other.type ? type < other.type : path < other.path;
    }
  };

  TypeRegistry& registry() const;
  std::shared_ptr<const Template> LoadTemplateOrThrow(const std::string& path,
                                                      const SourcePlace* from);
  /// Loads an asset; nullptr when the file is missing. Throws on bad content.
  std::shared_ptr<const void> LoadAssetOrThrow(std::type_index type, const std::string& path,
                                               const SourcePlace* from);
  /// The asset a field names at `place`; a missing file is a ReadError there.
  std::shared_ptr<const void> LoadFieldAsset(std::type_index type, const std::string& path,
                                             const SourcePlace& place);
  std::shared_ptr<const void> ReadPlainAsset(const TypeInfo& info, const Json& document,
                                             ReadContext& ctx, const SourcePlace& at);

  Scene& scene_;
  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
  std::map<AssetKey, std::shared_ptr<const void>> assets_;
  std::map<std::type_index, AssetLoader> loaders_;
  std::vector<std::string> loadingTemplates_;  // the chain being loaded, for cycles
  std::vector<AssetKey> loadingAssets_;
};

}  // namespace engine
