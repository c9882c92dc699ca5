// cameras: virtual shots, and the brain that films them through the real camera.
//
// A VirtualCamera ("shot") is a component that describes one way of filming:
// whom it follows, what it looks at, from which offset, how softly it moves
// and through which lens. Its enabled switch is its on/off switch: a shot is
// on while it is enabled and its object is active. Every shot that is on
// moves its own object towards its targets each frame; a shot that is off
// stands still. The game turns shots on and off and sets their targets; it
// never moves the camera itself.
//
// A CameraBrain sits on the object of the real camera (with the Camera of
// the render module). In LateUpdate, after animation and tweens have put
// everything in place, it
//   1. moves every shot that is on (each at most once per frame),
//   2. picks the live shot: among the shots that are on, the highest
//      priority; among equal priorities, the one switched on last,
//   3. films it: copies the shot's pose and lens onto its own object and
//      Camera. When the live shot changes it blends, for the new shot's
//      blendInTime (or the brain's default), from where the camera was to
//      the new shot, which keeps moving during the blend (both positions
//      and both aim points blend, and the camera looks at the blended aim,
//      so the character stays in the picture). With no shot on,
//      the camera stays where it is (so code may place it meanwhile).
//
// Shots and the brain run in headless games too: nothing here touches GL.
//
// How a shot moves (positions in units, times in seconds of game time, or
// of real time when the brain ignores the time scale):
//   frame     the follow target's frame, by followSpace: World (world axes),
//             Target (the target's rotation) or TargetHeading (only its
//             heading about world up; pitch and roll are ignored, which keeps
//             the horizon level while a character swings and tumbles).
//   position  follow target + frame * followOffset, approached with
//             positionDamping per axis of the frame (x sideways, y up,
//             z forward): the time to close 99 % of the gap; 0 is rigid.
//   heading   in TargetHeading, the heading itself lags by headingDamping.
//   aim       the look-at target + frame * lookAtOffset (the frame of the
//             look-at target, by the same followSpace), approached with
//             rotationDamping.
//   targets   Ref handles. A shot without a follow target keeps its
//             position, one without a look-at target keeps its rotation; so
//             a shot whose targets are gone holds its last pose.
//   switch-on a shot that is switched on jumps straight to its targets the
//             first time it has them (no damping from a stale pose).
//
// Ownership: shots and brains belong to their objects; the scene's
// ShotRegistry module only lists the shots that are on, through Ref handles.
// CameraLook copies a RenderSettings asset into the scene's RenderSettings
// when it comes alive, so a camera template can carry the look it is
// filmed with.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/reflect/reflect.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

namespace engine {

class TypeRegistry;
class PhysicsWorld;
class Collider;

/// The frame a shot's offsets are measured in.
enum class FollowSpace : int32_t { World = 0, Target = 1, TargetHeading = 2 };

/// How the brain goes from one live shot to the next.
enum class BlendStyle : int32_t { Cut = 0, Linear = 1, EaseInOut = 2 };

/// Where a camera stands, how it is turned, its vertical field of view and,
/// when it aims at something, the world point it aims at.
struct ShotPose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  float fieldOfView = 60;  // degrees
  bool hasAim = false;
  Vec3 aim{0};  // world point, when hasAim

  /// Linear in position, field of view and aim. When both poses aim at
  /// something, the blend looks from the blended position at the blended
  /// aim, so what both shots film stays in the picture even between shots
  /// that face opposite ways; otherwise it turns the short way round.
  static ShotPose Lerp(const ShotPose& a, const ShotPose& b, float t);
};

/// One shot. Data name "VirtualCamera"; every public field is a data field
/// of the same name.
class VirtualCamera : public Component {
 public:
  /// Higher wins; equal priorities go to the shot switched on last.
  int32_t priority = 10;
  Ref<Transform> follow;  // none: the position holds
  Ref<Transform> lookAt;  // none: the rotation holds

  FollowSpace followSpace = FollowSpace::TargetHeading;
  Vec3 followOffset{0, 5, -9};             // units, in the follow frame
  Vec3 positionDamping{0.2f, 0.3f, 0.3f};  // seconds per frame axis (x, y, z); 0 is rigid
  float headingDamping = 0.4f;             // seconds; TargetHeading only
  Vec3 lookAtOffset{0, 1.5f, 4};           // units, in the look-at target's frame
  float rotationDamping = 0.15f;           // seconds

