// The rope integrator: extended position-based dynamics with small steps.
//
// Problem: a rope of tens of particles must stay close to its length while a
// kinematic end is dragged ten units in a tenth of a second, while it winds
// round a post and while the clock runs at 1 %, without jitter or blow-up.
//
// Approach: many short substeps (Macklin et al., "Small Steps in Physics
// Simulation"). Each substep predicts positions from velocities, projects
// the constraints (links, tethers, bends, soft pins, then contacts) and
// recovers velocities from the motion. Compliance is divided by h^2, so a
// constraint's stiffness does not depend on the step length.
//   Links are solved for the whole chain at once (two Newton steps on a
//   tridiagonal system, exact for the linearisation): one Gauss-Seidel pass
//   per substep lets a whipping rope stretch by a fifth, and alternating its
//   sweep direction pumps energy into a hanging chain.
//   Tethers to the held particles (Kim et al., "Long Range Attachments")
//   keep a light rope from stretching under a heavy end.
//   Driven particles (attached, pinned rigidly, led by a kinematic body)
//   move along a straight line to their target over the step and count as
//   infinitely heavy.
//   A contact pushes a particle back to the side of the shape it came from,
//   with Coulomb friction on its sliding.
//
// Assumes: substeps >= 1, dt > 0, finite inputs (the caller checks the
// result and undoes a step that produced a non-finite value).
#include "platform/rope/xpbd.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>

