// particles: particle systems and trails, simulated on the scene's game clock.
//
// Two components and the scene module that runs them:
//   ParticleSystem  emits particles (bursts and a steady rate) from a shape,
//                   moves them under gravity and ages them out. Each live
//                   particle gives a renderer a camera-facing billboard:
//                   position, size, colour and rotation.
//   TrailRenderer   records its object's world positions while emitting and
//                   forgets each one `time` seconds later; a renderer draws
//                   a ribbon through the points with their width and colour.
//   Particles       scene.Module<Particles>(): in the Particles phase (after
//                   Tweens, before LateUpdate) it advances every enabled
//                   system and trail on an active object by the frame's
//                   scaled game time, so a time scale of 0.5 runs them at
//                   half speed and 0 freezes them. Nothing here draws.
//
// Units: seconds of game time, world units, units per second, degrees.
// Colours are linear RGBA 0..1; a particle's colour is its start colour
// times colorOverLifetime, its size its start size times sizeOverLifetime,
// both read at age / lifetime (0 at birth, 1 at death).
//
// A system's cycle. Play() waits startDelay, then runs cycles of `duration`
// seconds: a burst fires once per cycle when the cycle's clock passes its
// time (times from 0 up to, not including, duration), and rateOverTime
// particles per second are emitted evenly in between. A looping system
// starts the next cycle at once; otherwise it stops emitting at the end of
// its first cycle. Particles emitted within a frame are placed where they
// would be at the end of the frame (they are aged by the part of the frame
// after their emission), so results do not depend on the frame rate: a
// particle's position is exactly p0 + v0 t + g t^2 / 2 at age t, with
// g = Particles::gravity() times gravityModifier. Emission beyond
// maxParticles live particles is dropped.
//
// States:
//   isEmitting()  between Play() and Stop() or the end of a non-looping
//                 cycle (the start delay counts);
//   isPlaying()   emitting, or finished emitting by itself while particles
//                 are still alive; Stop() ends it at once;
//   isAlive()     emitting or any particle alive (children included by
//                 default): false means the system has nothing more to show.
// SetEmissionEnabled(false) stops new particles (bursts and rate) while the
// cycle clock goes on; live particles age out as usual. Stop() ends
// emission for good; the live particles age out too. Clear() removes them.
// Play/Stop/Clear with children = true act on this system and then on every
// ParticleSystem on objects below it, depth first in child order.
//
// Shapes, in the system's local frame (+z is its forward):
//   Sphere      from a point in a ball of shapeRadius, moving outwards;
//   Hemisphere  the forward half of that ball;
//   Cone        from a disc of shapeRadius facing forward, moving forward
//               and spreading up to shapeAngle (0..90) from forward at the
//               disc's rim (so a radius of 0 is a point source with the
//               same spread);
//   Box         from a point in a box of shapeBoxSize, moving forward.
// In World simulation space particles are emitted at the system's world
// pose and then move on their own; in Local space they move with the system
// (positions and velocities are kept in its frame; gravity still points
// down in the world).
//
// Randomness comes from each system's own generator, seeded with randomSeed
// when the system wakes (or by SetRandomSeed), so the same settings and the
// same frames give the same particles on every platform.
//
// Settings. A component is built from a settings value (defaults follow
// the usual engine defaults: a looping 5 s cycle of 10 particles per second
// living 5 s). Data files write the same fields flat on the component (see
// RegisterParticlesTypes). Values are checked once, when the component
// wakes (and by SetSettings); a value out of range is written to the
// scene's error log with the object's path and replaced as the line says.
//
// Data returned by particles(), GetBillboards() and GetPoints() are copies
// or references valid until the next Particles phase or the next call that
// changes the component (Play, Stop, Clear, SetSettings, SetEmitting).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/scene.h"

namespace engine {

// ------------------------------------------------------------------ values

/// A value picked uniformly between min and max for each particle.
/// Data form: a number (constant) or [min, max].
struct Range {
  float min = 0, max = 0;
  Range() = default;
  Range(float value) : min(value), max(value) {}
  Range(float lo, float hi) : min(lo), max(hi) {}
  bool operator==(const Range&) const = default;
};

/// `count` particles at `time` seconds into each cycle.
/// Data form: {"time": 0, "count": 30}.
struct ParticleBurst {
  float time = 0;
  int32_t count = 0;
  bool operator==(const ParticleBurst&) const = default;
};

/// Colour along a particle's life (or a trail's length), linear between
/// keys; before the first key and after the last the end keys hold. No keys
/// means white (no change). Data form: [{"time": 0, "color": [1, 1, 1, 1]}, ...]
/// with times from 0 to 1 in ascending order.
struct GradientKey {
  float time = 0;
  Color color;
  bool operator==(const GradientKey&) const = default;
};
struct Gradient {
  std::vector<GradientKey> keys;
  Color Evaluate(float t) const;
  bool operator==(const Gradient&) const = default;
};

/// A multiplier along a particle's life, linear between keys; no keys means
/// 1. Data form: [{"time": 0, "value": 1}, ...], times 0 to 1 ascending.
struct CurveKey {
  float time = 0;
  float value = 1;
  bool operator==(const CurveKey&) const = default;
};
struct Curve {
  std::vector<CurveKey> keys;
  float Evaluate(float t) const;
  bool operator==(const Curve&) const = default;
};

enum class ParticleShape : int32_t { Sphere, Hemisphere, Cone, Box };
enum class ParticleSimulationSpace : int32_t { Local, World };

// ------------------------------------------------------------------ particle system

namespace particles_detail {
template <class M>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
  using type = F;
};
}  // namespace particles_detail

