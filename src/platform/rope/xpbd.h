// Internal to the rope module: the particle integrator every rope runs on.
// It knows nothing of scenes or physics; rope_solver.cpp feeds it.
#pragma once

#include <functional>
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

  size_t size() const { return position.size(); }
  void Resize(size_t count);
  /// Frees every particle for the next step.
  void ClearDrives();
  void Drive(size_t particle, DVec3 target) {
    driven[particle] = 1;
    driveTarget[particle] = target;
  }
};

/// Keeps two particles `restLength` apart.
struct Link {
  int a = 0, b = 0;
  double restLength = 0;  // units
  double compliance = 0;  // units/N; 0 is rigid
  double lambda = 0;      // last substep's multiplier (kg*units); tension = lambda / h^2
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

/// A rope's particles and everything that ties them together. The links of a
/// chain run from particle k to k + 1.
struct Chain {
  Particles particles;
  std::vector<Link> links;
  std::vector<Bend> bends;
  std::vector<SoftPin> pins;      // for the current step
  std::vector<Tether> tethers;    // for the current step, see BuildTethers
  bool tethered = true;           // whether BuildTethers makes any
};

/// Tethers every free particle to the nearest held (driven or immovable)
/// particle on each side along the chain, from the current drives.
void BuildTethers(Chain& chain);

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

using SurfaceProbe = std::function<Surface(int shape, DVec3 point)>;

struct StepSettings {
  int substeps = 1;
  DVec3 gravity{0, -9.81, 0};  // units/s^2
  double damping = 0;          // 1/s
};

/// Advances `chain` by `dt` seconds in `settings.substeps` substeps of
/// extended position-based dynamics (one Gauss-Seidel pass per substep):
/// predict, links, tethers, bends, soft pins, contacts, then velocities from
/// the positions. Multipliers start from zero in every substep.
void Simulate(Chain& chain, const std::vector<ContactPair>& pairs, const SurfaceProbe& probe,
              const StepSettings& settings, double dt);

}  // namespace engine::xpbd
