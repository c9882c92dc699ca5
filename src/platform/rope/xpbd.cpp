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
// Cost: the link solves are most of a step (five per substep for a rope near
// a collider), so each is a pass for the directions, two links at a time,
// then one elimination pass whose chain of dependent operations holds no
// division (the pivots come as ratios of running products), then the back
// substitution; whatever stays put over a step (compliance / h^2, 1 / target
// length) is worked out once for it, and what depends only on who is held
// (the move limits, each bend's factor) when that changes. Bends and soft
// pins need no square root (their normalisation cancels); a slack tether is
// told by its squared length; a particle clearly outside a shape's bounds is
// not probed. Once its working space has grown to
// the rope, a step allocates nothing.
//
// Assumes: substeps >= 1, dt > 0, finite inputs (the caller checks the
// result and undoes a step that produced a non-finite value); links[k]
// joins particles k and k + 1.
#include "platform/rope/xpbd.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::xpbd {

void Particles::Resize(size_t count) {
  position.resize(count, DVec3(0));
  velocity.resize(count, DVec3(0));
  inverseMass.resize(count, 1.0);
  radius.resize(count, 0.05);
  driven.resize(count, 0);
  driveTarget.resize(count, DVec3(0));
  weight.resize(count, 0.0);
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

using Scratch = Chain::Scratch;

bool IsHeldForStep(const Particles& p, int i) {
  return p.driven[i] || p.inverseMass[i] <= 0;
}

// Who is held this substep, as the inverse mass the constraints see.
void HoldForSubstep(Particles& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    p.weight[i] = IsHeldForStep(p, int(i)) ? 0.0 : p.inverseMass[i];
  }
}

// The most one Newton step may change each link's multiplier (a link
// length of motion for its lighter end), and the links the chain solves
// need: from the one before the first free particle to the one after the
// last. Depends only on who is held.
void LimitLinks(const Particles& p, const std::vector<Link>& links, Scratch& s) {
  s.firstLink = links.size();
  s.endLink = 0;
  for (size_t k = 0; k < links.size(); ++k) {
    double w = std::max(p.weight[k], p.weight[k + 1]);
    s.limit[k] = links[k].restLength / std::max(w, 1e-300);
    if (w > 0) {
      s.firstLink = std::min(s.firstLink, k);
      s.endLink = k + 1;
    }
  }
}

// Each link's direction and length. Independent for every link, so two at
// a time where the processor has two-wide double arithmetic: the square root
// and the division are most of the cost, and they give the same bits either
// way.
void Directions(const DVec3* x, size_t m, DVec3* normal, double* length) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d degenerate = _mm_set1_pd(kDegenerateLength);
  for (; k + 2 <= m; k += 2) {
    // x[k], x[k + 1], x[k + 2] as (x, y) pairs and z values.
    __m128d xy0 = _mm_loadu_pd(&x[k].x), xy1 = _mm_loadu_pd(&x[k + 1].x),
            xy2 = _mm_loadu_pd(&x[k + 2].x);
    __m128d z01 = _mm_set_pd(x[k + 1].z, x[k].z), z12 = _mm_set_pd(x[k + 2].z, x[k + 1].z);
    __m128d d0 = _mm_sub_pd(xy1, xy0), d1 = _mm_sub_pd(xy2, xy1);  // (dx, dy) of each link
    __m128d dz = _mm_sub_pd(z12, z01);                             // (dz0, dz1)
    __m128d dx = _mm_unpacklo_pd(d0, d1), dy = _mm_unpackhi_pd(d0, d1);
    __m128d squared =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    __m128d l = _mm_sqrt_pd(squared);
    __m128d inverse = _mm_div_pd(one, l);
    inverse = _mm_and_pd(inverse, _mm_cmpge_pd(l, degenerate));  // 0 for a degenerate link
    _mm_storeu_pd(length + k, l);
    __m128d nx = _mm_mul_pd(dx, inverse), ny = _mm_mul_pd(dy, inverse),
            nz = _mm_mul_pd(dz, inverse);
    _mm_storeu_pd(&normal[k].x, _mm_unpacklo_pd(nx, ny));
    _mm_store_sd(&normal[k].z, nz);
    _mm_storeu_pd(&normal[k + 1].x, _mm_unpackhi_pd(nx, ny));
    _mm_storeh_pd(&normal[k + 1].z, nz);
  }
#endif
  for (; k < m; ++k) {
    DVec3 d = x[k + 1] - x[k];
    double l = std::sqrt(glm::dot(d, d));
    length[k] = l;
    normal[k] = l < kDegenerateLength ? DVec3(0) : d * (1 / l);
  }
}

