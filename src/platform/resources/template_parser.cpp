// Turning a template document into its merged object tree.
//
// Problem: a template may include other templates and change their nodes
// through overrides, and every field of an instance must be read exactly
// once (a deferred reference keeps the address of the field it fills, so a
// vector field read twice would leave it pointing at freed elements). Errors
// must name the file and place the offending value was written in, which for
// an override is the outer file, not the nested one.
//
// Approach: the document is expanded into a flat list of NodeEntry (index 0
// is the root, children by index). A nested template, itself already
// expanded and cached, is copied in with its indices shifted; then the
// outer file's overrides are applied to the copy. Override paths are all
// resolved before any override is applied, against the names the nested
// template gives, so the result does not depend on the order of the keys.
// Every field value keeps a pointer to its JSON (documents stay alive with
// the template), the place it was written and the node its reference paths
// start from: the root of the file it was written in. Within one expansion
// that root is node 0; copying shifts it with the rest.
//
// Everything that can be checked without live objects is checked here:
// keys, component types, field names, node values (name, tag, active,
// transform), nested templates and override targets. Field values need a
// live component and are read when an instance is built.
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <span>

#include "platform/resources/template_data.h"

namespace engine {
namespace {

// These tables do double duty: CheckKeys tests a document's keys against them and prints them, in
// this order, in its error. A key read elsewhere but missing here would be rejected before its
// reader runs.
constexpr std::string_view kNodeKeys[] = {"name",      "tag",        "active",  "keepAcrossLoads",
                                          "transform", "components", "children"};
// "components" and "children" are absent because an instance takes both from the nested template;
// CheckKeys turns either one into a hint about overrides.
constexpr std::string_view kInstanceKeys[] = {"template",        "name",      "tag",      "active",
                                              "keepAcrossLoads", "transform", "overrides"};
// Here "components" is an object that edits existing components, while "addComponents" and
// "addChildren" are arrays that append.
constexpr std::string_view kOverrideKeys[] = {
    "name",      "tag",        "active",        "keepAcrossLoads",
    "transform", "components", "addComponents", "addChildren"};
constexpr std::string_view kTransformKeys[] = {"position", "rotation", "scale"};

std::string Join(std::span<const std::string_view> words) {
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

// `j` must be a JSON object, since the iterator's key() has no meaning on an array or scalar;
// callers test is_object() first. Throws at the first key missing from `allowed`, with that key's
// own place.
void CheckKeys(const Json& j, const SourcePlace& at, std::span<const std::string_view> allowed,
               const char* what) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    std::string hint = std::string(what) + " has " + Join(allowed);
    // Comparing addresses identifies the table itself, so the special hint appears for template
    // instances and not for other objects that happen to lack these keys.
    if (allowed.data() == kInstanceKeys && (key == "components" || key == "children")) {
      // For "children" the hint reads "overrides": {".": {"addChildren": [...]}}. The cast to
      // unsigned char is required because toupper is undefined for negative values, and a plain
      // char may be negative.
      hint = "a template instance adds " + key + " through \"overrides\": {\".\": {\"add" +
             static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) + key.substr(1) +
             "\": [...]}}";
    }
    throw ReadError(ChildKey(at, key), "unknown key \"" + key + "\" (" + hint + ")");
  }
}

// Roughly what reading `value` into a field builds, in bytes: 8 for each
// value, and each string's or key's length on top. Every instance reads its
// fields again, so this is what a nested template costs each time it is
// copied.
size_t FieldBytes(const Json& value) {
  size_t bytes = 8;
  if (value.is_string()) {
    bytes += value.get_ref<const std::string&>().size();
  } else if (value.is_array()) {
    for (const Json& element : value) bytes += FieldBytes(element);
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      bytes += it.key().size() + FieldBytes(it.value());
  }
  return bytes;
}

