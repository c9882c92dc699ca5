// CameraBrain: films the live shot through the real camera.
//
// Problem: shots are switched by game events at any moment, several may be
// on at once, and a change must never jump the picture. Approach: each
// LateUpdate the brain moves the shots that are on, picks the live one by
// priority (ties to the one switched on last) and, when the pick changes,
// blends from what the camera showed at that moment. If the previous shot
// is still on, the blend starts from it and keeps following it (a smooth
// hand-over between two moving shots); if it went off, or a blend was
// interrupted, it starts from a snapshot of the camera. With no shot on the
// camera is left alone, so game code can place it (the start pose of a
// stage) and the next shot blends in from there.
//
// Blending position and rotation separately fails for shots that face each
// other across the character (behind it, then in front of it): half way,
// the camera would look at the sky. Shots that aim at something therefore
// blend their aim points too, and the blended camera looks at the blended
// aim; only a pose without an aim (the camera where code put it) turns the
// short way round.
//
// Even so, a straight line from behind a runner to in front of it passes
// through the runner (or the course around it). Blending round the target
// takes the two positions as offsets from the new shot's follow target, in
// cylinder coordinates about world up (heading, distance across, height),
// and blends those: the camera swings round at about the distance both
// shots keep, and since the offsets are from the target, a running target
// is kept up with. Half way it looks at the target itself, since neither
// shot's aim point need have it in the picture from the side.
#include <algorithm>
#include <cmath>

#include "platform/cameras/cameras.h"
#include "platform/physics/physics.h"

