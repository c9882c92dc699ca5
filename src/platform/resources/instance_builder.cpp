// Building an instance of a merged template.
//
// Problem: an instance must appear complete or not at all. Components may
// refer to each other by path, and the views of the game register with
// their context in Awake, so nothing may wake until every object exists,
// every field has been read and every reference points at its target; and a
// failure half-way must leave no trace a later lookup could find.
//
// Approach: inside a Scene::Construction (which holds back Awake and
// OnEnable) create all objects in hierarchy order, then add the components
// and read their fields in the same order, collecting the reference fields
// as deferred assignments; then resolve those against the finished tree.
// Only after the construction is closed does the scene wake the instance.
// On any failure the partial root is deactivated, detached and destroyed
// while the construction is still open, so none of its components wakes.
//
// Assumes the template was merged by the same registry; if not (a template
// shared between scenes) types and fields are looked up again by name.
#include <string_view>
#include <unordered_map>

#include "platform/resources/template_data.h"

namespace engine {

class Resources::InstanceBuilder final : public ReadContext {
 public:
  InstanceBuilder(Resources& resources, const TypeRegistry& registry, const Template::Data& data)
      : resources_(resources),
        registry_(registry),
        data_(data),
        sameRegistry_(data.registry == &registry) {}

  const TypeRegistry& registry() const override { return registry_; }

  void DeferReference(const std::string& path, const SourcePlace& place,
                      std::function<void(GameObject&)> assign) override {
    pending_.push_back({path, place, currentRoot_, std::move(assign)});
  }

  std::shared_ptr<const void> LoadAsset(std::type_index type, const std::string& path,
                                        const SourcePlace& place) override {
    return resources_.LoadFieldAsset(type, path, place);
  }

  /// Call inside a Scene::Construction. Throws on bad content, leaving nothing.
  GameObject& Build(Scene& scene, Transform* parent) {
    try {
      CreateObjects(scene, parent);
      AddComponents();
      ResolveReferences();
    } catch (...) {
      if (GameObject* root = objects_.empty() ? nullptr : objects_[0]) {
        root->SetActive(false);
        root->transform().SetParent(nullptr, false);
        scene.Destroy(*root);
      }
      throw;
    }
    return *objects_[0];
  }

 private:
  struct Pending {
    std::string path;
    SourcePlace place;
    uint32_t root;
    std::function<void(GameObject&)> assign;
  };

  void CreateObjects(Scene& scene, Transform* parent) {
    const auto& nodes = data_.nodes;
    objects_.assign(nodes.size(), nullptr);
    order_.reserve(nodes.size());
    // Depth first, children in order: creation order is hierarchy order.
    std::vector<std::pair<uint32_t, Transform*>> stack{{0, parent}};
    while (!stack.empty()) {
      auto [index, under] = stack.back();
      stack.pop_back();
      const NodeEntry& entry = nodes[index];
      GameObject& object = scene.CreateObject(entry.name, under);
      objects_[index] = &object;
      order_.push_back(index);
      object.SetTag(entry.tag);
      object.SetKeepAcrossLoads(entry.keepAcrossLoads);
      Transform& t = object.transform();
      t.SetLocalPosition(entry.position);
      t.SetLocalRotation(entry.rotation);
      t.SetLocalScale(entry.scale);
      if (!entry.active) object.SetActive(false);
      for (auto child = entry.children.rbegin(); child != entry.children.rend(); ++child) {
        stack.push_back({*child, &t});
      }
    }
  }

