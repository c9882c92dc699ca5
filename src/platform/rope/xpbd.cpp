// The rope integrator: extended position-based dynamics with small steps.
//
// Problem: a rope of tens of particles must stay close to its length while a
// kinematic end is dragged ten units in a tenth of a second, while it winds
// round a post, while it is held at both ends farther apart than it is long,
// and while the clock runs at 1 %, without jitter or blow-up.
//
// Approach: many short substeps (Macklin et al., "Small Steps in Physics
// Simulation"). Each substep predicts positions from velocities, projects
// the constraints and recovers velocities from the motion. Compliance is
// divided by h^2, so a constraint's stiffness does not depend on the step.
//   Held particles (attached, pinned rigidly, led by a kinematic body, or
//   immovable) move along a straight line to their target over the step and
//   count as infinitely heavy.
//   A span of free particles between two held ones that are pulled apart
//   farther than the span is long is laid straight between them, evenly
//   stretched. No constraint can be met there, and any solver would trade
//   the error back and forth; at a 20 microsecond substep every such trade
//   is a velocity of hundreds of units per second.
//   A link that holders stretched recovers its length at a speed once let
//   go, rather than at once, for the same reason.
//   Links are solved for the whole chain at once: two Newton steps on the
//   tridiagonal system (J W J^T + compliance / h^2) dLambda = -C, exact for
//   the linearisation. One Gauss-Seidel pass per substep lets a whipping
//   rope stretch by a fifth, and alternating its direction pumps energy into
//   a hanging chain.
//   Tethers to the held particles (Kim et al., "Long Range Attachments")
//   keep a light rope from stretching under a heavy end.
//   Contacts are met twice per substep: with Coulomb friction before the
//   rope's own constraints (friction after them would undo them, and a rope
//   striking a post would glue to it and tear), then as a plain push-out so
//   nothing ends a substep inside a shape. A particle that came from outside
//   is pushed back to the side it came from, so a thin post swept past fast
//   is not cut through.
//
// Assumes: substeps >= 1, dt > 0, finite inputs (the caller checks the
// result and undoes a step that produced a non-finite value); links[k]
// joins particles k and k + 1.
#include "platform/rope/xpbd.h"

#include <algorithm>
#include <cmath>