namespace engine {

namespace {

constexpr float kHeldRadius = 0.05f;  // units: a solid this close holds the camera
constexpr float kCastOnPast = 1e-3f;  // units past a hit before casting on
constexpr int kMaxSolidHits = 16;

}  // namespace

float CameraBrain::blendProgress() const {
  if (!blending_ || !(blendTime_ > 0)) return 1;
  return std::clamp(blendElapsed_ / blendTime_, 0.0f, 1.0f);
}

ShotPose CameraBrain::CurrentPose() const {
  ShotPose p;
  p.position = transform().position();
  p.rotation = transform().rotation();
  if (const Camera* camera = GetComponent<Camera>()) p.fieldOfView = camera->fieldOfView;
  if (shown_.hasAim && p.position == shown_.position && p.rotation == shown_.rotation) {
    p.hasAim = true;
    p.aim = shown_.aim;
  }
  return p;
}

void CameraBrain::Apply(const ShotPose& pose, const VirtualCamera& lensOf) {
  shown_ = pose;
  transform().SetPositionAndRotation(pose.position, pose.rotation);
  shown_.position = transform().position();  // as stored, so CurrentPose can compare
  shown_.rotation = transform().rotation();
  if (Camera* camera = GetComponent<Camera>()) {
    camera->fieldOfView = pose.fieldOfView;
    camera->nearClipPlane = lensOf.nearClipPlane;
    camera->farClipPlane = lensOf.farClipPlane;
  }
}

ShotPose CameraBrain::BlendAround(const ShotPose& from, const ShotPose& to, float weight,
                                  const Transform& target) const {
  const Vec3 pivot = target.position();
  const Vec3 a = from.position - pivot, b = to.position - pivot;
  if (!IsFinite(a) || !IsFinite(b)) return ShotPose::Lerp(from, to, weight);
  const float ra = glm::length(Vec2(a.x, a.z)), rb = glm::length(Vec2(b.x, b.z));
  const float ha = std::atan2(a.x, a.z) * kRadToDeg, hb = std::atan2(b.x, b.z) * kRadToDeg;
  const float heading = (ha + DeltaAngle(ha, hb) * weight) / kRadToDeg;
  float across = ra + (rb - ra) * weight;
  const float height = a.y + (b.y - a.y) * weight;
  // Out to the clearance across, if height alone does not keep it.
  const float clearance = std::max(0.0f, blendClearance);
  if (across * across + height * height < clearance * clearance) {
    across = std::sqrt(std::max(0.0f, clearance * clearance - height * height));
  }
  ShotPose out = ShotPose::Lerp(from, to, weight);
  out.position = pivot + Vec3(std::sin(heading) * across, height, std::cos(heading) * across);
  // Where each pose looks: its aim, or a point along its forward as far as the target.
  auto aimOf = [&](const ShotPose& p, const Vec3& offset) {
    return p.hasAim ? p.aim : p.position + p.rotation * axis::kForward * glm::length(offset);
  };
  const Vec3 centre = pivot + Vec3(0, std::isfinite(blendTargetHeight) ? blendTargetHeight : 0, 0);
  const Vec3 aim = aimOf(from, a) + (aimOf(to, b) - aimOf(from, a)) * weight;
  const float toTarget = 4 * weight * (1 - weight);  // 1 half way, 0 at both ends
  const Vec3 look = aim + (centre - aim) * toTarget - out.position;
  if (IsFinite(look) && glm::length(look) > 1e-4f) out.rotation = LookRotation(look, axis::kUp);
  out.hasAim = to.hasAim;
  out.aim = aim + (centre - aim) * toTarget;
  return out;
}

void CameraBrain::LateUpdate() {
  const Time& time = scene().time();
  const float deltaTime = ignoreTimeScale ? time.unscaledDeltaTime() : time.deltaTime();

  VirtualCamera* next = nullptr;
  if (ShotRegistry* registry = scene().FindModule<ShotRegistry>()) {
    // Moving a shot only sets its own pose, so the on-list stays as it is.
    registry->ForEachOn([deltaTime](VirtualCamera& shot) { shot.UpdatePose(deltaTime); });
    next = registry->PickLive();
  }

  if (next != live_.Get()) {
    VirtualCamera* previous = live_.Get();
    fromPose_ = CurrentPose();
    from_ = previous && previous->isOn() && !blending_ ? Ref<VirtualCamera>(previous) : nullptr;
    live_ = next;
    blending_ = false;
    if (next) {
      if (previous && previous->blendOutTime >= 0) {
        blendTime_ = previous->blendOutTime;
      } else {
        blendTime_ = next->blendInTime >= 0 ? next->blendInTime : defaultBlendTime;
      }
      blendStyle_ = defaultBlendStyle;
      blendElapsed_ = 0;
      blending_ = blendStyle_ != BlendStyle::Cut && blendTime_ > 0;
    }
  }

  VirtualCamera* shot = live_.Get();
  if (!shot) return;  // nothing on: the camera holds
  ShotPose pose = shot->pose();
  if (blending_) {
    blendElapsed_ += deltaTime;
    if (VirtualCamera* from = from_.Get(); from && from->isOn()) {
      fromPose_ = from->pose();
    } else {
      from_.Reset();
    }
    const float u = std::clamp(blendElapsed_ / blendTime_, 0.0f, 1.0f);
    const float weight = blendStyle_ == BlendStyle::Linear ? u : u * u * (3 - 2 * u);
    const Transform* target = shot->follow.Get();
    pose = blendAroundTarget && target ? BlendAround(fromPose_, pose, weight, *target)
                                       : ShotPose::Lerp(fromPose_, pose, weight);
    if (u >= 1) {
      blending_ = false;
      from_.Reset();
    }
  }
  if (const Transform* target = shot->follow.Get(); target && solidClearance > 0)
    pose.position = OutOfSolids(pose.position, *target);
  Apply(pose, *shot);
}

Vec3 CameraBrain::OutOfSolids(Vec3 eye, const Transform& target) const {
  const PhysicsWorld* world = scene().FindModule<PhysicsWorld>();
  if (!world || !IsFinite(eye)) return eye;
  auto solid = [&](const Collider* c) {
    if (!c || c->isTrigger()) return false;
    for (const Transform* t = &c->transform(); t; t = t->parent()) {
      if (t == &target) return false;  // the target's own body
    }
    return true;
  };
  const std::vector<Collider*> holding = world->OverlapSphere(eye, kHeldRadius);
  if (std::none_of(holding.begin(), holding.end(), solid)) return eye;
  // In a solid: come in along the line from the target until just short of
  // the first solid on it, as a camera on a boom would.
  const Vec3 anchor =
      target.position() + axis::kUp * (std::isfinite(blendTargetHeight) ? blendTargetHeight : 0);
  const Vec3 line = eye - anchor;
  const float length = glm::length(line);
  if (!IsFinite(line) || !(length > kHeldRadius)) return eye;
  const Vec3 direction = line / length;
  Vec3 origin = anchor;
  float travelled = 0;
  for (int i = 0; i < kMaxSolidHits; ++i) {
    RaycastHit hit;
    if (!world->Raycast(origin, direction, length - travelled, hit)) break;
    travelled += hit.distance;
    if (solid(hit.collider)) return anchor + direction * std::max(0.0f, travelled - solidClearance);
    origin = hit.point + direction * kCastOnPast;
    travelled += kCastOnPast;
  }
  return eye;
}

void CameraLook::Awake() {
  if (settings) scene().Module<RenderSettings>() = *settings;
}

}  // namespace engine
