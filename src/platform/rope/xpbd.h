// Internal to the rope module: the particle integrator every rope runs on.
// It knows nothing of scenes or physics; rope_solver.cpp feeds it.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine::xpbd {

// Positions are kept in double precision: at the slowest game clock a
// substep is a few microseconds of game time, and the velocity recovered
// from (x - previous) / h would turn float rounding into visible jitter.
using DVec3 = glm::dvec3;

/// One rope's particles. All arrays have the same length.
struct Particles {
  std::vector<DVec3> position;
  std::vector<DVec3> velocity;
  std::vector<double> inverseMass;  // 1/kg; 0 = never moves on its own
  std::vector<double> radius;       // units

  // Set for each step by the caller: a driven particle moves in a straight
  // line from where it is to driveTarget over the step, whatever its mass.
  std::vector<unsigned char> driven;
  std::vector<DVec3> driveTarget;

  // Per substep: the inverse mass the constraints see, 0 while the particle
  // is held (driven, immovable, or placed on a taut span).
  std::vector<double> weight;  // 1/kg

  size_t size() const { return position.size(); }
  void Resize(size_t count);
  /// Frees every particle for the next step.
  void ClearDrives();
  void Drive(size_t particle, DVec3 target) {
    driven[particle] = 1;
    driveTarget[particle] = target;
  }
};

/// Keeps particle k and k + 1 `restLength` apart (link k of a chain).
struct Link {
  double restLength = 0;  // units
  double compliance = 0;  // units/N; 0 is rigid
  double lambda = 0;      // last substep's multiplier (kg*units); tension = lambda / h^2
  // The length the step aims for: the rest length, or for a link that its
  // holders stretched, what it has recovered to so far (see PlanStep).
  double targetLength = 0;
};

/// Pulls the middle particle of three towards their centroid (straightens).
struct Bend {
  int a = 0, b = 0, c = 0;
  double compliance = 0;  // units/N
};

/// A soft pull of one particle towards a point that moves linearly over the step.
struct SoftPin {
  int particle = 0;
  DVec3 from{0}, to{0};
  double compliance = 0;  // units/N, > 0
};

/// Keeps a particle within `maxLength` of a held particle: the length of rope
/// between them. Only pulls, never pushes ("long range attachment").
struct Tether {
  int particle = 0;
  int anchor = 0;
  double maxLength = 0;  // units
};

/// Free particles between two held ones; `length` is the rope between them.
struct Span {
  int left = 0, right = 0;
  double length = 0;  // units
};

/// A rope's particles and everything that ties them together.
struct Chain {
  Particles particles;
  std::vector<Link> links;  // links[k] joins particle k and k + 1
  std::vector<Bend> bends;
  std::vector<SoftPin> pins;  // for the current step
  bool tethered = true;       // whether PlanStep makes tethers
  // Made by PlanStep from the current drives.
  std::vector<double> along;  // rest length of rope from particle 0 to each
  std::vector<Tether> tethers;
  std::vector<Span> spans;
  // Velocity each particle's damping pulls it towards: that of the held
  // particles around it, so damping calms a rope's swing about its holders
  // without dragging a rope carried along by them.
  std::vector<DVec3> frameVelocity;

  // Working space of PlanStep and Simulate, kept so a step allocates nothing
  // once the rope has run a step of each kind.
  struct Scratch {
    std::vector<DVec3> start, previous;
    std::vector<DVec3> normal;
    std::vector<double> length, upper, rhs, limit;
    std::vector<double> linkSoftness, bendSoftness;  // compliance / h^2
    std::vector<double> bendStep;                    // -1 / (weight + softness), 0 if held
    std::vector<double> inverseTarget;               // 1 / target length
    std::vector<double> reach;
    std::vector<unsigned char> forced;
    // The links with a free particle at either end lie in [firstLink,
    // endLink): past the outermost free particles the rope is held (taken in
    // at the hand, laid on a post), and nothing there needs solving.
    size_t firstLink = 0, endLink = 0;
    struct Run {
      int left, right;  // held particles around a run of free ones, -1 for none
      bool outOfReach;
    };
    std::vector<Run> runs;
  } scratch;
};

/// How fast a link that holders stretched gets back to its rest length once
/// let go: the stretch decays by e^(-rate * t), rate in 1/s of game time. A
/// released rope contracts at this rate times its total stretch (units/s).
inline constexpr double kStretchRecoveryRate = 10.0;

/// Prepares a step of `dt` seconds once the drives are set: sets each link's
/// target length, tethers every free particle to the nearest held particle
/// on each side (unless the two are already pulled apart farther than the
/// rope between them reaches), lists the spans between held particles and
/// sets each particle's frame velocity (a free rope's is its mean velocity).
void PlanStep(Chain& chain, double dt);

/// A surface sample from a collision shape.
struct Surface {
  double distance = 0;  // signed, from the probe point to the surface
  DVec3 point{0};
  DVec3 normal{0, 1, 0};
};

/// A particle and a shape that may touch during the step.
struct ContactPair {
  int particle = 0;
  int shape = 0;
  double friction = 0;  // Coulomb coefficient of the pair
};

/// An axis-aligned box, world space.
struct Box {
  DVec3 min{0}, max{0};
};

/// The shapes particles may meet: `sample` probes shape `shape` at `point`
/// (a plain function and its context, called a few thousand times a step);
/// `bounds`, when given, holds each shape's bounds, so that a particle
/// clearly away from a shape is not probed at all.
struct SurfaceProbe {
  Surface (*sample)(const void* context, int shape, DVec3 point) = nullptr;
  const void* context = nullptr;
  const Box* bounds = nullptr;

  Surface operator()(int shape, DVec3 point) const { return sample(context, shape, point); }
  /// Whether the surface of `shape` is surely farther than `reach` from
  /// `point`: the point lies outside the shape's bounds grown by `reach` and
  /// a slack that covers the probe's rounding (positions are doubles, the
  /// shapes floats).
  bool Clear(int shape, DVec3 point, double reach) const {
    if (!bounds) return false;
    constexpr double kSlack = 0.01;  // units
    const Box& box = bounds[shape];
    DVec3 grow(reach + kSlack);
    return glm::any(glm::lessThan(point, box.min - grow)) ||
           glm::any(glm::greaterThan(point, box.max + grow));
  }
};

struct StepSettings {
  int substeps = 1;
  DVec3 gravity{0, -9.81, 0};  // units/s^2
  double damping = 0;          // 1/s, of the motion relative to the frame velocity
};

/// Advances `chain` by `dt` seconds in `settings.substeps` substeps of
/// extended position-based dynamics; see xpbd.cpp. Call PlanStep first.
void Simulate(Chain& chain, const std::vector<ContactPair>& pairs, const SurfaceProbe& probe,
              const StepSettings& settings, double dt);

}  // namespace engine::xpbd
