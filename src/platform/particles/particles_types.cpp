// Reading the particle components from data files: ranges, bursts, colour
// and size keys, and the registration of ParticleSystem and TrailRenderer.
#include "platform/particles/particles.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using reflect_detail::Fail;
using reflect_detail::KindOf;

/// Calls `read(key, value, place)` for each member of object `j`; members
/// outside `allowed` are errors.
template <class F>
void ReadObject(const Json& j, const SourcePlace& at, std::initializer_list<const char*> allowed,
                const char* form, F&& read) {
  // The checks here and in the readers below go straight on after Fail, so they rely on it not
  // returning. `form` serves only the messages: it names the expected shape.
  if (!j.is_object()) Fail(at, std::string("expected ") + form + ", found " + KindOf(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Rejecting unknown keys first lets the callbacks below test one name and take everything else
    // as the other. A third name added to an `allowed` list would land in that else branch unless
    // the callback is extended too.
    bool known = std::any_of(allowed.begin(), allowed.end(),
                             [&](const char* name) { return it.key() == name; });
    if (!known) Fail(at.Child(it.key()), "unknown key '" + it.key() + "' in " + form);
    read(it.key(), it.value(), at.Child(it.key()));
  }
}

// Works for both GradientKey and CurveKey, since it touches only their `time`. The error place is
// the key's index plus "time", so keys must hold the same order as the JSON array.
template <class Key>
void CheckKeyTimes(const std::vector<Key>& keys, const SourcePlace& at) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].time < 0 || keys[i].time > 1) {
      Fail(at.Child(i).Child("time"), "a key time must be from 0 to 1");
    }
    // Equal neighbours pass: 0, 0.5, 0.5, 1 is accepted, while 0.5, 0.2 fails at index 1. Code
    // that interpolates can therefore meet two keys with no time between them.
    if (i > 0 && keys[i].time < keys[i - 1].time) {
      Fail(at.Child(i).Child("time"), "key times must be in ascending order");
    }
  }
}

}  // namespace

// `out` is written only once a form has matched and its numbers have been read.
void FieldCodec<Range>::Read(const Json& j, Range& out, ReadContext&, const SourcePlace& at) {
  // A single number fills both ends, so 3 becomes min 3 and max 3, and Pick then gives 3 whatever
  // the random draw.
  if (j.is_number()) {
    out = Range(reflect_detail::ReadNumber(j, at));
    return;
  }
  if (j.is_array() && j.size() == 2) {
    float v[2];
    reflect_detail::ReadFloats(j, v, 2, at, "[min, max]");
    out = Range(v[0], v[1]);
    return;
  }
  // An array gets here only when its length is not 2, which is why the message gives the length
  // instead of the kind.
  Fail(at, std::string("expected a number or [min, max], found ") +
               (j.is_array() ? "an array of " + std::to_string(j.size()) : KindOf(j)));
}

void FieldCodec<ParticleBurst>::Read(const Json& j, ParticleBurst& out, ReadContext& ctx,
                                     const SourcePlace& at) {
  ParticleBurst burst;
  // Tells a missing count from an explicit 0, since both leave burst.count at 0: {"time": 1}
  // fails, {"time": 1, "count": 0} passes.
  bool counted = false;
  ReadObject(j, at, {"time", "count"}, "a burst {\"time\", \"count\"}",
             [&](const std::string& key, const Json& value, const SourcePlace& place) {
               if (key == "time") {
                 burst.time = reflect_detail::ReadNumber(value, place);
                 // Only the lower bound can be tested here, because this reader sees the burst
                 // alone and not the duration of its system.
                 if (burst.time < 0) Fail(place, "a burst time must not be negative");
               } else {
                 FieldCodec<int32_t>::Read(value, burst.count, ctx, place);
                 if (burst.count < 0) Fail(place, "a burst count must not be negative");
                 counted = true;
               }
             });
  if (!counted) Fail(at, "a burst needs a \"count\"");
  out = burst;
}

// Keys are gathered in a local value and moved to `out` after the last check. An empty array is
// valid and gives a gradient without keys.
void FieldCodec<Gradient>::Read(const Json& j, Gradient& out, ReadContext& ctx,
                                const SourcePlace& at) {
  if (!j.is_array()) Fail(at, std::string("expected an array of colour keys, found ") + KindOf(j));
  Gradient gradient;
  for (size_t i = 0; i < j.size(); ++i) {
    GradientKey key;
    // Neither member is required: a key without "time" stays at 0, so it passes the order check
    // only at the front or after other keys at 0.
    ReadObject(j[i], at.Child(i), {"time", "color"}, "a colour key {\"time\", \"color\"}",
               [&](const std::string& name, const Json& value, const SourcePlace& place) {
                 if (name == "time") {
                   key.time = reflect_detail::ReadNumber(value, place);
                 } else {
                   FieldCodec<Color>::Read(value, key.color, ctx, place);
                 }
               });
    gradient.keys.push_back(key);
  }
  // Runs after the loop because the order check compares each key with the one before it.
  CheckKeyTimes(gradient.keys, at);
  out = std::move(gradient);
}

