// VirtualCamera: one shot that moves itself towards its targets.
//
// Problem: a runner who turns corners, swings and tumbles must be filmed
// without the picture jerking or tilting. Approach: offsets are measured in
// a frame taken from the target (by default only its heading, so pitch and
// roll never reach the camera), and every quantity closes its gap
// exponentially, with the damping given as the time to close 99 % of it, so
// the motion does not depend on the frame rate. A shot that has just been
// switched on has no meaningful old pose and jumps to its targets instead.
// A target whose position is not finite (a body that blew up) is ignored
// for the frame, so a bad value never reaches the camera.
#include <cmath>

#include "platform/cameras/cameras.h"

namespace engine {

namespace {

constexpr float kLn100 = 4.60517019f;       // -ln(0.01): damping time closes 99 % of a gap
constexpr float kMinHeadingLength = 1e-3f;  // forward this short in x-z has no heading
constexpr float kMinAimDistance = 1e-4f;    // units; nearer aims have no direction

/// Share of a gap closed in `deltaTime` seconds with damping time `damping`.
float Closing(float deltaTime, float damping) {
  if (!(damping > 0) || !std::isfinite(damping)) return 1;
  if (!(deltaTime > 0)) return 0;
  return 1 - std::exp(-kLn100 * deltaTime / damping);
}

/// The frame of `target` for `space`; for headings, `heading` (degrees) lags
/// the target's by `headingDamping` unless `snap`.
Quat FrameOf(const Transform& target, FollowSpace space, float headingDamping, float deltaTime,
             bool snap, float& heading, bool& headingKnown) {
  switch (space) {
    case FollowSpace::World:
      return Identity();
    case FollowSpace::Target:
      return target.rotation();
    case FollowSpace::TargetHeading:
      break;
  }
  const Vec3 forward = target.forward();
  const Vec2 flat(forward.x, forward.z);
  if (glm::length(flat) > kMinHeadingLength && IsFinite(forward)) {
    // Heading 0 looks along +z; +90 along +x (a turn to the right).
    const float wanted = std::atan2(flat.x, flat.y) * kRadToDeg;
    if (snap || !headingKnown) {
      heading = wanted;
    } else {
      heading += DeltaAngle(heading, wanted) * Closing(deltaTime, headingDamping);
    }
    headingKnown = true;
  }
  return AngleAxis(headingKnown ? heading : 0, axis::kUp);
}

}  // namespace

ShotPose ShotPose::Lerp(const ShotPose& a, const ShotPose& b, float t) {
  ShotPose out;
  out.position = a.position + (b.position - a.position) * t;
  out.rotation = SlerpShortest(a.rotation, b.rotation, t);
  out.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t;
  if (a.hasAim && b.hasAim) {
    out.hasAim = true;
    out.aim = a.aim + (b.aim - a.aim) * t;
    const Vec3 direction = out.aim - out.position;
    if (IsFinite(direction) && glm::length(direction) > kMinAimDistance) {
      out.rotation = LookRotation(direction, axis::kUp);
    }
  }
  return out;
}

ShotPose VirtualCamera::pose() const {
  ShotPose p;
  p.position = transform().position();
  p.rotation = transform().rotation();
  p.fieldOfView = fieldOfView;
  p.hasAim = aimPrimed_ && lookAt.Get() != nullptr;
  p.aim = aimPoint_;
  return p;
}

void VirtualCamera::OnEnable() {
  scene().Module<ShotRegistry>().Add(*this);
  followPrimed_ = aimPrimed_ = false;
  followHeadingKnown_ = aimHeadingKnown_ = false;
  updatedFrame_ = -1;
}

void VirtualCamera::OnDisable() {
  if (auto* registry = scene().FindModule<ShotRegistry>()) registry->Remove(*this);
}

void VirtualCamera::UpdatePose(float deltaTime) {
  const int64_t frame = scene().time().frameCount();
  if (frame == updatedFrame_) return;
  updatedFrame_ = frame;
  Move(deltaTime, false);
}

void VirtualCamera::SnapToTargets() {
  Move(0, true);
}

void VirtualCamera::Move(float deltaTime, bool snap) {
  Transform& self = transform();
  if (Transform* target = follow.Get()) {
    const bool jump = snap || !followPrimed_;
    const Quat frame = FrameOf(*target, followSpace, headingDamping, deltaTime, jump,
                               followHeading_, followHeadingKnown_);
    const Vec3 wanted = target->position() + frame * followOffset;
    if (IsFinite(wanted)) {
      Vec3 position = wanted;
      if (!jump) {
        const Vec3 current = self.position();
        Vec3 gap = glm::inverse(frame) * (wanted - current);
        gap.x *= Closing(deltaTime, positionDamping.x);
        gap.y *= Closing(deltaTime, positionDamping.y);
        gap.z *= Closing(deltaTime, positionDamping.z);
        position = current + frame * gap;
      }
      self.SetPosition(position);
      followPrimed_ = true;
    }
  }
  if (Transform* target = lookAt.Get()) {
    const bool jump = snap || !aimPrimed_;
    const Quat frame = FrameOf(*target, followSpace, headingDamping, deltaTime, jump, aimHeading_,
                               aimHeadingKnown_);
    const Vec3 aim = target->position() + frame * lookAtOffset;
    const Vec3 direction = aim - self.position();
    if (IsFinite(direction) && glm::length(direction) > kMinAimDistance) {
      aimPoint_ = aim;
      const Quat wanted = LookRotation(direction, axis::kUp);
      self.SetRotation(
          jump ? wanted
               : SlerpShortest(self.rotation(), wanted, Closing(deltaTime, rotationDamping)));
      aimPrimed_ = true;
    }
  }
}

// ------------------------------------------------------------ registry

void ShotRegistry::Add(VirtualCamera& shot) {
  Remove(shot);
  on_.emplace_back(&shot);
}

void ShotRegistry::Remove(VirtualCamera& shot) {
  std::erase_if(on_, [&](const Ref<VirtualCamera>& r) { return !r || r.Get() == &shot; });
}

std::vector<VirtualCamera*> ShotRegistry::shotsOn() const {
  std::vector<VirtualCamera*> out;
  out.reserve(on_.size());
  for (const auto& r : on_) {
    if (VirtualCamera* shot = r.Get()) out.push_back(shot);
  }
  return out;
}

VirtualCamera* ShotRegistry::PickLive() const {
  VirtualCamera* best = nullptr;
  // The list is in switch-on order, so ">=" lets the later of equals win.
  for (const auto& r : on_) {
    VirtualCamera* shot = r.Get();
    if (shot && (!best || shot->priority >= best->priority)) best = shot;
  }
  return best;
}

}  // namespace engine