struct ParticleSystemSettings {
  // --- main ---
  float duration = 5;  // seconds per cycle, at least 0.05
  bool looping = true;
  float startDelay = 0;    // seconds before the first cycle, >= 0
  Range startLifetime{5};  // seconds, > 0
  Range startSpeed{5};     // units per second along the shape's direction
  Range startSize{1};      // units (billboard width), >= 0
  Color startColor{1, 1, 1, 1};
  float gravityModifier = 0;    // times Particles::gravity()
  int32_t maxParticles = 1000;  // live particles at most, 0..100000
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  bool playOnAwake = true;   // Play(false) when the component wakes
  Range startRotation{0};    // degrees, billboard roll at birth
  Range angularVelocity{0};  // degrees per second
  int32_t randomSeed = 1;

  // --- emission ---
  bool emissionEnabled = true;
  float rateOverTime = 10;  // particles per second, >= 0
  std::vector<ParticleBurst> bursts;

  // --- shape ---
  ParticleShape shape = ParticleShape::Cone;
  float shapeAngle = 25;       // degrees, 0..90 (cone)
  float shapeRadius = 1;       // units, >= 0
  Vec3 shapeBoxSize{1, 1, 1};  // units, >= 0

  // --- over lifetime ---
  Gradient colorOverLifetime;
  Curve sizeOverLifetime;
};

/// One live particle, in the system's simulation space.
struct Particle {
  Vec3 position{0};           // units (world, or the system's local frame)
  Vec3 velocity{0};           // units per second, same space
  float age = 0;              // seconds
  float lifetime = 1;         // seconds
  float size = 1;             // start size, units
  float rotation = 0;         // start rotation, degrees
  float angularVelocity = 0;  // degrees per second
  Color color;                // start colour
};

/// What a renderer draws for one particle: a camera-facing square.
struct ParticleBillboard {
  Vec3 position{0};  // world
  float size = 1;    // units
  Color color;
  float rotation = 0;  // degrees about the view axis
};

class ParticleSystem : public Component {
 public:
  ParticleSystem() = default;
  explicit ParticleSystem(const ParticleSystemSettings& settings) : settings_(settings) {}

  const ParticleSystemSettings& settings() const { return settings_; }
  /// Replaces the settings (checked at once if the component is awake).
  void SetSettings(const ParticleSystemSettings& settings);

  /// Starts a cycle (after startDelay); nothing if it is emitting already.
  void Play(bool withChildren = true);
  /// Ends emission; live particles age out.
  void Stop(bool withChildren = true);
  /// Removes every live particle.
  void Clear(bool withChildren = true);

  bool isEmitting() const { return emitting_; }
  bool isPlaying() const { return playing_; }
  bool isAlive(bool withChildren = true) const;
  /// Seconds per cycle (main duration).
  float duration() const { return settings_.duration; }
  /// Seconds into the current cycle (0 during the start delay).
  float time() const { return static_cast<float>(cycleTime_); }

  void SetEmissionEnabled(bool enabled) { settings_.emissionEnabled = enabled; }
  bool emissionEnabled() const { return settings_.emissionEnabled; }

  /// Restarts the random sequence.
  void SetRandomSeed(uint32_t seed);

  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Appends one billboard per live particle.
  void GetBillboards(std::vector<ParticleBillboard>& out) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Particles;
  friend void RegisterParticlesTypes(TypeRegistry& types);
  // Written by the data reader, one field at a time, before the component wakes.
  template <auto Field>
  void SetField(typename particles_detail::MemberOf<decltype(Field)>::type value) {
    settings_.*Field = std::move(value);
  }

  // `worldGravity` is Particles::gravity(), passed in by the runner.
  void Simulate(float seconds, Vec3 worldGravity);
  void Emit(int count, double age, Vec3 gravity);
  void Check();
  template <class F>
  void ForEachInTree(bool withChildren, F&& f);
  template <class F>
  bool AnyInTree(bool withChildren, F&& f) const;
  float Random01();
  float Pick(Range range) { return range.min + (range.max - range.min) * Random01(); }

  ParticleSystemSettings settings_;
  std::vector<Particle> particles_;
  uint64_t random_ = 0;
  bool awake_ = false;
  bool emitting_ = false;
  bool playing_ = false;
  double delayLeft_ = 0;
  double cycleTime_ = 0;
  double rateCarry_ = 0;  // fraction of a particle owed by the rate
};