// Where the pivots' running product is brought back towards 1 (by an exact
// power of two, so no ratio of two of them changes).
constexpr double kProductLarge = 0x1p+256, kProductSmall = 0x1p-256;

// One Newton step on every link at once: the tridiagonal system
// (J W J^T + compliance / h^2) dLambda = -C, eliminated in one pass (Thomas
// algorithm; the matrix is symmetric positive definite), then substituted
// back while the particles are moved. `softness` is each link's
// compliance / h^2 and `inverseTarget` 1 / its target length. Returns the
// largest error it met relative to the link's target length.
//
// A held particle decouples the links either side of it (their coupling is
// its inverse mass, zero), so the stretches between held particles do not
// wait on each other, and the held ends of the rope are left out: a link
// with both ends held keeps a zero multiplier and moves nothing, and
// leaving it out changes no bit of the rest (see LimitLinks).
//
// Cost: elimination is a chain of dependent operations along the rope. The
// pivots d_k = a_k - c_k^2 / d_(k-1) would put a division in every link of
// it; they are found instead as ratios of the running products
// p_k = a_k p_(k-1) - c_k^2 p_(k-2) (d_k = p_k / p_(k-1)), a chain of a
// multiplication and a subtraction, and each division runs beside it. The
// directions, with their square roots and divisions, come first, two links
// at a time.
double SolveChain(Particles& p, std::vector<Link>& links, const std::vector<double>& softness,
                  const std::vector<double>& inverseTarget, Scratch& s, bool resetLambda) {
  if (resetLambda) {
    for (size_t k = 0; k < s.firstLink; ++k) links[k].lambda = 0;
    for (size_t k = s.endLink; k < links.size(); ++k) links[k].lambda = 0;
  }
  const size_t first = s.firstLink, m = s.endLink;
  if (first >= m) return 0;
  // Every array through a local pointer: the stores to the particles and
  // links would otherwise make the compiler reload each vector's data
  // pointer in every link (the browser build's compiler does).
  DVec3* x = p.position.data();
  const double* w = p.weight.data();
  Link* link = links.data();
  const double* soft = softness.data();
  const double* inverse = inverseTarget.data();
  const double* limit = s.limit.data();
  DVec3* normal = s.normal.data();
  double* length = s.length.data();
  double* upper = s.upper.data();
  double* rhs = s.rhs.data();
  Directions(x + first, m - first, normal + first, length + first);

  double worst = 0;
  // The running products p_(k-1) and p_(k-2), the last reciprocal pivot and
  // eliminated right-hand side.
  double productBefore = 1, productBefore2 = 1;
  double inverseBefore = 0, rhsBefore = 0;
  for (size_t k = first; k < m; ++k) {
    if (resetLambda) link[k].lambda = 0;
    double wl = w[k] + w[k + 1];
    double l = length[k];
    double diag = 1, r = 0;  // both ends held: nothing to solve here
    if (wl > 0) {
      diag = wl * (1 + kRegularisation) + soft[k];
      if (l >= kDegenerateLength) {
        r = (link[k].targetLength - l) - soft[k] * link[k].lambda;
        worst = std::max(worst, std::abs(l - link[k].targetLength) * inverse[k]);
      }
    }
    // Link k - 1 and k are coupled through particle k; upper[k - 1] keeps
    // the coupling over the pivot of link k - 1, for the back substitution.
    double coupling = 0, factor = 0;
    if (k > first && w[k] != 0) {
      coupling = -w[k] * glm::dot(normal[k - 1], normal[k]);
      factor = coupling * inverseBefore;
      r -= factor * rhsBefore;
    }
    if (k > first) upper[k - 1] = factor;
    double product = diag * productBefore - coupling * coupling * productBefore2;
    if (!(product < kProductLarge)) {
      product *= kProductSmall;
      productBefore *= kProductSmall;
    } else if (product < kProductSmall) {
      product *= kProductLarge;
      productBefore *= kProductLarge;
    }
    inverseBefore = productBefore / product;
    productBefore2 = productBefore;
    productBefore = product;
    rhs[k] = r * inverseBefore;
    rhsBefore = r;
  }

  // Back substitution, moving particle k + 1 once both links beside it are
  // known; rhs[] holds each right-hand side over its pivot. Never move a
  // particle more than a link length in one Newton step.
  double deltaAfter = 0;  // of link k + 1, before its limit
  DVec3 impulseAfter(0);  // of link k + 1
  for (size_t k = m; k-- > first;) {
    double delta = rhs[k] - (k + 1 < m ? upper[k] * deltaAfter : 0);
    deltaAfter = delta;
    // std::clamp by value: it takes and returns references, and the
    // browser build keeps -limit[k] in memory to pick an address from.
    const double most = limit[k];
    delta = delta < -most ? -most : (most < delta ? most : delta);
    link[k].lambda += delta;
    DVec3 impulse = normal[k] * delta;
    x[k + 1] += w[k + 1] * (impulse - impulseAfter);
    impulseAfter = impulse;
  }
  x[first] -= w[first] * impulseAfter;
  return worst;
}