// "Prefabs/Gap" gives "Gap", and a path without a slash is returned whole. The result is a view
// into `path`, so the caller copies it before the path goes away.
std::string_view LastSegment(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Transform values need no objects; anything that asks for one is a mistake.
class NoObjectsContext final : public ReadContext {
 public:
  // Keeps a reference, so the registry must outlive the context.
  explicit NoObjectsContext(const TypeRegistry& registry) : registry_(registry) {}
  const TypeRegistry& registry() const override { return registry_; }
  void DeferReference(const std::string&, const SourcePlace& place,
                      std::function<void(GameObject&)>) override {
    throw ReadError(place, "a reference is not allowed here");
  }
  std::shared_ptr<const void> LoadAsset(std::type_index, const std::string&,
                                        const SourcePlace& place) override {
    throw ReadError(place, "an asset is not allowed here");
  }

 private:
  const TypeRegistry& registry_;
};

class Parser {
 public:
  Parser(const TypeRegistry& registry, const NestedLoader& loadNested, Template::Data& data)
      : registry_(registry), loadNested_(loadNested), data_(data), values_(registry) {}

  // The document's root must become node 0, because SetValue records 0 as the reference root of
  // the fields written in this file. That holds when `data_.nodes` starts empty.
  void Root(const Json& document) { ParseNode(document, SourcePlace{data_.file, ""}, 0, true); }

 private:
  // Returns the node's index in `data_.nodes`. Mutually recursive with ParsePlain, and with
  // ParseInstance by way of addChildren.
  uint32_t ParseNode(const Json& j, const SourcePlace& at, uint32_t depth, bool isRoot) {
    if (!j.is_object()) {
      throw ReadError(at, std::string(isRoot ? "a template" : "a child") +
                              " is a JSON object, found " + reflect_detail::KindOf(j));
    }
    // Tested before descending, so the recursion is bounded too. The root has depth 0, and a node
    // exactly at the limit is still accepted.
    if (depth > static_cast<uint32_t>(resource_limits::kMaxHierarchyDepth)) {
      throw ReadError(at, "objects nested deeper than " +
                              std::to_string(resource_limits::kMaxHierarchyDepth) + " levels");
    }
    // The mere presence of "template" selects the instance form, whatever its value; a wrong value
    // is then reported at that key.
    return j.contains("template") ? ParseInstance(j, at, depth, isRoot)
                                  : ParsePlain(j, at, depth, isRoot);
  }

  uint32_t ParsePlain(const Json& j, const SourcePlace& at, uint32_t depth, bool isRoot) {
    CheckKeys(j, at, kNodeKeys, "a node");
    if (!isRoot && !j.contains("name")) throw ReadError(at, "a child needs a \"name\"");
    NodeEntry node;
    node.depth = depth;
    if (isRoot) node.name = std::string(LastSegment(data_.path));
    ReadNodeValues(node, j, at);
    size_t components = 0;
    const auto list = j.find("components");
    if (list != j.end()) {
      components = reflect_detail::ReadArraySize(*list, ChildKey(at, "components"));
      CheckComponentsOnObject(0, components, ChildKey(at, "components"));
    }
    uint32_t index = Reserve({1, components, 0}, at, " here");
    if (list != j.end()) {
      SourcePlace place = ChildKey(at, "components");
      for (size_t i = 0; i < components; ++i)
        node.components.push_back(ParseComponent((*list)[i], place.Child(i)));
    }
    data_.nodes.push_back(std::move(node));
    if (auto it = j.find("children"); it != j.end()) {
      SourcePlace place = ChildKey(at, "children");
      const size_t count = reflect_detail::ReadArraySize(*it, place);
      for (size_t i = 0; i < count; ++i) {
        uint32_t child = ParseNode((*it)[i], place.Child(i), depth + 1, false);
        data_.nodes[index].children.push_back(child);
      }
    }
    return index;
  }

  uint32_t ParseInstance(const Json& j, const SourcePlace& at, uint32_t depth, bool isRoot) {
    CheckKeys(j, at, kInstanceKeys, "a template instance");
    SourcePlace templateAt = ChildKey(at, "template");
    const std::string nestedPath = reflect_detail::ReadResourcePath(j["template"], templateAt);
    std::shared_ptr<const Template> nested = loadNested_(nestedPath, templateAt);
    const Template::Data& inner = TemplateInternals::Of(*nested);
    if (depth + inner.depth > static_cast<uint32_t>(resource_limits::kMaxHierarchyDepth)) {
      throw ReadError(templateAt, "objects nested deeper than " +
                                      std::to_string(resource_limits::kMaxHierarchyDepth) +
                                      " levels");
    }
    uint32_t offset = Reserve({inner.nodes.size(), inner.components, inner.fieldBytes}, templateAt,
                              " in " + nestedPath);
    data_.includes.push_back(nested);
    for (const NodeEntry& source : inner.nodes) {
      NodeEntry copy = source;
      copy.depth += depth;
      for (uint32_t& child : copy.children) child += offset;
      for (ComponentEntry& component : copy.components) {
        for (FieldEntry& field : component.fields) field.referenceRoot += offset;
      }
      data_.nodes.push_back(std::move(copy));
    }
    if (isRoot) data_.nodes[offset].name = std::string(LastSegment(data_.path));
    if (auto it = j.find("overrides"); it != j.end()) {
      ApplyOverrides(offset, *it, ChildKey(at, "overrides"), nestedPath);
    }
    ReadNodeValues(data_.nodes[offset], j, at);
    return offset;
  }

  struct Size {
    size_t objects = 0, components = 0, fieldBytes = 0;
  };

  // Counts what `more` adds to the instance (what `from` brings, for the
  // message) before any of it is built, and refuses it past what one
  // instance may hold; nested templates arrive already counted, so their
  // instances are multiplied out here. Returns the index the first new
  // object will have.
  uint32_t Reserve(const Size& more, const SourcePlace& at, const std::string& from) {
    const auto check = [&](const char* what, size_t sofar, size_t added, size_t limit) {
      if (sofar + added <= limit) return;
      throw ReadError(at, std::string("too many ") + what + " for one instance of " + data_.path +
                              ": " + std::to_string(sofar) + " so far and " +
                              std::to_string(added) + " more" + from + ", past the limit of " +
                              std::to_string(limit));
    };
    check("objects", data_.nodes.size(), more.objects, resource_limits::kMaxObjects);
    check("components", data_.components, more.components, resource_limits::kMaxComponents);
    check("bytes of field values", data_.fieldBytes, more.fieldBytes,
          resource_limits::kMaxFieldBytes);
    data_.components += more.components;
    data_.fieldBytes += more.fieldBytes;
    return static_cast<uint32_t>(data_.nodes.size());
  }

  // Components look for one another on their object (each collider for a
  // Rigidbody, say), so an object's start costs the square of its number of
  // components: 20,000 colliders on one took seconds.
  static void CheckComponentsOnObject(size_t already, size_t more, const SourcePlace& at) {
    if (already + more <= resource_limits::kMaxComponentsPerObject) return;
    throw ReadError(at, std::to_string(already + more) + " components on one object" +
                            (already ? " (" + std::to_string(already) + " before these)" : "") +
                            ", past the limit of " +
                            std::to_string(resource_limits::kMaxComponentsPerObject));
  }

  // name, tag, active, keepAcrossLoads and transform: only the keys present.
  void ReadNodeValues(NodeEntry& node, const Json& j, const SourcePlace& at) {
    // An absent key leaves the node's current value alone, which lets the same function fill a
    // fresh node and patch a copied one.
    if (auto it = j.find("name"); it != j.end())
      FieldCodec<std::string>::Read(*it, node.name, values_, ChildKey(at, "name"));
    if (auto it = j.find("tag"); it != j.end())
      FieldCodec<std::string>::Read(*it, node.tag, values_, ChildKey(at, "tag"));
    if (auto it = j.find("active"); it != j.end())
      FieldCodec<bool>::Read(*it, node.active, values_, ChildKey(at, "active"));
    if (auto it = j.find("keepAcrossLoads"); it != j.end()) {
      FieldCodec<bool>::Read(*it, node.keepAcrossLoads, values_, ChildKey(at, "keepAcrossLoads"));
    }
    if (auto it = j.find("transform"); it != j.end()) {
      SourcePlace place = ChildKey(at, "transform");
      if (!it->is_object())
        throw ReadError(place,
                        std::string("expected an object, found ") + reflect_detail::KindOf(*it));
      CheckKeys(*it, place, kTransformKeys, "a transform");
      // The parts are independent: an override that gives just "position" keeps the nested
      // rotation and scale.
      if (auto p = it->find("position"); p != it->end())
        FieldCodec<Vec3>::Read(*p, node.position, values_, ChildKey(place, "position"));
      if (auto r = it->find("rotation"); r != it->end())
        FieldCodec<Quat>::Read(*r, node.rotation, values_, ChildKey(place, "rotation"));
      if (auto s = it->find("scale"); s != it->end())
        FieldCodec<Vec3>::Read(*s, node.scale, values_, ChildKey(place, "scale"));
    }
  }

  // The result refers to the registry's own entry, not to `name`, so callers may pass a temporary
  // and compare types by address.
  const TypeInfo& ComponentType(const Json& name, const SourcePlace& at) {
    if (!name.is_string())
      throw ReadError(
          at, std::string("expected a component type name, found ") + reflect_detail::KindOf(name));
    const TypeInfo* type = registry_.Find(name.get<std::string>());
    if (!type) throw ReadError(at, "unknown component type \"" + name.get<std::string>() + "\"");
    if (!type->isComponent) throw ReadError(at, "\"" + type->name + "\" is not a component type");
    return *type;
  }

  ComponentEntry ParseComponent(const Json& j, const SourcePlace& at) {
    if (!j.is_object())
      throw ReadError(
          at, std::string("a component is a JSON object, found ") + reflect_detail::KindOf(j));
    auto typeIt = j.find("type");
    if (typeIt == j.end()) throw ReadError(at, "a component needs a \"type\"");
    ComponentEntry component;
    // The type is resolved before the loop because SetValue checks field names against it,
    // wherever "type" stands among the keys.
    component.type = &ComponentType(*typeIt, ChildKey(at, "type"));
    component.typeName = component.type->name;
    component.at = at;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "type") continue;
      SetValue(component, it.key(), *it, ChildKey(at, it.key()));
    }
    return component;
  }

  // "enabled" or a field of the component's type, written in this file.
  void SetValue(ComponentEntry& component, const std::string& key, const Json& value,
                const SourcePlace& at) {
    if (key == "enabled") {
      FieldCodec<bool>::Read(value, component.enabled, values_, at);
      return;
    }
    const FieldInfo* info = component.type->FindField(key);
    if (!info) throw ReadError(at, component.typeName + " has no field \"" + key + "\"");
    FieldEntry field;
    field.name = key;
    field.order = static_cast<size_t>(info - component.type->fields.data());
    field.value = &value;
    field.bytes = FieldBytes(value);
    field.at = at;
    field.referenceRoot = 0;  // this file's root
    auto& fields = component.fields;
    auto same = std::find_if(fields.begin(), fields.end(),
                             [&](const FieldEntry& f) { return f.name == key; });
    if (same != fields.end()) data_.fieldBytes -= same->bytes;
    Reserve({0, 0, field.bytes}, at, " here");
    if (same != fields.end()) {
      *same = std::move(field);
      return;
    }
    auto after = std::find_if(fields.begin(), fields.end(),
                              [&](const FieldEntry& f) { return f.order > field.order; });
    fields.insert(after, std::move(field));
  }

  void ApplyOverrides(uint32_t instanceRoot, const Json& overrides, const SourcePlace& at,
                      const std::string& nestedPath) {
    if (!overrides.is_object()) {
      throw ReadError(at, std::string("expected an object of node paths, found ") +
                              reflect_detail::KindOf(overrides));
    }
    // Holds an index rather than a reference, since applying one target can append nodes and move
    // the others.
    struct Target {
      uint32_t node;
      const Json* value;
      SourcePlace at;
    };
    std::vector<Target> targets;
    // Resolving first matters when a node is renamed: if "Gap" becomes "Hole" in one override,
    // "Gap/Top" in another is still found. It also means that objects added by these overrides
    // cannot be targets here.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      SourcePlace place = ChildKey(at, it.key());
      uint32_t node = FindNode(instanceRoot, it.key(), place, nestedPath);
      targets.push_back({node, &*it, std::move(place)});
    }
    for (const Target& t : targets) ApplyOverride(t.node, *t.value, t.at);
  }

  // Walks down from `root` one name at a time. For "A/B" it finds "A" among the root's children,
  // then "B" among A's. If siblings share a name, the first one is taken.
  uint32_t FindNode(uint32_t root, const std::string& path, const SourcePlace& at,
                    const std::string& nestedPath) {
    if (path == ".") return root;
    uint32_t node = root;
    size_t start = 0;
    while (true) {
      size_t slash = path.find('/', start);
      std::string_view name = std::string_view(path).substr(
          start, slash == std::string::npos ? path.npos : slash - start);
      // Catches an empty path, a leading or doubled slash, and a trailing one, where `start`
      // equals the length and substr yields an empty view.
      if (name.empty())
        throw ReadError(at, "an override path is \".\" or child names separated by /");
      const auto& children = data_.nodes[node].children;
      auto found = std::find_if(children.begin(), children.end(),
                                [&](uint32_t c) { return data_.nodes[c].name == name; });
      if (found == children.end()) {
        throw ReadError(at,
                        "no object \"" + path + "\" in " + nestedPath +
                            " (override paths are child names from its root, \".\" for the root)");
      }
      node = *found;
      if (slash == std::string::npos) return node;
      start = slash + 1;
    }
  }

  void ApplyOverride(uint32_t node, const Json& o, const SourcePlace& at) {
    if (!o.is_object())
      throw ReadError(
          at, std::string("an override is a JSON object, found ") + reflect_detail::KindOf(o));
    CheckKeys(o, at, kOverrideKeys, "an override");
    ReadNodeValues(data_.nodes[node], o, at);
    if (auto it = o.find("components"); it != o.end()) {
      SourcePlace place = ChildKey(at, "components");
      if (!it->is_object()) {
        throw ReadError(place,
                        std::string("expected an object of \"Type\" or \"Type#n\" keys, found ") +
                            reflect_detail::KindOf(*it));
      }
      for (auto c = it->begin(); c != it->end(); ++c) {
        SourcePlace componentAt = ChildKey(place, c.key());
        ComponentEntry& component = FindComponent(node, c.key(), componentAt);
        if (!c->is_object())
          throw ReadError(componentAt, std::string("expected an object of fields, found ") +
                                           reflect_detail::KindOf(*c));
        for (auto f = c->begin(); f != c->end(); ++f)
          SetValue(component, f.key(), *f, ChildKey(componentAt, f.key()));
      }
    }
    if (auto it = o.find("addComponents"); it != o.end()) {
      SourcePlace place = ChildKey(at, "addComponents");
      const size_t count = reflect_detail::ReadArraySize(*it, place);
      CheckComponentsOnObject(data_.nodes[node].components.size(), count, place);
      Reserve({0, count, 0}, place, " added here");
      for (size_t i = 0; i < count; ++i) {
        ComponentEntry component = ParseComponent((*it)[i], place.Child(i));
        data_.nodes[node].components.push_back(std::move(component));
      }
    }
    if (auto it = o.find("addChildren"); it != o.end()) {
      SourcePlace place = ChildKey(at, "addChildren");
      const size_t count = reflect_detail::ReadArraySize(*it, place);
      for (size_t i = 0; i < count; ++i) {
        uint32_t child = ParseNode((*it)[i], place.Child(i), data_.nodes[node].depth + 1, false);
        data_.nodes[node].children.push_back(child);
      }
    }
  }

  // "Type" is the node's first component of that exact type, "Type#1" the second.
  ComponentEntry& FindComponent(uint32_t node, const std::string& key, const SourcePlace& at) {
    std::string name = key;
    size_t ordinal = 0;
    if (size_t hash = key.find('#'); hash != std::string::npos) {
      name = key.substr(0, hash);
      std::string digits = key.substr(hash + 1);
      // Six digits at most keeps stoul well within range, and the digit test rules out the signs
      // and spaces it would accept.
      if (digits.empty() || digits.size() > 6 ||
          !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; })) {
        throw ReadError(at, "expected \"Type\" or \"Type#n\", found \"" + key + "\"");
      }
      // The ordinal counts from 0, so "Type#0" means the same as "Type".
      ordinal = std::stoul(digits);
    }
    const TypeInfo& type = ComponentType(Json(name), at);
    size_t seen = 0;
    for (ComponentEntry& component : data_.nodes[node].components) {
      if (component.type != &type) continue;
      // Compares the count before this match, then increments. With two components of the type,
      // "Type#2" matches neither and leaves `seen` at 2, the total shown in the error.
      if (seen++ == ordinal) return component;
    }
    throw ReadError(at, "\"" + data_.nodes[node].name + "\" has no " +
                            (ordinal == 0 ? name : name + "#" + std::to_string(ordinal)) +
                            " (it has " + std::to_string(seen) + ")");
  }

  const TypeRegistry& registry_;
  const NestedLoader& loadNested_;
  Template::Data& data_;
  NoObjectsContext values_;
};

}  // namespace

// `registry` is kept by address, both here and through the component types, so it must outlive the
// result. An exception from parsing or from `loadNested` discards the partial data.
std::unique_ptr<const Template::Data> ParseTemplate(const TypeRegistry& registry,
                                                    const std::string& path,
                                                    std::shared_ptr<const Json> document,
                                                    const NestedLoader& loadNested) {
  auto data = std::make_unique<Template::Data>();
  data->path = path;
  data->file = ResourceFileName(path);
  data->registry = &registry;
  // Handed over before parsing because fields will point into this document; `data` then keeps it
  // alive for them.
  data->document = std::move(document);
  Parser parser(registry, loadNested, *data);
  parser.Root(*data->document);
  // Computed once expansion is complete, since overrides can still add deeper nodes. A template
  // that includes this one uses the value for its own depth check.
  for (const NodeEntry& node : data->nodes) data->depth = std::max(data->depth, node.depth);
  return data;
}

}  // namespace engine