// ------------------------------------------------------------------ trail

struct TrailRendererSettings {
  float time = 5;                  // seconds a point is kept, > 0
  float startWidth = 1;            // units, at the newest point
  float endWidth = 0;              // units, at a point `time` old
  Gradient colorGradient;          // newest (0) to oldest (1)
  float minVertexDistance = 0.1f;  // units moved before a new point, >= 0
  bool emitting = true;
};

/// One recorded point, as a renderer draws it.
struct TrailPoint {
  Vec3 position{0};  // world
  float width = 1;   // units
  Color color;
  float age = 0;  // seconds
};

class TrailRenderer : public Component {
 public:
  TrailRenderer() = default;
  explicit TrailRenderer(const TrailRendererSettings& settings) : settings_(settings) {}

  const TrailRendererSettings& settings() const { return settings_; }
  void SetSettings(const TrailRendererSettings& settings);

  /// While on, the object's world position is recorded each Particles
  /// phase once it has moved minVertexDistance from the last point.
  void SetEmitting(bool emitting) { settings_.emitting = emitting; }
  bool emitting() const { return settings_.emitting; }
  /// Forgets every point.
  void Clear() { points_.clear(); }

  int pointCount() const { return static_cast<int>(points_.size()); }
  /// Appends the points, oldest first.
  void GetPoints(std::vector<TrailPoint>& out) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Particles;
  friend void RegisterParticlesTypes(TypeRegistry& types);
  // Written by the data reader, one field at a time, before the component wakes.
  template <auto Field>
  void SetField(typename particles_detail::MemberOf<decltype(Field)>::type value) {
    settings_.*Field = std::move(value);
  }

  void Simulate(float seconds);
  void Check();

  struct Recorded {
    Vec3 position;
    double born;
  };
  TrailRendererSettings settings_;
  std::deque<Recorded> points_;
  double clock_ = 0;  // seconds of game time this trail has run
  bool awake_ = false;
};

// ------------------------------------------------------------------ module

/// The scene's particle runner: scene.Module<Particles>() (made by the
/// first component that is enabled).
class Particles {
 public:
  explicit Particles(Scene& scene);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  /// Units per second squared (default (0, -9.81, 0)).
  Vec3 gravity() const { return gravity_; }
  void SetGravity(Vec3 gravity) { gravity_ = gravity; }

  /// Advances every enabled system and trail on an active object by
  /// `seconds` of game time. The Particles phase calls it with deltaTime.
  void Advance(float seconds);

  /// What to draw: enabled components on active objects, in the order they
  /// were enabled. Valid until a component is enabled or disabled.
  const std::vector<ParticleSystem*>& systems() const { return systems_; }
  const std::vector<TrailRenderer*>& trails() const { return trails_; }

  /// Told when Play starts a system that was not emitting (once per Play,
  /// for the system it was called on; used by sound and tools).
  using PlayObserver = std::function<void(ParticleSystem& system)>;
  int AddPlayObserver(PlayObserver observer);
  void RemovePlayObserver(int id);

 private:
  friend class ParticleSystem;
  friend class TrailRenderer;
  void NotifyPlay(ParticleSystem& system);

  Scene& scene_;
  int hookId_;
  std::vector<std::pair<int, PlayObserver>> playObservers_;
  int nextObserverId_ = 1;
  Vec3 gravity_{0, -9.81f, 0};
  std::vector<ParticleSystem*> systems_;
  std::vector<TrailRenderer*> trails_;
};

/// Registers, for data files:
///   enums "ParticleShape" (Sphere, Hemisphere, Cone, Box) and
///         "ParticleSimulationSpace" (Local, World);
///   "ParticleSystem" with the fields of ParticleSystemSettings by their C++
///         names ("duration", "looping", "startDelay", "startLifetime",
///         "startSpeed", "startSize", "startColor", "gravityModifier",
///         "maxParticles", "simulationSpace", "playOnAwake", "startRotation",
///         "angularVelocity", "randomSeed", "emissionEnabled",
///         "rateOverTime", "bursts", "shape", "shapeAngle", "shapeRadius",
///         "shapeBoxSize", "colorOverLifetime", "sizeOverLifetime");
///   "TrailRenderer" with "time", "startWidth", "endWidth", "colorGradient",
///         "minVertexDistance", "emitting".
void RegisterParticlesTypes(TypeRegistry& types);

// ------------------------------------------------------------------ data forms

template <>
struct FieldCodec<Range> {
  static void Read(const Json& j, Range& out, ReadContext& ctx, const SourcePlace& at);
};
template <>
struct FieldCodec<ParticleBurst> {
  static void Read(const Json& j, ParticleBurst& out, ReadContext& ctx, const SourcePlace& at);
};
template <>
struct FieldCodec<Gradient> {
  static void Read(const Json& j, Gradient& out, ReadContext& ctx, const SourcePlace& at);
};
template <>
struct FieldCodec<Curve> {
  static void Read(const Json& j, Curve& out, ReadContext& ctx, const SourcePlace& at);
};

}  // namespace engine