// Follows the same steps as the gradient reader. A key without "value" keeps the multiplier 1, so
// {"time": 0.5} means 1 at half life.
void FieldCodec<Curve>::Read(const Json& j, Curve& out, ReadContext&, const SourcePlace& at) {
  if (!j.is_array()) Fail(at, std::string("expected an array of curve keys, found ") + KindOf(j));
  Curve curve;
  for (size_t i = 0; i < j.size(); ++i) {
    CurveKey key;
    ReadObject(j[i], at.Child(i), {"time", "value"}, "a curve key {\"time\", \"value\"}",
               [&](const std::string& name, const Json& value, const SourcePlace& place) {
                 (name == "time" ? key.time : key.value) = reflect_detail::ReadNumber(value, place);
               });
    curve.keys.push_back(key);
  }
  CheckKeyTimes(curve.keys, at);
  out = std::move(curve);
}

void RegisterParticlesTypes(TypeRegistry& types) {
  // The numbers repeat the enumerators' positions in the header, such as Cone = 2. Reordering or
  // inserting enumerators there means changing these too.
  types.Enum<ParticleShape>("ParticleShape",
                            {{"Sphere", 0}, {"Hemisphere", 1}, {"Cone", 2}, {"Box", 3}});
  types.Enum<ParticleSimulationSpace>("ParticleSimulationSpace", {{"Local", 0}, {"World", 1}});

  using S = ParticleSystemSettings;
  using P = ParticleSystem;
  // Each SetField<&S::x> is its own function, whose parameter type MemberOf takes from the field;
  // startLifetime thus takes a Range and bursts a vector. SetField is private, so this function
  // has to be a friend of the component. The setters store the value without any range test. A new
  // setting needs a line here before data files can name it.
  types.Component<P>("ParticleSystem")
      .Property("duration", &P::SetField<&S::duration>)
      .Property("looping", &P::SetField<&S::looping>)
      .Property("startDelay", &P::SetField<&S::startDelay>)
      .Property("startLifetime", &P::SetField<&S::startLifetime>)
      .Property("startSpeed", &P::SetField<&S::startSpeed>)
      .Property("startSize", &P::SetField<&S::startSize>)
      .Property("startColor", &P::SetField<&S::startColor>)
      .Property("gravityModifier", &P::SetField<&S::gravityModifier>)
      .Property("maxParticles", &P::SetField<&S::maxParticles>)
      .Property("simulationSpace", &P::SetField<&S::simulationSpace>)
      .Property("playOnAwake", &P::SetField<&S::playOnAwake>)
      .Property("startRotation", &P::SetField<&S::startRotation>)
      .Property("angularVelocity", &P::SetField<&S::angularVelocity>)
      .Property("randomSeed", &P::SetField<&S::randomSeed>)
      .Property("emissionEnabled", &P::SetField<&S::emissionEnabled>)
      .Property("rateOverTime", &P::SetField<&S::rateOverTime>)
      .Property("bursts", &P::SetField<&S::bursts>)
      .Property("shape", &P::SetField<&S::shape>)
      .Property("shapeAngle", &P::SetField<&S::shapeAngle>)
      .Property("shapeRadius", &P::SetField<&S::shapeRadius>)
      .Property("shapeBoxSize", &P::SetField<&S::shapeBoxSize>)
      .Property("colorOverLifetime", &P::SetField<&S::colorOverLifetime>)
      .Property("sizeOverLifetime", &P::SetField<&S::sizeOverLifetime>);

  using TS = TrailRendererSettings;
  using T = TrailRenderer;
  // Uses the same per-field setters on TrailRendererSettings. The colorGradient field is a
  // Gradient, so it shares its type, and the key time rules above, with colorOverLifetime.
  types.Component<T>("TrailRenderer")
      .Property("time", &T::SetField<&TS::time>)
      .Property("startWidth", &T::SetField<&TS::startWidth>)
      .Property("endWidth", &T::SetField<&TS::endWidth>)
      .Property("colorGradient", &T::SetField<&TS::colorGradient>)
      .Property("minVertexDistance", &T::SetField<&TS::minVertexDistance>)
      .Property("emitting", &T::SetField<&TS::emitting>);
}

}  // namespace engine