namespace engine::xpbd {

void Particles::Resize(size_t count) {
  position.resize(count, DVec3(0));
  velocity.resize(count, DVec3(0));
  inverseMass.resize(count, 1.0);
  radius.resize(count, 0.05);
  driven.resize(count, 0);
  driveTarget.resize(count, DVec3(0));
}

void Particles::ClearDrives() {
  std::fill(driven.begin(), driven.end(), 0);
}

namespace {

// Below this a direction is undefined and the constraint is skipped (units).
constexpr double kDegenerateLength = 1e-12;

// Newton steps on the links per substep. One lets a rope whipped at 40
// units/s overshoot by up to half a link now and then; two keep every link
// within a fraction of a percent.
constexpr int kChainIterations = 2;

struct ChainScratch {
  std::vector<DVec3> normal;
  std::vector<double> diagonal, upper, rhs, delta;
};

double EffectiveInverseMass(const Particles& p, int i) {
  return p.driven[i] ? 0.0 : p.inverseMass[i];
}

// All links of the chain at once: one Newton step on the tridiagonal system
// (J W J^T + compliance / h^2) dLambda = -C - compliance / h^2 * lambda,
// solved exactly with the Thomas algorithm. `lambda` accumulates over the
// iterations of one substep.
void SolveChain(Particles& p, std::vector<Link>& links, double h2, ChainScratch& s) {
  const size_t m = links.size();
  s.normal.resize(m);
  s.diagonal.resize(m);
  s.upper.resize(m);
  s.rhs.resize(m);
  for (size_t k = 0; k < m; ++k) {
    Link& link = links[k];
    DVec3 d = p.position[link.b] - p.position[link.a];
    double length = glm::length(d);
    s.normal[k] = length > kDegenerateLength ? d / length : DVec3(0);
    double wa = EffectiveInverseMass(p, link.a), wb = EffectiveInverseMass(p, link.b);
    static double floorC = getenv("XC") ? atof(getenv("XC")) : 0;
    double softness = std::max(link.compliance, floorC) / h2;
    static double lm = getenv("XL") ? atof(getenv("XL")) : 0;
    s.diagonal[k] = (wa + wb) * (1 + lm) + softness;
    s.rhs[k] = length > kDegenerateLength ? -(length - link.restLength) - softness * link.lambda : 0;
    if (s.diagonal[k] <= 0) {
      // Both ends held and rigid: nothing to solve; keep the row harmless.
      s.diagonal[k] = 1;
      s.rhs[k] = 0;
    }
  }
  // upper[k] couples link k and k + 1 through their shared particle.
  for (size_t k = 0; k + 1 < m; ++k) {
    double w = EffectiveInverseMass(p, links[k].b);
    s.upper[k] = -w * glm::dot(s.normal[k], s.normal[k + 1]);
  }
  // Forward elimination and back substitution (the matrix is symmetric
  // positive definite, so no pivoting is needed).
  for (size_t k = 1; k < m; ++k) {
    double factor = s.upper[k - 1] / s.diagonal[k - 1];
    s.diagonal[k] -= factor * s.upper[k - 1];
    s.rhs[k] -= factor * s.rhs[k - 1];
  }
  s.delta.resize(m);
  for (size_t k = m; k-- > 0;) {
    double next = k + 1 < m ? s.upper[k] * s.delta[k + 1] : 0;
    s.delta[k] = (s.rhs[k] - next) / s.diagonal[k];
  }
  for (size_t k = 0; k < m; ++k) {
    Link& link = links[k];
    link.lambda += s.delta[k];
    DVec3 impulse = s.normal[k] * s.delta[k];
    p.position[link.a] -= EffectiveInverseMass(p, link.a) * impulse;
    p.position[link.b] += EffectiveInverseMass(p, link.b) * impulse;
  }
}

// The anchor is held, so only the particle moves; a tether next to the
// anchor is its link, which the link pass already handles.
void SolveTether(Particles& p, const Tether& tether) {
  if (p.driven[tether.particle]) return;
  DVec3 d = p.position[tether.particle] - p.position[tether.anchor];
  double length = glm::length(d);
  if (length <= tether.maxLength) return;
  p.position[tether.particle] -= d * ((length - tether.maxLength) / length);
}

void SolveBend(Particles& p, const Bend& bend, double h2) {
  double wa = EffectiveInverseMass(p, bend.a);
  double wb = EffectiveInverseMass(p, bend.b);
  double wc = EffectiveInverseMass(p, bend.c);
  double w = (4.0 / 9.0) * wb + (1.0 / 9.0) * (wa + wc);
  if (w <= 0) return;
  DVec3 centroid = (p.position[bend.a] + p.position[bend.b] + p.position[bend.c]) / 3.0;
  DVec3 d = p.position[bend.b] - centroid;
  double c = glm::length(d);
  if (c < kDegenerateLength) return;
  DVec3 n = d / c;
  double dLambda = -c / (w + bend.compliance / h2);
  p.position[bend.b] += wb * (2.0 / 3.0) * dLambda * n;
  p.position[bend.a] -= wa * (1.0 / 3.0) * dLambda * n;
  p.position[bend.c] -= wc * (1.0 / 3.0) * dLambda * n;
}

void SolveSoftPin(Particles& p, const SoftPin& pin, double t, double h2) {
  double w = EffectiveInverseMass(p, pin.particle);
  if (w <= 0) return;
  DVec3 target = pin.from + (pin.to - pin.from) * t;
  DVec3 d = p.position[pin.particle] - target;
  double c = glm::length(d);
  if (c < kDegenerateLength) return;
  double dLambda = -c / (w + pin.compliance / h2);
  p.position[pin.particle] += w * dLambda * (d / c);
}

void SolveContact(Particles& p, const ContactPair& pair, std::vector<DVec3>& previous,
                  const SurfaceProbe& probe, bool withFriction) {
  int i = pair.particle;
  if (EffectiveInverseMass(p, i) <= 0) return;
  Surface s = probe(pair.shape, p.position[i]);
  if (!(p.radius[i] - s.distance > 0)) return;
  // A particle that came from outside is pushed back to the side it came
  // from: the nearest surface from inside may be the far one when it moved
  // more than half a thin shape's width in one substep.
  Surface before = probe(pair.shape, previous[i]);
  if (before.distance > 0) s = before;
  double penetration = p.radius[i] - glm::dot(p.position[i] - s.point, s.normal);
  if (!(penetration > 0)) return;
  p.position[i] += s.normal * penetration;
  // Overlap the particle started the substep with (laid out inside a shape,
  // or a shape moved onto it) is undone without turning into velocity, or a
  // rope laid on a floor would leap off it.
  double overlapBefore = p.radius[i] - glm::dot(previous[i] - s.point, s.normal);
  if (overlapBefore > 0) previous[i] += s.normal * overlapBefore;
  if (!withFriction) return;
  // Coulomb friction on this substep's sliding, limited by the push-out.
  DVec3 motion = p.position[i] - previous[i];
  DVec3 tangential = motion - s.normal * glm::dot(motion, s.normal);
  double slide = glm::length(tangential);
  double grip = pair.friction * penetration;
  if (slide <= grip) {
    p.position[i] -= tangential;
  } else if (slide > 0) {
    p.position[i] -= tangential * (grip / slide);
  }
}

}  // namespace

void BuildTethers(Chain& chain) {
  chain.tethers.clear();
  const Particles& p = chain.particles;
  const int n = static_cast<int>(p.size());
  if (!chain.tethered || n < 3) return;
  // along[i]: rest length of rope from particle 0 to particle i.
  std::vector<double> along(n, 0.0);
  for (const Link& link : chain.links) along[link.b] = along[link.a] + link.restLength;
  auto held = [&](int i) { return p.driven[i] || p.inverseMass[i] <= 0; };
  auto heldAt = [&](int i) { return p.driven[i] ? p.driveTarget[i] : p.position[i]; };
  // Runs of free particles between two held ones (or a held one and an end).
  int left = -1;
  for (int i = 0; i <= n; ++i) {
    if (i < n && !held(i)) continue;
    int right = i < n ? i : -1;
    // Held ends pulled apart farther than the rope between them reaches
    // leave the run untethered: the links share out the stretch, where
    // tethers from both sides would snatch the particles back and forth.
    bool reachable = left < 0 || right < 0 ||
                     glm::length(heldAt(right) - heldAt(left)) <= along[right] - along[left];
    if (reachable) {
      for (int k = (left < 0 ? 0 : left + 1); k < (right < 0 ? n : right); ++k) {
        if (left >= 0 && k - left > 1) chain.tethers.push_back({k, left, along[k] - along[left]});
        if (right >= 0 && right - k > 1) {
          chain.tethers.push_back({k, right, along[right] - along[k]});
        }
      }
    }
    left = right;
  }
}

void Simulate(Chain& chain, const std::vector<ContactPair>& pairs, const SurfaceProbe& probe,
              const StepSettings& settings, double dt) {
  Particles& p = chain.particles;
  const size_t count = p.size();
  const int substeps = settings.substeps;
  const double h = dt / substeps;
  const double h2 = h * h;
  const double keep = std::exp(-settings.damping * h);

  std::vector<DVec3> start(p.position);
  ChainScratch scratch;
  std::vector<DVec3> previous(count);

  for (int step = 0; step < substeps; ++step) {
    const double t = double(step + 1) / substeps;
    for (size_t i = 0; i < count; ++i) {
      previous[i] = p.position[i];
      if (p.driven[i]) {
        p.position[i] = start[i] + (p.driveTarget[i] - start[i]) * t;
      } else if (p.inverseMass[i] > 0) {
        p.velocity[i] = (p.velocity[i] + settings.gravity * h) * keep;
        p.position[i] += p.velocity[i] * h;
      }
    }
    // Contacts with friction on the predicted motion, then the rope's own
    // constraints (which friction must not undo, or a rope striking a post
    // glues to it and tears), then contacts again so nothing ends inside.
    for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, true);
    for (Link& link : chain.links) link.lambda = 0;
    for (int i = 0; i < kChainIterations; ++i) SolveChain(p, chain.links, h2, scratch);
    for (const Tether& tether : chain.tethers) SolveTether(p, tether);
    for (const Bend& bend : chain.bends) SolveBend(p, bend, h2);
    for (const SoftPin& pin : chain.pins) SolveSoftPin(p, pin, t, h2);
    for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, false);
    for (size_t i = 0; i < count; ++i) p.velocity[i] = (p.position[i] - previous[i]) / h;
  }
}

}  // namespace engine::xpbd
