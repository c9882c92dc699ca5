// reflect: the registry of the types that data files may name.
//
// Templates and configuration assets are JSON (see resources/resources.h).
// They name component types, their fields and enumeration members by the
// game's own names; this registry maps those names to C++:
//
//   auto& types = scene.Module<TypeRegistry>();
//   types.Enum<EDoorSide>("EDoorSide", {{"None", -1}, {"Left", 0}, {"Right", 1}});
//   types.Component<DoorView>("DoorView")
//       .Field("hinge", &DoorView::hinge)
//       .Field("side", &DoorView::side)
//       .Method("OnOpen", &DoorView::OnOpen);   // callable by name
//   types.Plain<DoorTuning>("DoorTuning").Field("openSpeed", ...);
//
// A field's JSON form follows from its C++ type (FieldCodec):
//   bool, int32_t (integer), float/double (number), std::string (string),
//   Vec2/Vec3/Vec4 ([n numbers]), Quat ([x, y, z] Euler degrees, or
//   {"x","y","z","w"}), Color ([r, g, b] / [r, g, b, a] in 0..1, or
//   "#rrggbb" / "#rrggbbaa"), Rect ([x, y, width, height]), a registered
//   enumeration (member name, or its integer value), Ref<GameObject>,
//   Ref<Transform> or Ref<SomeComponent> (a path of child names from the
//   root of the template file the value is written in, "." for that root,
//   written as "A/B" or {"ref": "A/B"}; null for none), std::vector<X> of
//   any of these (array), and AssetPtr<T> (a resource path string; the
//   asset is loaded through the ReadContext).
// A value of the wrong form throws ReadError naming the file and the JSON
// path of the value; the loader turns that into one error line.
//
// Field and method pointers may belong to a base class of the registered
// type. Extra codecs can be added by specialising FieldCodec.
#pragma once

// Only the declarations of the JSON library: the reading itself lives in
// reflect.cpp, so the many files that register types do not parse it.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace engine {

using Json = nlohmann::json;

/// A loaded asset, shared by everything that uses it; immutable once loaded.
template <class T>
using AssetPtr = std::shared_ptr<const T>;

/// Where a value sits in a data file, for messages.
struct SourcePlace {
  std::string file;  // resource path or file name
  std::string path;  // JSON pointer, "/children/2/components/0/size"
  SourcePlace Child(std::string_view key) const { return {file, path + "/" + std::string(key)}; }
  SourcePlace Child(size_t index) const { return {file, path + "/" + std::to_string(index)}; }
  /// "<file> at <path>" (or just the file for the document root).
  std::string Describe() const { return path.empty() ? file : file + " at " + path; }
};

/// The object key `key` under `place`, escaped as a JSON pointer token
/// ("~" as "~0", "/" as "~1"), so a bone path "Hips/Spine" stays one step.
SourcePlace ChildKey(const SourcePlace& place, std::string_view key);

/// Bad content. what() is "<file> at <path>: <message>".
class ReadError : public std::runtime_error {
 public:
  ReadError(const SourcePlace& place, const std::string& message)
      : std::runtime_error(place.Describe() + ": " + message) {}
};

class TypeRegistry;

/// What reading a value may need beyond the JSON: the registry, references
/// resolved once the whole instance exists, and assets. Implemented by the
/// template loader (and by a simple plain-object reader).
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  virtual const TypeRegistry& registry() const = 0;
  /// Resolves `path` (relative to the current file's root) once the whole
  /// instance is built and calls `assign` with the object found; a path that
  /// finds nothing is a ReadError at `place`. `assign` may throw ReadError.
  virtual void DeferReference(const std::string& path, const SourcePlace& place,
                              std::function<void(GameObject&)> assign) = 0;
  /// Loads (or reuses) the asset of `type` at resource path `path`.
  virtual std::shared_ptr<const void> LoadAsset(std::type_index type, const std::string& path,
                                                const SourcePlace& place) = 0;
};

/// How a value of type V is read from JSON. Specialise for more types.
template <class V, class Enable = void>
struct FieldCodec;

// ------------------------------------------------------------------ registry