  void AddComponents() {
    for (uint32_t index : order_) {
      GameObject& object = *objects_[index];
      for (const ComponentEntry& entry : data_.nodes[index].components) {
        const TypeInfo* type = sameRegistry_ ? entry.type : registry_.Find(entry.typeName);
        if (!type || !type->isComponent) {
          throw ReadError(entry.at, "unknown component type \"" + entry.typeName + "\"");
        }
        Component& component = type->addTo(object);
        if (!entry.enabled) component.SetEnabled(false);
        void* self = type->self(component);
        for (const FieldEntry& field : entry.fields) {
          // By index when it still names the field (a type may be extended
          // after the template was loaded), else by name.
          const FieldInfo* info = sameRegistry_ && field.order < type->fields.size() &&
                                          type->fields[field.order].name == field.name
                                      ? &type->fields[field.order]
                                      : type->FindField(field.name);
          if (!info)
            throw ReadError(field.at, entry.typeName + " has no field \"" + field.name + "\"");
          currentRoot_ = field.referenceRoot;
          info->read(self, *field.value, *this, field.at);
        }
      }
    }
  }

  void ResolveReferences() {
    for (size_t i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      GameObject* target = Find(p.root, p.path, p.place);
      if (!target) {
        throw ReadError(p.place, "reference \"" + p.path +
                                     "\" finds nothing (paths are child names from the root of " +
                                     "the file they are written in, \".\" for that root)");
      }
      p.assign(*target);
    }
  }

  GameObject* Find(uint32_t root, const std::string& path, const SourcePlace& place) const {
    GameObject* from = objects_[root];
    if (path == ".") return from;
    if (path.empty() || path.front() == '/' || path.back() == '/' ||
        path.find("//") != std::string::npos) {
      throw ReadError(place,
                      "reference path \"" + path + "\" is not \".\" or child names separated by /");
    }
    // As Transform::Find (the first child of a name), through an index of
    // each parent's children built on first use: a level may hold many
    // thousands of children and references, and a scan per reference made
    // the load quadratic.
    Transform* node = &from->transform();
    for (size_t start = 0; start <= path.size();) {
      size_t slash = path.find('/', start);
      if (slash == std::string::npos) slash = path.size();
      const std::string_view name(path.data() + start, slash - start);
      auto [index, made] = childIndex_.try_emplace(node);
      if (made) {
        for (Transform* child : node->children())
          index->second.try_emplace(child->gameObject().name(), child);
      }
      auto child = index->second.find(name);
      if (child == index->second.end()) return nullptr;
      node = child->second;
      start = slash + 1;
    }
    return &node->gameObject();
  }

  Resources& resources_;
  const TypeRegistry& registry_;
  const Template::Data& data_;
  const bool sameRegistry_;
  std::vector<GameObject*> objects_;  // by node index
  std::vector<uint32_t> order_;       // node indices in creation order
  std::vector<Pending> pending_;
  uint32_t currentRoot_ = 0;
  // Children by name for each parent a reference went through (the first
  // child of a name wins). Names are the objects' own strings, unchanged
  // while references resolve.
  mutable std::unordered_map<const Transform*, std::unordered_map<std::string_view, Transform*>>
      childIndex_;
};

GameObject* Resources::Instantiate(const Template& t, Transform* parent) {
  const Template::Data& data = TemplateInternals::Of(t);
  if (parent && &parent->gameObject().scene() != &scene_) {
    scene_.log().Error(data.file + ": the parent belongs to another scene");
    return nullptr;
  }
  GameObject* root = nullptr;
  {
    Scene::Construction construction(scene_);
    InstanceBuilder builder(*this, registry(), data);
    try {
      root = &builder.Build(scene_, parent);
    } catch (const ReadError& e) {
      // ReadError and LoadError name their file; anything else (a setter
      // that threw) is named after the template.
      scene_.log().Error(e.what());
      return nullptr;
    } catch (const LoadError& e) {
      scene_.log().Error(e.what());
      return nullptr;
    } catch (const std::exception& e) {
      scene_.log().Error(data.file + ": " + e.what());
      return nullptr;
    } catch (...) {
      scene_.log().Error(data.file + ": unknown failure while building the instance");
      return nullptr;
    }
  }
  scene_.Awaken(*root);
  return root;
}

}  // namespace engine