  float fieldOfView = 60;      // degrees, vertical
  float nearClipPlane = 0.3f;  // units
  float farClipPlane = 400;    // units

  /// Seconds the brain blends into this shot; below 0, the brain's default.
  float blendInTime = -1;
  /// Seconds the brain blends out of this shot into the next, whatever the
  /// next one asks; below 0, the next shot's blendInTime decides. (A low
  /// shot under an obstacle wants to leave quickly.)
  float blendOutTime = -1;

  /// On: enabled and its object active.
  bool isOn() const { return isActiveAndEnabled(); }
  /// Switches the shot on or off (its enabled switch).
  void SetOn(bool on) { SetEnabled(on); }

  /// The pose it films now: its object's world pose and its lens.
  ShotPose pose() const;

  /// Moves the shot towards its targets by `deltaTime` seconds. The brain
  /// calls it once per frame for each shot that is on; a second call in
  /// the same frame does nothing. Public so tools and tests can drive a
  /// shot without a brain.
  void UpdatePose(float deltaTime);
  /// Puts the shot at its targets at once, without damping.
  void SnapToTargets();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Move(float deltaTime, bool snap);

  int64_t updatedFrame_ = -1;
  bool followPrimed_ = false;                 // has stood at its follow target since switched on
  bool aimPrimed_ = false;                    // has aimed at its look-at target since switched on
  float followHeading_ = 0, aimHeading_ = 0;  // degrees about world up
  bool followHeadingKnown_ = false, aimHeadingKnown_ = false;
  Vec3 aimPoint_{0};  // the world point aimed at by the last move
};

/// The shots of a scene that are on: scene.Module<ShotRegistry>(). Kept by
/// the shots themselves; read by brains and tools.
class ShotRegistry {
 public:
  explicit ShotRegistry(Scene&) {}

  /// The shots that are on, in the order they were switched on.
  std::vector<VirtualCamera*> shotsOn() const;
  /// Calls `f(VirtualCamera&)` for each shot that is on, in the same order,
  /// without building a list. `f` must not switch shots on or off.
  template <class F>
  void ForEachOn(F f) const {
    for (const auto& r : on_) {
      if (VirtualCamera* shot = r.Get()) f(*shot);
    }
  }
  /// The live shot by the rule above; nullptr when none is on.
  VirtualCamera* PickLive() const;

  // --- called by VirtualCamera ---
  void Add(VirtualCamera& shot);
  void Remove(VirtualCamera& shot);

 private:
  std::vector<Ref<VirtualCamera>> on_;
};

/// Films the live shot through its object (and the Camera on it). Data name
/// "CameraBrain"; every public field is a data field of the same name.
class CameraBrain : public Component {
 public:
  BlendStyle defaultBlendStyle = BlendStyle::EaseInOut;
  float defaultBlendTime = 0.8f;  // seconds; 0 or less cuts
  /// Moves and blends on real time instead of game time (slow motion then
  /// does not slow the camera).
  bool ignoreTimeScale = false;
  /// Blends round the new shot's follow target instead of in a straight
  /// line: heading about the target, distance across and height blend on
  /// their own (the camera swings round the target, never through it), the
  /// distance is kept at least blendClearance, and half way the camera
  /// looks at the target itself (blendTargetHeight above it), so shots on
  /// opposite sides of the target hand over with the target in the picture.
  bool blendAroundTarget = false;
  float blendClearance = 4;        // units from the target
  float blendTargetHeight = 1.8f;  // units above the target
  /// Keeps the camera out of solid colliders: a pose inside one (not the
  /// follow target's own) is brought in along the line from the target
  /// (blendTargetHeight above it) to this far short of the first solid on
  /// that line, units. 0: the camera goes where the shot puts it.
  float solidClearance = 0;

  /// The shot filmed (or blended into) now; nullptr before the first
  /// LateUpdate with a shot on, or when it is gone.
  VirtualCamera* liveShot() const { return live_.Get(); }
  bool isBlending() const { return blending_; }
  /// 0 at the start of a blend, 1 at its end (1 when not blending).
  float blendProgress() const;

