/*
 * Keeps the tables that tie data-file names to C++ types, and turns JSON values into typed fields.
 * Slot and EnumSlot find or create the record that registration then fills; the Find functions
 * only look, so a type has to be registered before data can name it. Reading goes from a field's
 * stored callable to a FieldCodec, which leans on the reflect_detail helpers to check the JSON
 * kind and extract the value. A bad value ends in Fail, whose exception carries the SourcePlace
 * passed down through the calls.
 */
#include "platform/reflect/reflect.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

// Escapes in one pass over the input, so the "~" that an escape adds is not escaped again: "a~/b"
// becomes "a~0~1b".
SourcePlace ChildKey(const SourcePlace& place, std::string_view key) {
  std::string token;
  token.reserve(key.size());
  for (char c : key) {
    if (c == '~') {
      token += "~0";
    } else if (c == '/') {
      token += "~1";
    } else {
      token += c;
    }
  }
  return {place.file, place.path + "/" + token};
}

void TypeInfo::AddField(std::string_view field, decltype(FieldInfo::read) read) {
  fields.push_back({std::string(field), read});
}

void TypeInfo::AddMethod(std::string_view method, decltype(MethodInfo::call) call) {
  methods.push_back({std::string(method), call});
}

// Linear search in registration order, so the first of two equal names wins. The result points
// into the vector, and a later AddField may invalidate it.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (auto& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (auto& m : methods) {
    if (m.name == method) return &m;
  }
  return nullptr;
}

// When two members share a value, the one listed first gives the name.
const std::string* EnumInfo::NameOf(int32_t value) const {
  for (auto& [member, v] : members) {
    if (v == value) return &member;
  }
  return nullptr;
}

// Leaves `value` untouched when the name is unknown, so the caller must test the result. The match
// is exact, including case.
bool EnumInfo::ValueOf(std::string_view member, int32_t& value) const {
  for (auto& [m, v] : members) {
    if (m == member) {
      value = v;
      return true;
    }
  }
  return false;
}

// The C++ type is the key, not the name: registering a type again returns its existing record with
// its fields and methods, and the name given the second time is ignored.
TypeInfo& TypeRegistry::Slot(std::type_index type, std::string_view name) {
  for (auto& t : types_) {
    if (t->type == type) return *t;
  }
  auto info = std::make_unique<TypeInfo>();
  info->type = type;
  info->name = std::string(name);
  types_.push_back(std::move(info));
  return *types_.back();
}

// As with Slot, an existing record keeps its first name, but Enum then replaces its whole member
// list instead of adding to it.
EnumInfo& TypeRegistry::EnumSlot(std::type_index type, std::string name) {
  for (auto& e : enums_) {
    if (e->type == type) return *e;
  }
  auto info = std::make_unique<EnumInfo>();
  info->type = type;
  info->name = std::move(name);
  enums_.push_back(std::move(info));
  return *enums_.back();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  for (auto& t : types_) {
    if (t->name == name) return t.get();
  }
  return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  for (auto& t : types_) {
    if (t->type == type) return t.get();
  }
  return nullptr;
}

const EnumInfo* TypeRegistry::FindEnum(std::string_view name) const {
  for (auto& e : enums_) {
    if (e->name == name) return e.get();
  }
  return nullptr;
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
  for (auto& e : enums_) {
    if (e->type == type) return e.get();
  }
  return nullptr;
}

// The fallback is implementation-defined and may be mangled, so it suits messages but not data
// files.
std::string TypeRegistry::NameOf(std::type_index type) const {
  if (const TypeInfo* t = Find(type)) return t->name;
  if (const EnumInfo* e = FindEnum(type)) return e->name;
  return type.name();
}

int TypeRegistry::SendMessage(GameObject& object, std::string_view method) const {
  int called = 0;
  auto components = object.GetComponents<engine::Component>();
  for (engine::Component* c : components) {
    // Looks up the component's exact type: a class that merely derives from a registered one is
    // skipped unless it is registered itself.
    const TypeInfo* info = Find(typeid(*c));
    if (!info) continue;
    const MethodInfo* m = info->FindMethod(method);
    if (!m) continue;
    // The stored callable casts its void* straight back to the registered type, so it needs the
    // pointer from `self`; a Component's address can differ from that of the derived object.
    m->call(info->self(*c));
    ++called;
  }
  return called;
}

