// Particle systems and trails.
//
// Problem: the game's effects (slide dust, swing trails, confetti, the death
// puff, the hit flash) need particles that start, stop and age on the
// scaled game clock, reproducibly, and leave a renderer everything it needs
// without this module knowing about drawing.
//
// Approach: each system keeps a flat array of particles and its own cycle
// clock. One update first ages and moves the particles it already has, then
// walks the emission timeline of the frame (start delay, then cycles cut at
// their ends) and emits bursts and rate particles at their exact times
// within the frame, each pre-aged by the rest of the frame. Motion under a
// constant acceleration is integrated exactly (p += v dt + g dt^2 / 2), so
// frame length changes nothing but rounding. Dead particles are swapped
// out (order is not kept). Randomness is a splitmix64 sequence per system,
// so it is the same on every standard library. Colour and size over
// lifetime are evaluated only when billboards are asked for.
//
// Assumes: gravity and settings are constant within a frame; a system
// emits at its pose at the end of the frame.
#include "platform/particles/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/log/settings_checker.h"

namespace engine {

namespace {

constexpr float kMinDuration = 0.05f;   // seconds per cycle
// Floor for particle lifetimes and trail time; billboards and trail points divide by these, so
// they must stay above 0.
constexpr float kMinLifetime = 0.001f;  // seconds
constexpr int32_t kMaxParticlesCap = 100000;
constexpr float kMaxRate = 1e6f;          // particles per second
// At the minimum duration of 0.05 s this still covers about 50 s of looping in one frame.
constexpr int kMaxCyclesPerFrame = 1000;  // a tiny looping cycle in a long frame
constexpr size_t kMaxTrailPoints = 4096;
constexpr size_t kReservedParticles = 1024;

// Climbs the parents and puts each name in front, giving for example "Level/Door/Dust".
std::string PathOf(const GameObject& object) {
  std::string path = object.name();
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return path;
}

/// The settings checker of a particle component, its lines prefixed with the
/// component and the object's path, plus the rules of ranges and keys.
class Checker : public SettingsChecker {
 public:
  Checker(Component& owner, const char* type)
      : SettingsChecker(owner.scene().log(),
                        std::string(type) + " on '" + PathOf(owner.gameObject()) + "': ") {}