template <class Signature>
class PlainCallable;

/// A callable whose captures are plain values (member pointers, a range),
/// kept as a function pointer and a copy of those bytes. Copying or moving
/// one copies bytes and calls nothing: the registry holds hundreds, made
/// and moved while the types are registered, and a std::function would
/// call (and, in the page, first compile) a copy routine of each.
template <class R, class... Args>
class PlainCallable<R(Args...)> {
 public:
  static constexpr size_t kCaptureBytes = 40;

  PlainCallable() = default;
  /// Taken by value: what it holds is a few plain bytes.
  template <class F>
  requires(!std::is_same_v<F, PlainCallable> && std::is_invocable_r_v<R, const F&, Args...>)
      PlainCallable(F callable) {  // NOLINT(google-explicit-constructor): stands in for a lambda
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "a PlainCallable captures plain values only");
    static_assert(sizeof(F) <= kCaptureBytes && alignof(F) <= alignof(std::max_align_t),
                  "a PlainCallable captures at most kCaptureBytes");
    ::new (static_cast<void*>(captures_)) F(callable);
    call_ = [](const unsigned char* captures, Args... args) -> R {
      return (*std::launder(reinterpret_cast<const F*>(captures)))(std::forward<Args>(args)...);
    };
  }

  R operator()(Args... args) const { return call_(captures_, std::forward<Args>(args)...); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  R (*call_)(const unsigned char*, Args...) = nullptr;
  alignas(std::max_align_t) unsigned char captures_[kCaptureBytes] = {};
};

struct FieldInfo {
  std::string name;
  /// Reads `json` into the field of `self` (a pointer to the registered type).
  PlainCallable<void(void* self, const Json& json, ReadContext& ctx, const SourcePlace& at)> read;
};

struct MethodInfo {
  std::string name;
  PlainCallable<void(void* self)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  bool isComponent = false;
  /// Components: adds a new instance to `object` and returns it.
  PlainCallable<Component&(GameObject&)> addTo;
  /// Components: the registered-type pointer of a component of this type.
  PlainCallable<void*(Component&)> self;
  /// Plain types: a new default value.
  PlainCallable<std::shared_ptr<void>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  /// Adds a field or a method; out of line, so each of the many
  /// registrations is a call and not a copy of the vector's growth.
  void AddField(std::string_view field, decltype(FieldInfo::read) read);
  void AddMethod(std::string_view method, decltype(MethodInfo::call) call);

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

struct EnumInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::vector<std::pair<std::string, int32_t>> members;
  /// Member name of `value`, or nullptr.
  const std::string* NameOf(int32_t value) const;
  /// Value of member `member`, or false.
  bool ValueOf(std::string_view member, int32_t& value) const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
 public:
  explicit TypeRegistry(Scene&) {}
  TypeRegistry() = default;

  /// Registers (or extends) a component type. T must be default-constructible.
  template <class T>
  TypeBuilder<T> Component(std::string_view name);
  /// Registers (or extends) a plain data type (configuration assets).
  template <class T>
  TypeBuilder<T> Plain(std::string_view name);
  /// Registers an enumeration and its members.
  template <class E>
  void Enum(std::string name, std::vector<std::pair<std::string, int32_t>> members) {
    static_assert(std::is_enum_v<E>);
    EnumInfo& info = EnumSlot(typeid(E), std::move(name));
    info.members = std::move(members);
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  const EnumInfo* FindEnum(std::string_view name) const;
  const EnumInfo* FindEnum(std::type_index type) const;
  /// Registered name of a type or enum, else the compiler's name.
  std::string NameOf(std::type_index type) const;

  /// Calls the method `method` on every component of `object` whose type
  /// registered it (in component order). Returns how many were called.
  int SendMessage(GameObject& object, std::string_view method) const;

 private:
  template <class T>
  friend class TypeBuilder;
  TypeInfo& Slot(std::type_index type, std::string_view name);
  EnumInfo& EnumSlot(std::type_index type, std::string name);

  // Stable addresses: builders keep pointers into these.
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::vector<std::unique_ptr<EnumInfo>> enums_;
};

/// The values a number field may take; a value outside is a ReadError
/// naming the field, at load.
struct NumberRange {
  double min = 0, max = 0;
  bool aboveMin = false;  // min itself is out (a speed of 0, say)
};

namespace reflect_detail {
void CheckRange(double value, const NumberRange& range, const SourcePlace& at);
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(&info) {}