namespace reflect_detail {

// Must not return: callers go on to use the value without a check of their own after calling this.
void Fail(const SourcePlace& at, const std::string& message) {
  throw ReadError(at, message);
}

const char* KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    default:
      return "something else";
  }
}

float ReadNumber(const Json& j, const SourcePlace& at) {
  if (!j.is_number()) Fail(at, std::string("expected a number, found ") + KindOf(j));
  double v = j.get<double>();
  // NaN needs this test, because the size comparison below is false for it and would let it
  // through.
  if (!std::isfinite(v)) Fail(at, "expected a finite number");
  // Beyond a float the conversion is undefined, and an infinite field would
  // fail every frame instead of once here.
  if (std::fabs(v) > std::numeric_limits<float>::max())
    Fail(at, "the number is too large for a float (" + j.dump() + ")");
  return static_cast<float>(v);
}

void CheckRange(double value, const NumberRange& range, const SourcePlace& at) {
  // Both bounds are written as negated comparisons so that NaN counts as outside. With min 0, a
  // value of 0 passes normally but fails when aboveMin is set.
  const bool low = range.aboveMin ? !(value > range.min) : !(value >= range.min);
  if (low || !(value <= range.max)) {
    char text[160];
    std::snprintf(text, sizeof text, "must be %s %g and at most %g, found %g",
                  range.aboveMin ? "above" : "at least", range.min, range.max, value);
    Fail(at, text);
  }
}

std::string ReadString(const Json& j, const SourcePlace& at) {
  if (!j.is_string()) Fail(at, std::string("expected a string, found ") + KindOf(j));
  return j.get<std::string>();
}

// Callers pass the address of a vector's first component, so `out` must have room for `count`
// consecutive floats. The size is checked before anything is written, but a bad element leaves the
// earlier ones already stored.
void ReadFloats(const Json& j, float* out, size_t count, const SourcePlace& at, const char* what) {
  if (!j.is_array() || j.size() != count) {
    Fail(at, std::string("expected ") + what + ", found " +
                 (j.is_array() ? "an array of " + std::to_string(j.size()) : KindOf(j)));
  }
  for (size_t i = 0; i < count; ++i) out[i] = ReadNumber(j[i], at.Child(i));
}

std::string ReadReferencePath(const Json& j, const SourcePlace& at) {
  if (j.is_string()) return j.get<std::string>();
  // contains() has to come before the lookup, since operator[] on a const object requires the key
  // to exist. The size test refuses objects with extra keys.
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    return j["ref"].get<std::string>();
  }
  Fail(at,
       std::string("expected a reference (a path string or {\"ref\": path}), found ") + KindOf(j));
}

// Out of line, like Element, because the codec templates in the header see Json only as a declared
// type.
bool IsNull(const Json& j) {
  return j.is_null();
}

// With members None -1, Left 0 and Right 1, both "Left" and 0 give 0, while 2 fails because no
// member has it. A number written as 1.0 is floating point to the JSON library and is refused.
int32_t ReadEnumValue(const Json& j, const EnumInfo& info, const SourcePlace& at) {
  int32_t value = 0;
  if (j.is_string()) {
    if (!info.ValueOf(j.get<std::string>(), value)) {
      Fail(at, "'" + j.get<std::string>() + "' is not a member of " + info.name);
    }
  } else if (j.is_number_integer()) {
    value = j.get<int32_t>();
    if (!info.NameOf(value)) Fail(at, std::to_string(value) + " is not a value of " + info.name);
  } else {
    Fail(at, "expected a member name of " + info.name + ", found " + KindOf(j));
  }
  return value;
}

size_t ReadArraySize(const Json& j, const SourcePlace& at) {
  if (!j.is_array()) Fail(at, std::string("expected an array, found ") + KindOf(j));
  return j.size();
}

const Json& Element(const Json& array, size_t index) {
  return array[index];
}

// Checks only the JSON kind, not whether the path leads anywhere; the AssetPtr codec handles null
// before calling this.
std::string ReadResourcePath(const Json& j, const SourcePlace& at) {
  if (!j.is_string()) Fail(at, std::string("expected a resource path, found ") + KindOf(j));
  return j.get<std::string>();
}

}  // namespace reflect_detail