// Returns whether it laid any span (the held particles changed).
bool LayTautSpans(Particles& p, const Chain& chain) {
  bool laid = false;
  for (const Span& span : chain.spans) {
    DVec3 a = p.position[span.left], b = p.position[span.right];
    if (glm::length(b - a) <= span.length) continue;
    double start = chain.along[span.left];
    for (int k = span.left + 1; k < span.right; ++k) {
      p.position[k] = a + (b - a) * ((chain.along[k] - start) / span.length);
      p.weight[k] = 0;
    }
    laid = true;
  }
  return laid;
}

// The anchor is held, so only the particle moves.
void SolveTethers(Particles& p, const std::vector<Tether>& tethers) {
  DVec3* x = p.position.data();
  const double* w = p.weight.data();
  for (const Tether& tether : tethers) {
    if (w[tether.particle] <= 0) continue;
    DVec3 d = x[tether.particle] - x[tether.anchor];
    double length2 = glm::dot(d, d);
    // Most tethers are slack: no square root for them.
    if (length2 <= tether.maxLength * tether.maxLength) continue;
    double length = std::sqrt(length2);
    x[tether.particle] -= d * ((length - tether.maxLength) / length);
  }
}

// Each bend's step factor, -1 / (its weight + compliance / h^2), or 0 where
// none of its particles moves. Depends only on who is held.
void WeighBends(const Particles& p, const std::vector<Bend>& bends,
                const std::vector<double>& softness, Scratch& s) {
  for (size_t b = 0; b < bends.size(); ++b) {
    const Bend& bend = bends[b];
    double wa = p.weight[bend.a], wb = p.weight[bend.b], wc = p.weight[bend.c];
    double w = (4.0 / 9.0) * wb + (1.0 / 9.0) * (wa + wc);
    s.bendStep[b] = w > 0 ? -1 / (w + softness[b]) : 0;
  }
}

// `step` is the bend's factor from WeighBends.
void SolveBend(Particles& p, const Bend& bend, double step) {
  if (step == 0) return;
  double wa = p.weight[bend.a], wb = p.weight[bend.b], wc = p.weight[bend.c];
  DVec3 centroid = (p.position[bend.a] + p.position[bend.b] + p.position[bend.c]) * (1.0 / 3.0);
  DVec3 d = p.position[bend.b] - centroid;
  if (glm::dot(d, d) < kDegenerateLength * kDegenerateLength) return;
  // The multiplier is -|d| / (w + softness) along d / |d|: the length cancels.
  DVec3 move = d * step;
  p.position[bend.b] += (wb * (2.0 / 3.0)) * move;
  p.position[bend.a] -= (wa * (1.0 / 3.0)) * move;
  p.position[bend.c] -= (wc * (1.0 / 3.0)) * move;
}

void SolveSoftPin(Particles& p, const SoftPin& pin, double t, double h2) {
  double w = p.weight[pin.particle];
  if (w <= 0) return;
  DVec3 target = pin.from + (pin.to - pin.from) * t;
  DVec3 d = p.position[pin.particle] - target;
  if (glm::dot(d, d) < kDegenerateLength * kDegenerateLength) return;
  // As for a bend, the length cancels.
  p.position[pin.particle] -= d * (w / (w + pin.compliance / h2));
}

// Moves a particle out of a shape it overlaps, along the nearest way out.
void PushOut(Particles& p, const ContactPair& pair, const SurfaceProbe& probe) {
  int i = pair.particle;
  if (p.weight[i] <= 0 || probe.Clear(pair.shape, p.position[i], p.radius[i])) return;
  Surface s = probe(pair.shape, p.position[i]);
  double penetration = p.radius[i] - s.distance;
  if (penetration > 0) p.position[i] += s.normal * penetration;
}