  /// A number data member that must lie in `range`.
  template <class F, class C>
  TypeBuilder& Field(std::string_view name, F C::*member, NumberRange range) {
    static_assert(std::is_base_of_v<C, T> && std::is_arithmetic_v<F>);
    info_->AddField(name, [member, range](void* self, const Json& json, ReadContext& ctx,
                                          const SourcePlace& at) {
      F value{};
      FieldCodec<F>::Read(json, value, ctx, at);
      reflect_detail::CheckRange(value, range, at);
      static_cast<T*>(self)->*member = value;
    });
    return *this;
  }

  /// A data member (of T or a base of T).
  template <class F, class C>
  TypeBuilder& Field(std::string_view name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info_->AddField(
        name, [member](void* self, const Json& json, ReadContext& ctx, const SourcePlace& at) {
          T* obj = static_cast<T*>(self);
          FieldCodec<F>::Read(json, obj->*member, ctx, at);
        });
    return *this;
  }
  /// A field written through a setter taking V (by value or const&).
  template <class V, class C>
  TypeBuilder& Property(std::string_view name, void (C::*setter)(V)) {
    static_assert(std::is_base_of_v<C, T>);
    using Value = std::remove_cvref_t<V>;
    info_->AddField(
        name, [setter](void* self, const Json& json, ReadContext& ctx, const SourcePlace& at) {
          Value value{};
          FieldCodec<Value>::Read(json, value, ctx, at);
          (static_cast<T*>(self)->*setter)(std::move(value));
        });
    return *this;
  }
  /// An operation without arguments that data (animation events) may call.
  template <class C>
  TypeBuilder& Method(std::string_view name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_->AddMethod(name, [method](void* self) { (static_cast<T*>(self)->*method)(); });
    return *this;
  }