void FieldCodec<bool>::Read(const Json& j, bool& out, ReadContext&, const SourcePlace& at) {
  if (!j.is_boolean()) {
    reflect_detail::Fail(at,
                         std::string("expected true or false, found ") + reflect_detail::KindOf(j));
  }
  out = j.get<bool>();
}

void FieldCodec<std::string>::Read(const Json& j, std::string& out, ReadContext&,
                                   const SourcePlace& at) {
  out = reflect_detail::ReadString(j, at);
}

void FieldCodec<int32_t>::Read(const Json& j, int32_t& out, ReadContext&, const SourcePlace& at) {
  if (!j.is_number_integer()) {
    reflect_detail::Fail(at,
                         std::string("expected an integer, found ") + reflect_detail::KindOf(j));
  }
  // Read wide first so that 3000000000 is seen whole and refused, not cut down to 32 bits.
  auto v = j.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    reflect_detail::Fail(at, "integer out of range");
  }
  out = static_cast<int32_t>(v);
}

// The form is chosen by shape: three numbers are Euler angles, an object with exactly x, y, z and
// w is a quaternion. A four-number array matches neither and fails.
void FieldCodec<Quat>::Read(const Json& j, Quat& out, ReadContext&, const SourcePlace& at) {
  if (j.is_array() && j.size() == 3) {
    Vec3 e;
    reflect_detail::ReadFloats(j, &e.x, 3, at, "[x, y, z]");
    out = Euler(e);
    return;
  }
  if (j.is_object() && j.size() == 4 && j.contains("x") && j.contains("y") && j.contains("z") &&
      j.contains("w")) {
    // The constructor takes w first, unlike the order in the data.
    Quat q(reflect_detail::ReadNumber(j["w"], at.Child("w")),
           reflect_detail::ReadNumber(j["x"], at.Child("x")),
           reflect_detail::ReadNumber(j["y"], at.Child("y")),
           reflect_detail::ReadNumber(j["z"], at.Child("z")));
    // Normalising divides by the length, so a near-zero quaternion has to be stopped here. Other
    // lengths are fine: w = 2 with the rest 0 becomes w = 1.
    if (glm::length(q) < 1e-6f) reflect_detail::Fail(at, "a rotation quaternion must not be zero");
    out = glm::normalize(q);
    return;
  }
  reflect_detail::Fail(
      at, std::string("expected Euler angles [x, y, z] in degrees or {x, y, z, w}, found ") +
              reflect_detail::KindOf(j));
}

namespace {
/// "#rrggbb" or "#rrggbbaa", two hex digits a channel and nothing else; the
/// channels 0-255, alpha 255 when not given. False for anything else (a
/// sign, a space, a "0x" inside).
bool ReadHexColour(std::string_view s, unsigned (&channels)[4]) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Set beforehand because the seven-character form fills only the first three channels.
  channels[3] = 255;
  // The accepted lengths leave an even number of digits after "#", so s[i + 1] stays in bounds.
  // "#ff8000" gives 255, 128, 0.
  for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
    const int high = digit(s[i]), low = digit(s[i + 1]);
    if (high < 0 || low < 0) return false;
    channels[k] = static_cast<unsigned>(high * 16 + low);
  }
  return true;
}
}  // namespace

void FieldCodec<Color>::Read(const Json& j, Color& out, ReadContext&, const SourcePlace& at) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    unsigned c[4] = {};
    if (!ReadHexColour(s, c))
      reflect_detail::Fail(at,
                           "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + s + "\"");
    // Scales 0-255 to 0..1, so "#ff8000" becomes about 1, 0.502, 0 with alpha 1.
    out = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Starts at 1 so that a three-number array is opaque. Array values are stored as given,
    // without clamping to 0..1.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) c[i] = reflect_detail::ReadNumber(j[i], at.Child(i));
    out = {c[0], c[1], c[2], c[3]};
    return;
  }
  reflect_detail::Fail(at, std::string("expected a colour [r, g, b(, a)] or \"#rrggbb\", found ") +
                               reflect_detail::KindOf(j));
}

}  // namespace engine