 protected:
  void LateUpdate() override;

 private:
  /// What the camera shows now: its pose, with the aim of the last picture
  /// if nothing has moved the camera since.
  ShotPose CurrentPose() const;
  void Apply(const ShotPose& pose, const VirtualCamera& lensOf);
  /// The blend from `from` to `to` at `weight` round `target` (see blendAroundTarget).
  ShotPose BlendAround(const ShotPose& from, const ShotPose& to, float weight,
                       const Transform& target) const;
  /// `eye`, or where it comes to when it is inside a solid (see solidClearance).
  Vec3 OutOfSolids(Vec3 eye, const Transform& target) const;

  ShotPose shown_;  // the last pose applied

  Ref<VirtualCamera> live_;
  Ref<VirtualCamera> from_;  // the previous shot while it is still on
  ShotPose fromPose_;        // its last pose (or where the camera was)
  BlendStyle blendStyle_ = BlendStyle::Cut;
  float blendTime_ = 0, blendElapsed_ = 0;
  bool blending_ = false;
};

/// Copies its RenderSettings asset into scene.Module<RenderSettings>() when
/// it wakes. Data name "CameraLook", field "settings" (a resource path).
class CameraLook : public Component {
 public:
  AssetPtr<RenderSettings> settings;

 protected:
  void Awake() override;
};

// ------------------------------------------------------------ sight lines

/// How FindSightBlockers reads the course.
struct SightSettings {
  /// Colliders on this node or below it never block (the target's own body).
  const Transform* ignore = nullptr;
  /// A collider blocks only when its object (or a descendant) has an enabled
  /// MeshRenderer with at least this alpha; 0 or less: every solid collider
  /// blocks, drawn or not.
  float opaqueAlpha = 0.5f;
};

/// Whether the collider's object or a descendant draws at least `opaqueAlpha`.
bool DrawsOpaque(const Collider& collider, float opaqueAlpha);

/// The solid colliders (no triggers) that hide `target` from `eye`: those
/// the segment between them crosses, in order along it, and those that hold
/// the eye itself (first), filtered by `settings`. `out` is cleared first;
/// returns whether it holds any. Sees colliders as the physics queries do
/// (poses as of the last step).
bool FindSightBlockers(const PhysicsWorld& world, Vec3 eye, Vec3 target,
                       const SightSettings& settings, std::vector<Collider*>& out);

/// Fades out the pieces of the course that stand between the camera and the
/// live shot's follow target, and gives them their alpha back once they are
/// out of the way. Goes on the real camera's object, after its CameraBrain
/// (it reads the pose the brain has just applied). Data name
/// "OccluderFade"; fields "margin", "fadedAlpha", "fadeOutTime",
/// "fadeInTime" and "nearDistance" (the target points are set in code).
class OccluderFade : public Component {
 public:
  /// Points on the target to keep in sight, in the target's frame (units).
  std::vector<Vec3> targetPoints{Vec3(0, 1, 0), Vec3(0, 2.4f, 0)};
  /// Sight lines also run this far to either side of each point (units),
  /// so a piece fades a little before it covers the point itself.
  float margin = 0.6f;
  /// Share of its own alpha a piece keeps while faded (0..1).
  float fadedAlpha = 0.2f;
  float fadeOutTime = 0.05f;  // seconds of game time to fade out
  float fadeInTime = 0.3f;    // seconds of game time to come back
  /// Pieces closer than this to the camera (units) are faded too, unless
  /// their nearest point is no higher than the target's feet (the ground it
  /// runs on), and a faded piece comes back only once it is at least this
  /// far away. 0: only the sight lines count.
  float nearDistance = 0;

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Faded {
    Ref<MeshRenderer> renderer;
    Ref<Collider> collider;  // the piece it was faded for
    float keptAlpha = 1;
    bool wanted = false;  // stands in a sight line this frame
    bool done = false;
  };
  std::vector<Faded> faded_;
  std::vector<Collider*> blockers_;  // this frame's, kept to reuse the storage
  std::vector<Collider*> found_;     // one sight line's
};

/// Registers VirtualCamera, CameraBrain, OccluderFade, CameraLook, FollowSpace
/// and BlendStyle under their own names.
void RegisterCamerasTypes(TypeRegistry& types);

}  // namespace engine