  using SettingsChecker::AtLeast;
  using SettingsChecker::Finite;
  // Declaring this overload hides the base class's float version, which the calls below need; the
  // using lines above bring it back.
  void AtLeast(const char* field, Range& range, float minimum, float fallback) {
    std::string name(field);
    AtLeast((name + ".min").c_str(), range.min, minimum, fallback);
    AtLeast((name + ".max").c_str(), range.max, minimum, fallback);
  }
  void Finite(const char* field, Range& range, float fallback) {
    std::string name(field);
    Finite((name + ".min").c_str(), range.min, fallback);
    Finite((name + ".max").c_str(), range.max, fallback);
  }
  template <class Keys>
  void Keys01(const char* field, Keys& keys) {
    // Times are repaired before the order is tested: a NaN becomes 0 and 1.2 becomes 1. A NaN left
    // in place would break the ordering that std::stable_sort relies on. The stable sort keeps
    // keys of equal time as given, so a hard step between two values keeps its direction.
    for (auto& key : keys) {
      Within((std::string(field) + " key time").c_str(), key.time, 0, 1, 0);
    }
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    if (!std::is_sorted(keys.begin(), keys.end(), byTime)) {
      Error(field, "keys are not in time order; sorted");
      std::stable_sort(keys.begin(), keys.end(), byTime);
    }
  }
};

// Interpolates between the two keys around t and holds the end values outside them; the keys must
// be in time order, which Keys01 sees to. With values 1 at time 0 and 3 at 0.5, t = 0.25 gives a
// weight of 0.5 and the result 2.
template <class Key, class Value, class Mix>
Value EvaluateKeys(const std::vector<Key>& keys, float t, Value none, Value Key::*member, Mix mix) {
  if (keys.empty()) return none;
  // Written as a negation so that a NaN t also takes the first key. Past both tests t lies
  // strictly inside the keys, so upper_bound returns neither begin nor end and after - 1 is valid.
  if (!(t > keys.front().time)) return keys.front().*member;
  if (t >= keys.back().time) return keys.back().*member;
  auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                [](float value, const Key& key) { return value < key.time; });
  const Key& b = *after;
  const Key& a = *(after - 1);
  float span = b.time - a.time;
  return mix(a.*member, b.*member, span > 0 ? (t - a.time) / span : 1.0f);
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

Color Gradient::Evaluate(float t) const {
  // Without keys the result is opaque white, which leaves the start colour unchanged when
  // multiplied; the curve's 1 does the same for size.
  return EvaluateKeys(keys, t, Color{}, &GradientKey::color,
                      [](Color a, Color b, float u) { return Lerp(a, b, u); });
}

float Curve::Evaluate(float t) const {
  return EvaluateKeys(keys, t, 1.0f, &CurveKey::value,
                      [](float a, float b, float u) { return a + (b - a) * u; });
}

// ------------------------------------------------------------------ particle system

void ParticleSystem::SetSettings(const ParticleSystemSettings& settings) {
  settings_ = settings;
  // Before Awake the settings are stored unchecked, as Awake checks them itself. Afterwards the
  // check must come before the trim below, which relies on maxParticles not being negative.
  if (awake_) Check();
  if (particles_.size() > static_cast<size_t>(settings_.maxParticles)) {
    particles_.resize(settings_.maxParticles);
  }
}

void ParticleSystem::Check() {
  ParticleSystemSettings& s = settings_;
  Checker check(*this, "ParticleSystem");
  check.AtLeast("duration", s.duration, kMinDuration, 5);
  check.AtLeast("startDelay", s.startDelay, 0, 0);
  check.AtLeast("startLifetime", s.startLifetime, kMinLifetime, 5);
  check.Finite("startSpeed", s.startSpeed, 0);
  check.AtLeast("startSize", s.startSize, 0, 1);
  check.Finite("gravityModifier", s.gravityModifier, 0);
  check.Count("maxParticles", s.maxParticles, 0, kMaxParticlesCap);
  check.Finite("startRotation", s.startRotation, 0);
  check.Finite("angularVelocity", s.angularVelocity, 0);
  check.Within("rateOverTime", s.rateOverTime, 0, kMaxRate, 0);
  for (ParticleBurst& burst : s.bursts) {
    check.AtLeast("bursts time", burst.time, 0, 0);
    check.Count("bursts count", burst.count, 0, kMaxParticlesCap);
  }
  check.Within("shapeAngle", s.shapeAngle, 0, 90, 25);
  check.AtLeast("shapeRadius", s.shapeRadius, 0, 1);
  check.AtLeast("shapeBoxSize.x", s.shapeBoxSize.x, 0, 1);
  check.AtLeast("shapeBoxSize.y", s.shapeBoxSize.y, 0, 1);
  check.AtLeast("shapeBoxSize.z", s.shapeBoxSize.z, 0, 1);
  check.Keys01("colorOverLifetime", s.colorOverLifetime.keys);
  check.Keys01("sizeOverLifetime", s.sizeOverLifetime.keys);
}

// Checks first, since the later steps read the settings. A seed set before Awake is overwritten
// here by the one in the settings. Play(false) starts this system alone.
void ParticleSystem::Awake() {
  Check();
  SetRandomSeed(static_cast<uint32_t>(settings_.randomSeed));
  particles_.reserve(std::min<size_t>(settings_.maxParticles, kReservedParticles));
  awake_ = true;
  if (settings_.playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() {
  scene().Module<Particles>().systems_.push_back(this);
}

void ParticleSystem::OnDisable() {
  if (auto* module = scene().FindModule<Particles>()) std::erase(module->systems_, this);
}

void ParticleSystem::SetRandomSeed(uint32_t seed) {
  random_ = seed;
}

float ParticleSystem::Random01() {
  // splitmix64: small, fast, and the same numbers everywhere.
  random_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = random_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The shift leaves 24 bits, which a float holds exactly, so the largest result is
  // 16777215/16777216 and never rounds up to 1.
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);  // [0, 1)
}

// Visits this system, then the systems on all descendants, parents before children. Other systems
// on this same object are not visited.
template <class F>
void ParticleSystem::ForEachInTree(bool withChildren, F&& f) {
  f(*this);
  if (!withChildren) return;
  std::function<void(Transform&)> walk = [&](Transform& node) {
    for (Transform* child : node.children()) {
      for (ParticleSystem* system : child->gameObject().GetComponents<ParticleSystem>()) f(*system);
      walk(*child);
    }
  };
  walk(transform());
}

template <class F>
bool ParticleSystem::AnyInTree(bool withChildren, F&& f) const {
  if (f(*this)) return true;
  if (!withChildren) return false;
  std::function<bool(const Transform&)> walk = [&](const Transform& node) {
    for (Transform* child : node.children()) {
      for (ParticleSystem* system : child->gameObject().GetComponents<ParticleSystem>()) {
        if (f(*system)) return true;
      }
      if (walk(*child)) return true;
    }
    return false;
  };
  return walk(transform());
}

// Starts the systems that are not emitting and leaves running ones alone, so a second call does
// not restart a cycle. Particles still in the air are kept.
void ParticleSystem::Play(bool withChildren) {
  // Read before the loop, which sets emitting_. Observers hear only of this system, and only if it
  // was not emitting; children started along with it are not announced.
  const bool starts = !emitting_;
  ForEachInTree(withChildren, [](ParticleSystem& s) {
    if (s.emitting_) return;
    s.emitting_ = true;
    s.playing_ = true;
    s.delayLeft_ = s.settings_.startDelay;
    s.cycleTime_ = 0;
    s.rateCarry_ = 0;
  });
  if (Particles* runner = scene().FindModule<Particles>(); runner && starts)
    runner->NotifyPlay(*this);
}

// Ends emission but keeps the particles, which Simulate goes on ageing; isAlive therefore stays
// true until the last one is gone.
void ParticleSystem::Stop(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& s) {
    s.emitting_ = false;
    s.playing_ = false;
    s.rateCarry_ = 0;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& s) {
    s.particles_.clear();
    if (!s.emitting_) s.playing_ = false;
  });
}

bool ParticleSystem::isAlive(bool withChildren) const {
  return AnyInTree(withChildren,
                   [](const ParticleSystem& s) { return s.emitting_ || !s.particles_.empty(); });
}

// Adds up to count particles born age seconds before the end of the frame. Gravity must be in the
// simulation space, as Simulate prepares it. A full system returns before drawing any random
// numbers for the shape.
void ParticleSystem::Emit(int count, double age, Vec3 gravity) {
  const ParticleSystemSettings& s = settings_;
  const bool world = s.simulationSpace == ParticleSimulationSpace::World;
  for (int i = 0; i < count; ++i) {
    if (particles_.size() >= static_cast<size_t>(s.maxParticles)) return;
    Vec3 position{0}, direction{0, 0, 1};
    // All three are drawn whatever the shape needs, as separate initialisers, so their order is
    // fixed and the sequence stays reproducible.
    float u = Random01(), v = Random01(), w = Random01();
    float phi = 2 * kPi * v;
    switch (s.shape) {
      case ParticleShape::Sphere:
      case ParticleShape::Hemisphere: {
        float z = 2 * u - 1;
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        direction = Vec3(r * std::cos(phi), r * std::sin(phi), z);
        if (s.shape == ParticleShape::Hemisphere) direction.z = std::abs(direction.z);
        // The cube root spreads particles evenly through the volume: w = 0.125 gives half the
        // radius, which encloses an eighth of the sphere.
        position = direction * (s.shapeRadius * std::cbrt(w));
        break;
      }
      case ParticleShape::Cone: {
        float f = std::sqrt(u);  // uniform over the disc
        // Position and tilt share f, so a particle at the centre flies straight and one at the rim
        // leans by the full angle. With shapeAngle 25 and u = 0.25, f is 0.5: half the radius and
        // 12.5 degrees.
        float spread = s.shapeAngle * f * kDegToRad;
        position = Vec3(std::cos(phi), std::sin(phi), 0) * (s.shapeRadius * f);
        direction = Vec3(std::sin(spread) * std::cos(phi), std::sin(spread) * std::sin(phi),
                         std::cos(spread));
        break;
      }
      case ParticleShape::Box:
        // Centred on the object: for a width of 4, u = 0.75 gives x = 1. The direction stays
        // straight forward.
        position = (Vec3(u, v, w) - 0.5f) * s.shapeBoxSize;
        break;
    }
    Particle p;
    p.lifetime = Pick(s.startLifetime);
    Vec3 velocity = direction * Pick(s.startSpeed);
    p.size = Pick(s.startSize);
    p.rotation = Pick(s.startRotation);
    p.angularVelocity = Pick(s.angularVelocity);
    p.color = s.startColor;
    if (age >= p.lifetime) continue;  // born and gone within this frame
    if (world) {
      position = transform().TransformPoint(position);
      // Only the rotation is applied, so the object's scale does not change the speed.
      velocity = transform().rotation() * velocity;
    }
    float a = static_cast<float>(age);
    p.age = a;
    // With an upward speed of 2, gravity of -10 and an age of 0.1, the particle has risen 0.2 -
    // 0.05 = 0.15 and its speed is now 1.
    p.position = position + velocity * a + 0.5f * gravity * (a * a);
    p.velocity = velocity + gravity * a;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float seconds, Vec3 worldGravity) {
  if (!(seconds > 0)) return;
  const ParticleSystemSettings& s = settings_;
  Vec3 gravity{0};
  if (s.gravityModifier != 0) {
    Vec3 world = worldGravity * s.gravityModifier;
    // Local particles are stored in the object's space, so world gravity is turned into that space
    // before it is applied.
    gravity = s.simulationSpace == ParticleSimulationSpace::World
                  ? world
                  : transform().InverseTransformDirection(world);
  }

  const Vec3 fall = 0.5f * gravity * (seconds * seconds);
  const Vec3 gain = gravity * seconds;
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += seconds;
    if (p.age >= p.lifetime) {
      p = particles_.back();  // not yet advanced: looked at again
      particles_.pop_back();
      continue;
    }
    // Position moves first, with the speed from the start of the frame; fall already holds
    // gravity's share, so updating velocity earlier would count it twice.
    p.position += p.velocity * seconds + fall;
    p.velocity += gain;
    ++i;
  }

  if (emitting_) {
    const double frame = seconds;
    double t = 0;  // seconds of this frame accounted for
    if (delayLeft_ > 0) {
      // The delay uses up the front of the frame: with 0.1 s left in a 0.25 s frame, emission
      // covers the last 0.15 s. It is set by Play, so later cycles do not wait again.
      t = std::min(delayLeft_, frame);
      delayLeft_ -= t;
    }
    int cycles = 0;
    while (emitting_ && t < frame) {
      double cycleLeft = s.duration - cycleTime_;
      // With a duration of 1, cycleTime_ at 0.9 and a frame of 0.25, the first span is 0.1 and,
      // when looping, the next is 0.15.
      bool cycleEnds = cycleLeft <= frame - t;
      double span = cycleEnds ? cycleLeft : frame - t;
      if (s.emissionEnabled) {
        for (const ParticleBurst& burst : s.bursts) {
          // The window includes its start and excludes its end, so a burst on the border between
          // two frames fires once. One at or beyond the duration does not fire.
          if (burst.time >= cycleTime_ && burst.time < cycleTime_ + span) {
            Emit(burst.count, frame - (t + (burst.time - cycleTime_)), gravity);
          }
        }
        // The fraction of a particle left over is carried on. At rate 10 and a span of 0.25, 2.5
        // are owed: two are born at 0.1 and 0.2, and the carried 0.5 puts the next at 0.05 in the
        // following span. At rate 0 the carry stays below 1, so the division in the loop is not
        // reached.
        double owed = rateCarry_ + s.rateOverTime * span;
        double whole = std::floor(owed);
        for (double k = 1; k <= whole; ++k) {
          // Particles that find the system full are dropped, not postponed, since the carry below
          // keeps only the fraction.
          if (particles_.size() >= static_cast<size_t>(s.maxParticles)) break;
          Emit(1, frame - (t + (k - rateCarry_) / s.rateOverTime), gravity);
        }
        rateCarry_ = owed - whole;
      } else {
        rateCarry_ = 0;
      }
      t += span;
      cycleTime_ = cycleEnds ? s.duration : cycleTime_ + span;
      if (cycleEnds) {
        if (!s.looping) {
          emitting_ = false;
        } else if (++cycles >= kMaxCyclesPerFrame) {
          cycleTime_ = 0;
          break;  // the rest of an absurdly long frame emits nothing
        } else {
          cycleTime_ = 0;
        }
      }
    }
  }
  // After a cycle that does not loop, playing_ stays true until the last particle dies.
  if (!emitting_ && particles_.empty()) playing_ = false;
}

// Appends to out without clearing it. Local particles are placed by the object's pose at the time
// of the call, world ones as stored.
void ParticleSystem::GetBillboards(std::vector<ParticleBillboard>& out) const {
  const bool local = settings_.simulationSpace == ParticleSimulationSpace::Local;
  out.reserve(out.size() + particles_.size());
  for (const Particle& p : particles_) {
    float life = p.age / p.lifetime;
    out.push_back({local ? transform().TransformPoint(p.position) : p.position,
                   p.size * settings_.sizeOverLifetime.Evaluate(life),
                   Multiply(p.color, settings_.colorOverLifetime.Evaluate(life)),
                   p.rotation + p.angularVelocity * p.age});
  }
}

// ------------------------------------------------------------------ trail

void TrailRenderer::SetSettings(const TrailRendererSettings& settings) {
  settings_ = settings;
  if (awake_) Check();
}

void TrailRenderer::Check() {
  Checker check(*this, "TrailRenderer");
  check.AtLeast("time", settings_.time, kMinLifetime, 5);
  check.AtLeast("startWidth", settings_.startWidth, 0, 1);
  check.AtLeast("endWidth", settings_.endWidth, 0, 0);
  check.AtLeast("minVertexDistance", settings_.minVertexDistance, 0, 0.1f);
  check.Keys01("colorGradient", settings_.colorGradient.keys);
}

void TrailRenderer::Awake() {
  Check();
  awake_ = true;
}

void TrailRenderer::OnEnable() {
  scene().Module<Particles>().trails_.push_back(this);
}

void TrailRenderer::OnDisable() {
  if (auto* module = scene().FindModule<Particles>()) std::erase(module->trails_, this);
}

void TrailRenderer::Simulate(float seconds) {
  if (seconds > 0) clock_ += seconds;
  while (!points_.empty() && clock_ - points_.front().born >= settings_.time) points_.pop_front();
  // Points age even when emitting is off, so a trail that is switched off still fades away.
  if (!settings_.emitting) return;
  Vec3 here = transform().position();
  if (points_.empty() ||
      glm::length(here - points_.back().position) >= settings_.minVertexDistance) {
    // With a minVertexDistance of 0 a point is added on each call, even at rest; beyond
    // kMaxTrailPoints the oldest goes.
    points_.push_back({here, clock_});
    if (points_.size() > kMaxTrailPoints) points_.pop_front();
  }
}

void TrailRenderer::GetPoints(std::vector<TrailPoint>& out) const {
  out.reserve(out.size() + points_.size());
  for (const Recorded& r : points_) {
    float age = static_cast<float>(clock_ - r.born);
    // For time 5 and widths 1 to 0, a point aged 2 gets u = 0.4 and a width of 0.6.
    float u = std::clamp(age / settings_.time, 0.0f, 1.0f);
    out.push_back({r.position,
                   settings_.startWidth + (settings_.endWidth - settings_.startWidth) * u,
                   settings_.colorGradient.Evaluate(u), age});
  }
}

// ------------------------------------------------------------------ module

Particles::Particles(Scene& scene) : scene_(scene) {
  // The hook holds this, so the destructor has to remove it.
  hookId_ =
      scene_.AddFrameHook(FramePhase::Particles, [this] { Advance(scene_.time().deltaTime()); });
}

Particles::~Particles() {
  scene_.RemoveFrameHook(hookId_);
}

int Particles::AddPlayObserver(PlayObserver observer) {
  const int id = nextObserverId_++;
  playObservers_.emplace_back(id, std::move(observer));
  return id;
}

void Particles::RemovePlayObserver(int id) {
  std::erase_if(playObservers_, [id](const auto& entry) { return entry.first == id; });
}

void Particles::NotifyPlay(ParticleSystem& system) {
  // Observers may add or remove observers while being called. The fixed count leaves new ones for
  // the next Play, the size test covers a shrinking list, and the copy below keeps the running
  // function alive if its entry goes.
  const size_t count = playObservers_.size();
  for (size_t i = 0; i < count && i < playObservers_.size(); ++i) {
    PlayObserver observer = playObservers_[i].second;
    if (observer) observer(system);
  }
}

void Particles::Advance(float seconds) {
  // The negated test also catches NaN. With 0 seconds particle systems return at once, while
  // trails can still record a point if their object moved.
  if (!(seconds >= 0) || !std::isfinite(seconds)) seconds = 0;
  // Simulation calls no outside code, so the lists cannot change meanwhile.
  for (ParticleSystem* system : systems_) system->Simulate(seconds, gravity_);
  for (TrailRenderer* trail : trails_) trail->Simulate(seconds);
}

}  // namespace engine