 private:
  TypeInfo* info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::Component(std::string_view name) {
  static_assert(std::is_base_of_v<engine::Component, T>);
  TypeInfo& info = Slot(typeid(T), name);
  info.isComponent = true;
  info.addTo = [](GameObject& object) -> engine::Component& { return object.AddComponent<T>(); };
  info.self = [](engine::Component& c) -> void* { return static_cast<T*>(&c); };
  return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> TypeRegistry::Plain(std::string_view name) {
  TypeInfo& info = Slot(typeid(T), name);
  info.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  return TypeBuilder<T>(info);
}

// ------------------------------------------------------------------ codecs

namespace reflect_detail {
[[noreturn]] void Fail(const SourcePlace& at, const std::string& message);
/// Short name of the JSON kind of `json` ("string", "number", ...).
const char* KindOf(const Json& json);
float ReadNumber(const Json& json, const SourcePlace& at);
/// A string (any, the empty one too).
std::string ReadString(const Json& json, const SourcePlace& at);
void ReadFloats(const Json& json, float* out, size_t count, const SourcePlace& at,
                const char* what);
std::string ReadReferencePath(const Json& json, const SourcePlace& at);
bool IsNull(const Json& json);
/// The value of a registered enumeration: a member name or an integer value.
int32_t ReadEnumValue(const Json& json, const EnumInfo& info, const SourcePlace& at);
/// The element count of an array (fails on anything else), and one element.
size_t ReadArraySize(const Json& json, const SourcePlace& at);
const Json& Element(const Json& array, size_t index);
/// A resource path: a string.
std::string ReadResourcePath(const Json& json, const SourcePlace& at);
}  // namespace reflect_detail

template <>
struct FieldCodec<bool> {
  static void Read(const Json& j, bool& out, ReadContext&, const SourcePlace& at);
};

template <>
struct FieldCodec<int32_t> {
  static void Read(const Json& j, int32_t& out, ReadContext&, const SourcePlace& at);
};

template <>
struct FieldCodec<float> {
  static void Read(const Json& j, float& out, ReadContext&, const SourcePlace& at) {
    out = reflect_detail::ReadNumber(j, at);
  }
};

template <>
struct FieldCodec<double> {
  static void Read(const Json& j, double& out, ReadContext&, const SourcePlace& at) {
    out = reflect_detail::ReadNumber(j, at);
  }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const Json& j, std::string& out, ReadContext&, const SourcePlace& at);
};

template <>
struct FieldCodec<Vec2> {
  static void Read(const Json& j, Vec2& out, ReadContext&, const SourcePlace& at) {
    reflect_detail::ReadFloats(j, &out.x, 2, at, "[x, y]");
  }
};

template <>
struct FieldCodec<Vec3> {
  static void Read(const Json& j, Vec3& out, ReadContext&, const SourcePlace& at) {
    reflect_detail::ReadFloats(j, &out.x, 3, at, "[x, y, z]");
  }
};

template <>
struct FieldCodec<Vec4> {
  static void Read(const Json& j, Vec4& out, ReadContext&, const SourcePlace& at) {
    reflect_detail::ReadFloats(j, &out.x, 4, at, "[x, y, z, w]");
  }
};

template <>
struct FieldCodec<Quat> {
  static void Read(const Json& j, Quat& out, ReadContext& ctx, const SourcePlace& at);
};

template <>
struct FieldCodec<Color> {
  static void Read(const Json& j, Color& out, ReadContext& ctx, const SourcePlace& at);
};

template <>
struct FieldCodec<Rect> {
  static void Read(const Json& j, Rect& out, ReadContext&, const SourcePlace& at) {
    reflect_detail::ReadFloats(j, &out.x, 4, at, "[x, y, width, height]");
  }
};

/// Registered enumerations: a member name or an integer value.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const Json& j, E& out, ReadContext& ctx, const SourcePlace& at) {
    const EnumInfo* info = ctx.registry().FindEnum(typeid(E));
    if (!info)
      reflect_detail::Fail(
          at, "enumeration " + ctx.registry().NameOf(typeid(E)) + " is not registered");
    const int32_t value = reflect_detail::ReadEnumValue(j, *info, at);
    out = static_cast<E>(value);
  }
};

/// References to objects, transforms or components of the same instance.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(const Json& j, Ref<T>& out, ReadContext& ctx, const SourcePlace& at) {
    if (reflect_detail::IsNull(j)) {
      out = nullptr;
      return;
    }
    std::string path = reflect_detail::ReadReferencePath(j, at);
    if constexpr (std::is_same_v<T, GameObject>) {
      ctx.DeferReference(path, at, [&out](GameObject& target) { out = &target; });
    } else if constexpr (std::is_same_v<T, Transform>) {
      ctx.DeferReference(path, at, [&out](GameObject& target) { out = &target.transform(); });
    } else {
      const TypeRegistry& registry = ctx.registry();
      ctx.DeferReference(path, at, [&out, at, path, &registry](GameObject& target) {
        T* found = target.GetComponent<T>();
        if (!found) {
          throw ReadError(at, "'" + path + "' has no " + registry.NameOf(typeid(T)));
        }
        out = found;
      });
    }
  }
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static void Read(const Json& j, std::vector<V>& out, ReadContext& ctx, const SourcePlace& at) {
    const size_t count = reflect_detail::ReadArraySize(j, at);
    // Sized first: deferred references keep the address of their element.
    out.clear();
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
      FieldCodec<V>::Read(reflect_detail::Element(j, i), out[i], ctx, at.Child(i));
  }
};

template <class T>
struct FieldCodec<AssetPtr<T>> {
  static void Read(const Json& j, AssetPtr<T>& out, ReadContext& ctx, const SourcePlace& at) {
    if (reflect_detail::IsNull(j)) {
      out = nullptr;
      return;
    }
    out = std::static_pointer_cast<const T>(
        ctx.LoadAsset(typeid(T), reflect_detail::ReadResourcePath(j, at), at));
  }
};

}  // namespace engine