void SolveContact(Particles& p, const ContactPair& pair, std::vector<DVec3>& previous,
                  const SurfaceProbe& probe, bool withFriction) {
  int i = pair.particle;
  // Only a particle that overlaps the shape is acted on.
  if (p.weight[i] <= 0 || probe.Clear(pair.shape, p.position[i], p.radius[i])) return;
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
  Scratch& s = chain.scratch;
  auto heldAt = [&](int i) { return p.driven[i] ? p.driveTarget[i] : p.position[i]; };
  auto heldVelocity = [&](int i) {
    return p.driven[i] ? (p.driveTarget[i] - p.position[i]) / dt : DVec3(0);
  };
  chain.along.assign(n, 0.0);
  for (int k = 0; k + 1 < n; ++k) chain.along[k + 1] = chain.along[k] + chain.links[k].restLength;

  // Runs of free particles: between two held ones (a span), or between a
  // held one and an end, or the whole rope when nothing holds it.
  using Run = Scratch::Run;
  std::vector<Run>& runs = s.runs;
  runs.clear();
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
  std::vector<unsigned char>& forced = s.forced;
  forced.assign(n > 0 ? n - 1 : 0, 0);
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
  std::vector<double>& reach = s.reach;
  reach.assign(n, 0.0);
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
  const size_t links = chain.links.size();
  const int substeps = settings.substeps;
  const double h = dt / substeps;
  const double h2 = h * h;
  const double inverseH = 1 / h;
  const double keep = std::exp(-settings.damping * h);

  Scratch& s = chain.scratch;
  s.start.assign(p.position.begin(), p.position.end());
  s.previous.resize(count);
  std::vector<DVec3>& start = s.start;
  std::vector<DVec3>& previous = s.previous;
  s.normal.resize(links);
  s.length.resize(links);
  s.upper.resize(links);
  s.rhs.resize(links);
  s.limit.resize(links);
  // Compliance over h^2, the same for the whole step.
  std::vector<double>& linkSoftness = s.linkSoftness;
  linkSoftness.resize(links);
  for (size_t k = 0; k < links; ++k) linkSoftness[k] = chain.links[k].compliance / h2;
  // The target lengths are the step's (see PlanStep).
  std::vector<double>& inverseTarget = s.inverseTarget;
  inverseTarget.resize(links);
  for (size_t k = 0; k < links; ++k) {
    double target = chain.links[k].targetLength;
    inverseTarget[k] = target > 0 ? 1 / target : 0;
  }
  std::vector<double>& bendSoftness = s.bendSoftness;
  bendSoftness.resize(chain.bends.size());
  for (size_t b = 0; b < chain.bends.size(); ++b) bendSoftness[b] = chain.bends[b].compliance / h2;
  s.bendStep.resize(chain.bends.size());

  // Who is held changes within a step only where a taut span is laid (for
  // the rest of that substep), so the limits follow the holds only then.
  bool spanLaid = true;
  for (int step = 0; step < substeps; ++step) {
    const double t = double(step + 1) / substeps;
    HoldForSubstep(p);
    if (spanLaid) {
      LimitLinks(p, chain.links, s);
      WeighBends(p, chain.bends, bendSoftness, s);
    }
    spanLaid = false;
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
      if (SolveChain(p, chain.links, linkSoftness, inverseTarget, s, true) < kSettleOneMoreBelow)
        break;
    }
    SolveTethers(p, chain.tethers);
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
    if (LayTautSpans(p, chain)) {
      spanLaid = true;
      LimitLinks(p, chain.links, s);
      WeighBends(p, chain.bends, bendSoftness, s);
    }
    for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, true);
    for (int i = 0; i < kChainIterations; ++i) {
      SolveChain(p, chain.links, linkSoftness, inverseTarget, s, i == 0);
    }
    SolveTethers(p, chain.tethers);
    for (size_t b = 0; b < chain.bends.size(); ++b) SolveBend(p, chain.bends[b], s.bendStep[b]);
    for (const SoftPin& pin : chain.pins) SolveSoftPin(p, pin, t, h2);
    for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, false);
    if (!pairs.empty()) {
      // Once more, links then contacts: a rope slamming into a thin post at
      // 70 units/s otherwise stretches by half a link there, and a link
      // longer than the post is thick lets the rope slip through it.
      for (int i = 0; i < kChainIterations; ++i) {
        SolveChain(p, chain.links, linkSoftness, inverseTarget, s, false);
      }
      for (const ContactPair& pair : pairs) SolveContact(p, pair, previous, probe, false);
    }
    for (size_t i = 0; i < count; ++i) p.velocity[i] = (p.position[i] - previous[i]) * inverseH;
  }
}

}  // namespace engine::xpbd