namespace engine::xpbd {

void Particles::Resize(size_t count) {
  position.resize(count, DVec3(0));
  velocity.resize(count, DVec3(0));
  inverseMass.resize(count, 1.0);
  radius.resize(count, 0.05);
  driven.resize(count, 0);
  driveTarget.resize(count, DVec3(0));
  held.resize(count, 0);
}

void Particles::ClearDrives() {
  std::fill(driven.begin(), driven.end(), 0);
}

namespace {

// Below this a direction is undefined and the constraint is skipped (units).
constexpr double kDegenerateLength = 1e-12;

// A rope held at both ends and lying exactly straight makes the links'
// system singular (pulling every link alike moves nothing); this much extra
// on the diagonal (relative) keeps it solvable without changing the answer.
constexpr double kRegularisation = 1e-6;

// Newton steps at most when a substep puts right the errors it starts with,
// and the relative link error below which the step just taken is the last
// (a Newton step squares it: 1e-2 becomes about 1e-4). Usually one step; a
// rope just dragged two units by a snapped holder needs a few.
constexpr int kMaxSettleIterations = 8;
constexpr double kSettleOneMoreBelow = 1e-2;

// Newton steps on the links per substep. One lets a rope whipped at 40
// units/s overshoot by up to half a link now and then; two keep every link
// within a fraction of a percent.
constexpr int kChainIterations = 2;

struct ChainScratch {
  std::vector<DVec3> normal;
  std::vector<double> diagonal, upper, rhs, delta;
};

double InverseMass(const Particles& p, int i) {
  return p.held[i] ? 0.0 : p.inverseMass[i];
}

bool IsHeldForStep(const Particles& p, int i) {
  return p.driven[i] || p.inverseMass[i] <= 0;
}

// Returns the largest error it met, relative to the link's target length.
double SolveChain(Particles& p, std::vector<Link>& links, double h2, ChainScratch& s) {
  const size_t m = links.size();
  s.normal.resize(m);
  s.diagonal.resize(m);
  s.upper.resize(m);
  s.rhs.resize(m);
  s.delta.resize(m);
  double worst = 0;
  for (size_t k = 0; k < m; ++k) {
    const Link& link = links[k];
    DVec3 d = p.position[k + 1] - p.position[k];
    double length = glm::length(d);
    double softness = link.compliance / h2;
    bool degenerate = length < kDegenerateLength;
    s.normal[k] = degenerate ? DVec3(0) : d / length;
    double w = InverseMass(p, k) + InverseMass(p, k + 1);
    s.diagonal[k] = w * (1 + kRegularisation) + softness;
    s.rhs[k] = degenerate ? 0 : -(length - link.targetLength) - softness * link.lambda;
    if (w <= 0) {
      // Both ends held: nothing to solve here.
      s.diagonal[k] = 1;
      s.rhs[k] = 0;
    } else if (!degenerate && link.targetLength > 0) {
      worst = std::max(worst, std::abs(length - link.targetLength) / link.targetLength);
    }
  }
  // upper[k] couples link k and k + 1 through their shared particle.
  for (size_t k = 0; k + 1 < m; ++k) {
    s.upper[k] = -InverseMass(p, k + 1) * glm::dot(s.normal[k], s.normal[k + 1]);
  }
  // Thomas algorithm; the matrix is symmetric positive definite. diagonal[]
  // becomes the reciprocal of each pivot, one division per link.
  s.diagonal[0] = 1 / s.diagonal[0];
  for (size_t k = 1; k < m; ++k) {
    double factor = s.upper[k - 1] * s.diagonal[k - 1];
    s.diagonal[k] = 1 / (s.diagonal[k] - factor * s.upper[k - 1]);
    s.rhs[k] -= factor * s.rhs[k - 1];
  }
  for (size_t k = m; k-- > 0;) {
    double next = k + 1 < m ? s.upper[k] * s.delta[k + 1] : 0;
    s.delta[k] = (s.rhs[k] - next) * s.diagonal[k];
  }
  for (size_t k = 0; k < m; ++k) {
    // Never move a particle more than a link length in one Newton step.
    double w = std::max(InverseMass(p, k), InverseMass(p, k + 1));
    double limit = links[k].restLength / std::max(w, 1e-300);
    s.delta[k] = std::clamp(s.delta[k], -limit, limit);
    links[k].lambda += s.delta[k];
    DVec3 impulse = s.normal[k] * s.delta[k];
    p.position[k] -= InverseMass(p, k) * impulse;
    p.position[k + 1] += InverseMass(p, k + 1) * impulse;
  }
  return worst;
}

void LayTautSpans(Particles& p, const Chain& chain) {
  for (const Span& span : chain.spans) {
    DVec3 a = p.position[span.left], b = p.position[span.right];
    if (glm::length(b - a) <= span.length) continue;
    double start = chain.along[span.left];
    for (int k = span.left + 1; k < span.right; ++k) {
      p.position[k] = a + (b - a) * ((chain.along[k] - start) / span.length);
      p.held[k] = 1;
    }
  }
}

// The anchor is held, so only the particle moves.
void SolveTether(Particles& p, const Tether& tether) {
  if (p.held[tether.particle]) return;
  DVec3 d = p.position[tether.particle] - p.position[tether.anchor];
  double length = glm::length(d);
  if (length <= tether.maxLength) return;
  p.position[tether.particle] -= d * ((length - tether.maxLength) / length);
}

void SolveBend(Particles& p, const Bend& bend, double h2) {
  double wa = InverseMass(p, bend.a), wb = InverseMass(p, bend.b), wc = InverseMass(p, bend.c);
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
  double w = InverseMass(p, pin.particle);
  if (w <= 0) return;
  DVec3 target = pin.from + (pin.to - pin.from) * t;
  DVec3 d = p.position[pin.particle] - target;
  double c = glm::length(d);
  if (c < kDegenerateLength) return;
  double dLambda = -c / (w + pin.compliance / h2);
  p.position[pin.particle] += w * dLambda * (d / c);
}

// Moves a particle out of a shape it overlaps, along the nearest way out.
void PushOut(Particles& p, const ContactPair& pair, const SurfaceProbe& probe) {
  int i = pair.particle;
  if (InverseMass(p, i) <= 0) return;
  Surface s = probe(pair.shape, p.position[i]);
  double penetration = p.radius[i] - s.distance;
  if (penetration > 0) p.position[i] += s.normal * penetration;
}

void SolveContact(Particles& p, const ContactPair& pair, std::vector<DVec3>& previous,
                  const SurfaceProbe& probe, bool withFriction) {
  int i = pair.particle;
  if (InverseMass(p, i) <= 0) return;
  Surface s = probe(pair.shape, p.position[i]);
  if (!(p.radius[i] - s.distance > 0)) return;
  // From inside a thin shape the nearest surface may be the far one; a
  // particle that came from outside goes back to the side it came from.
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

void PlanStep(Chain& chain, double dt) {
  const Particles& p = chain.particles;
  const int n = static_cast<int>(p.size());
  auto heldAt = [&](int i) { return p.driven[i] ? p.driveTarget[i] : p.position[i]; };
  auto heldVelocity = [&](int i) {
    return p.driven[i] ? (p.driveTarget[i] - p.position[i]) / dt : DVec3(0);
  };
  chain.along.assign(n, 0.0);
  for (int k = 0; k + 1 < n; ++k) chain.along[k + 1] = chain.along[k] + chain.links[k].restLength;

  // Runs of free particles: between two held ones (a span), or between a
  // held one and an end, or the whole rope when nothing holds it.
  struct Run {
    int left, right;  // held particles around the run, -1 for none
    bool outOfReach;
  };
  std::vector<Run> runs;
  chain.spans.clear();
  int left = -1;
  for (int i = 0; i <= n; ++i) {
    if (i < n && !IsHeldForStep(p, i)) continue;
    int right = i < n ? i : -1;
    bool outOfReach =
        left >= 0 && right >= 0 &&
        glm::length(heldAt(right) - heldAt(left)) > chain.along[right] - chain.along[left];
    runs.push_back({left, right, outOfReach});
    if (left >= 0 && right >= 0 && right - left > 1) {
      chain.spans.push_back({left, right, chain.along[right] - chain.along[left]});
    }
    left = right;
  }

  // Target lengths. A link its holders stretch (both ends held, or in a
  // span pulled apart beyond its reach) follows its length while they do;
  // let go, its stretch decays at kStretchRecoveryRate, so a released rope
  // contracts rather than jumps. Any other link aims for its rest length at
  // once (a squeezed one, such as between pins made round a post, springs
  // back at the start of the next substep, where that gives no velocity).
  std::vector<unsigned char> forced(n > 0 ? n - 1 : 0, 0);
  for (int k = 0; k + 1 < n; ++k) forced[k] = IsHeldForStep(p, k) && IsHeldForStep(p, k + 1);
  for (const Run& run : runs) {
    if (!run.outOfReach) continue;
    for (int k = run.left; k < run.right; ++k) forced[k] = 1;
  }
  const double keepExcess = std::exp(-kStretchRecoveryRate * dt);
  for (int k = 0; k + 1 < n; ++k) {
    Link& link = chain.links[k];
    double now = glm::length(p.position[k + 1] - p.position[k]);
    double excess = std::max(0.0, now - link.restLength);
    if (!forced[k]) {
      // From the target so far, or from the length now if the rope has
      // already come nearer its rest length by itself.
      excess = std::min(std::max(0.0, link.targetLength - link.restLength), excess) * keepExcess;
    }
    link.targetLength = link.restLength + excess;
  }

  // Tethers, as long as the rope between particle and anchor now is (a
  // recovering link counts at its target length, or the tether would snap
  // it back). A run out of reach gets none: it is laid straight instead.
  std::vector<double> reach(n, 0.0);
  for (int k = 0; k + 1 < n; ++k) reach[k + 1] = reach[k] + chain.links[k].targetLength;
  chain.tethers.clear();
  for (const Run& run : runs) {
    if (!chain.tethered || run.outOfReach) continue;
    for (int k = run.left + 1; k < (run.right < 0 ? n : run.right); ++k) {
      if (run.left >= 0 && k - run.left > 1) {
        chain.tethers.push_back({k, run.left, reach[k] - reach[run.left]});
      }
      if (run.right >= 0 && run.right - k > 1) {
        chain.tethers.push_back({k, run.right, reach[run.right] - reach[k]});
      }
    }
  }

  // Frame velocities: held particles move with their holders; a free one
  // between two held ones with a blend of theirs by rope length; one between
  // a held one and an end with that one's; a rope held nowhere about its
  // centre of mass.
  chain.frameVelocity.assign(n, DVec3(0));
  for (const Run& run : runs) {
    if (run.right >= 0) chain.frameVelocity[run.right] = heldVelocity(run.right);
    for (int k = run.left + 1; k < (run.right < 0 ? n : run.right); ++k) {
      if (run.left >= 0 && run.right >= 0) {
        double span = chain.along[run.right] - chain.along[run.left];
        double f = span > 0 ? (chain.along[k] - chain.along[run.left]) / span : 0.5;
        chain.frameVelocity[k] = heldVelocity(run.left) * (1 - f) + heldVelocity(run.right) * f;
      } else if (run.left >= 0 || run.right >= 0) {
        chain.frameVelocity[k] = heldVelocity(run.left >= 0 ? run.left : run.right);
      } else {
        DVec3 momentum(0);
        double mass = 0;
        for (int i = 0; i < n; ++i) {
          double m = 1 / p.inverseMass[i];
          momentum += p.velocity[i] * m;
          mass += m;
        }
        std::fill(chain.frameVelocity.begin(), chain.frameVelocity.end(), momentum / mass);
        break;
      }
    }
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
  std::vector<DVec3> previous(count);
  ChainScratch scratch;

  for (int step = 0; step < substeps; ++step) {
    const double t = double(step + 1) / substeps;
    for (size_t i = 0; i < count; ++i) p.held[i] = IsHeldForStep(p, int(i));
    // Errors the substep starts with (a particle let go inside a shape, a
    // link left off its length by the last contact pass or let go from a
    // stretch) are put right before the motion is measured: put right later,
    // they would reach the neighbours through the links as velocity. Only the
    // step's first substep can start inside a shape: every substep ends with
    // a push-out.
    if (step == 0) {
      for (const ContactPair& pair : pairs) PushOut(p, pair, probe);
    }
    for (int i = 0; i < kMaxSettleIterations; ++i) {
      for (Link& link : chain.links) link.lambda = 0;
      if (SolveChain(p, chain.links, h2, scratch) < kSettleOneMoreBelow) break;
    }
    for (const Tether& tether : chain.tethers) SolveTether(p, tether);
    for (size_t i = 0; i < count; ++i) {
      previous[i] = p.position[i];
      if (p.driven[i]) {
        p.position[i] = start[i] + (p.driveTarget[i] - start[i]) * t;
      } else if (p.inverseMass[i] > 0) {
        DVec3 frame = chain.frameVelocity[i];
        p.velocity[i] = frame + (p.velocity[i] + settings.gravity * h - frame) * keep;
        p.position[i] += p.velocity[i] * h;
      }
    }
    LayTautSpans(p, chain);
    for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, true);
    for (Link& link : chain.links) link.lambda = 0;
    for (int i = 0; i < kChainIterations; ++i) SolveChain(p, chain.links, h2, scratch);
    for (const Tether& tether : chain.tethers) SolveTether(p, tether);
    for (const Bend& bend : chain.bends) SolveBend(p, bend, h2);
    for (const SoftPin& pin : chain.pins) SolveSoftPin(p, pin, t, h2);
    for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, false);
    if (!pairs.empty()) {
      // Once more, links then contacts: a rope slamming into a thin post at
      // 70 units/s otherwise stretches by half a link there, and a link
      // longer than the post is thick lets the rope slip through it.
      for (int i = 0; i < kChainIterations; ++i) SolveChain(p, chain.links, h2, scratch);
      for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, false);
    }
    for (size_t i = 0; i < count; ++i) p.velocity[i] = (p.position[i] - previous[i]) / h;
  }
}

}  // namespace engine::xpbd
