// animation: keyframed clips that move bones, a state machine of triggers
// and cross-fades that picks the clip, and events that call operations of
// the animated object's components at clip times.
//
// Pieces and ownership
//   AnimationClip        immutable asset: a duration, keyframed curves per
//                        bone path, events. Shared by every controller and
//                        animator that uses it (AssetPtr).
//   AnimatorController   immutable asset: trigger names, states (each a clip,
//                        a speed, looping or not), transitions. Shared.
//   Animator             component: plays one controller on its object. It
//                        owns the playing state, the trigger switches and
//                        the bone bindings; it holds the controller (and so
//                        the clips) alive while it uses it.
//   Animators            per-scene runner (scene.Module<Animators>(), made on
//                        first use by an enabled Animator): advances every
//                        enabled animator of active objects, once a frame, in
//                        FramePhase::Animation, by the scene's scaled
//                        deltaTime x the animator's speed.
//
// Time
//   Clip time is seconds of the clip's own timeline (0 .. duration). A state
//   advances its clip time by  deltaTime x animator speed x state speed  per
//   frame, so an event at clip time e of a state entered at game time T0
//   comes at game time T0 + e / (animator speed x state speed). A looping
//   state wraps round; a non-looping state holds its last pose. A state's
//   normalised time is clip time / duration and keeps growing (1.5 = half
//   way through the second loop; a non-looping state reads above 1 once it
//   holds its end).
//
// Evaluation of one frame (Animator::Advance)
//   1. The current state (and, during a cross-fade, the incoming one)
//      advance; the events they pass are collected.
//   2. A cross-fade that has run its duration ends: the incoming state
//      becomes the current one.
//   3. When no cross-fade runs, the first transition whose conditions hold
//      is taken (at most one a frame): the any-state transitions first, then
//      those from the current state, each group in file order. A transition
//      on a trigger consumes (resets) that trigger. A trigger stays set until
//      a transition consumes it or ResetTrigger clears it, so a trigger set
//      during a cross-fade waits for the fade to end and is taken then.
//      Transitions do not interrupt a running cross-fade.
//   4. The pose is written to the bones (blended during a cross-fade).
//   5. The collected events are called, in the order collected: the
//      outgoing state's first, then the incoming state's; each state's in
//      clip-time order, loop after loop.
//   The incoming state of a transition starts at clip time 0 and first
//   advances in the next frame; its events at time 0 fire then.
//
// Events
//   An event fires once each time its state's clip time passes it: once for
//   a non-looping state, once a loop for a looping one, also when one large
//   frame passes it several times (a frame that passes more than
//   kMaxEventLoopsPerFrame loops fires the events of the last ones only).
//   During a cross-fade both states fire their events. An event calls the
//   operation of that name on every component of the animator's object that
//   registered it with TypeBuilder::Method (TypeRegistry::SendMessage, using
//   the scene's TypeRegistry module). An operation that throws is logged as
//   "animation event '<name>': <what>" and the remaining events still run.
//   An event no component answers is reported once per animator and name.
//   Events stop for the frame once an event disables the animator or
//   deactivates its object.
//
// Bones and poses
//   A curve names a bone by a path of child names from the animator's object
//   ("Hips/Spine/ArmR/HandR"). Paths are looked up when a clip is
//   loaded (see Clip loading). A path that finds nothing is reported once,
//   in one error line naming the animator's object, the path, the clip and
//   the controller, and its curves are skipped. A bone's rest pose is its
//   local pose when the first clip naming it was loaded. Every bone channel
//   (position, rotation, scale) that some loaded clip of the controller
//   animates is written every frame: from the current clip if it animates
//   that channel, else the rest pose. Channels no loaded clip animates are
//   never touched. A cross-fade blends outgoing and incoming poses
//   linearly over its duration (rotations by shortest-path slerp).
//
// Clip loading
//   A clip given by resource path is loaded, through the scene's Resources,
//   when an animator first enters its state (the default state when the
//   controller is bound: when the animator wakes, or SetController on an
//   awake animator), so the first frame pays only for the clips it shows.
//   From the scene's second frame on, the Animators runner has each
//   animator read ahead one clip of its controller it has not loaded yet,
//   in state order, in each frame that loaded no clip for it otherwise; so
//   no frame of an animator reads more than one clip, and a state entered
//   later seldom waits for a read. A clip that cannot be loaded is reported
//   once, when it is read: a malformed file by the resource loader's line
//   naming the file and the place, a missing one by a line naming the
//   animator, the clip, the state and the controller; it is never read
//   again. Its state then lasts 1 s of state time, fires no events and
//   holds the bones' last pose.
//
// Data files (JSON assets under the assets root, loaded by resource path
// through Resources once RegisterAnimationLoaders has run; see resources.h)
//   A clip:
//     { "duration": 0.8,                      seconds, >= 0.001 (required)
//       "interpolation": "linear",            or "smooth"; the default of
//                                             the clip's curves ("linear")
//       "bones": {
//         "Hips/Spine/ArmR": {
//           "interpolation": "smooth",        optional, this bone's curves
//           "position": [[0, [0, 1, 0]], [0.4, [0, 1.2, 0]]],
//           "rotation": [[0, [0, 0, 0]], [0.4, [-90, 0, 0]]],
//           "scale":    [[0, [1, 1, 1]]] } },
//       "events": [ {"time": 0.35, "function": "OnWhip"},
//                   {"time": 0.8,  "function": "WhipEnd"} ] }
//   Keys are [time, [x, y, z]] in clip seconds, in increasing time order,
//   within 0 .. duration; at least one per channel written. Positions are
//   local units, scales factors, rotations local Euler angles in degrees
//   (z, then x, then y; see math.h) interpolated as quaternions the short
//   way, so two keys more than 180 degrees apart need a key between them.
//   Before the first key a channel holds the first value, after the last
//   key the last one. "linear" interpolates at constant rate; "smooth"
//   eases out of and into every key (smoothstep of the segment fraction).
//   Events may be listed in any order; their times lie in 0 .. duration.
//
//   A controller:
//     { "triggers": ["Run", "Whip", "Dance"],
//       "defaultState": "Idle",               optional, else the first state
//       "states": [
//         {"name": "Idle", "clip": "Animations/Idle", "loop": true},
//         {"name": "Run",  "clip": "Animations/Run", "loop": true, "speed": 1.2},
//         {"name": "Whip", "clip": { ...a clip written inline... }},
//         {"name": "Hold"} ],                 no clip: an empty state
//       "transitions": [
//         {"from": "Idle", "to": "Run", "trigger": "Run", "duration": 0.1},
//         {"from": "Whip", "to": "Run", "exitTime": 1, "duration": 0.15},
//         {"from": "*", "to": "Dance", "trigger": "Dance"} ] }
//   A state: "name" (unique, not "*"), "clip" (a clip's resource path, an
//   inline clip, or absent for an empty state that lasts 1 s of state time
//   and writes the rest pose), "speed" (>= 0, default 1), "loop" (default
//   false). A transition: "from" (a state name, or "*" for any state),
//   "to", and at least one condition: "trigger" (a declared trigger) and/or
//   "exitTime" (normalised time of the source state, >= 0; not for "*"),
//   both holding when both are given:
//   a non-looping state meets it once its normalised time has reached it, a
//   looping state in each frame that passes exitTime + k for a whole k >= 0.
//   "duration" is the cross-fade in seconds of animator time (>= 0, default
//   0.1; 0 switches at once). "canTransitionToSelf" (any-state only,
//   default false) lets an any-state transition restart the state it
//   leads to; without it that transition is passed over while its target
//   plays, and its trigger stays set.
//   An inline clip is named "<controller path>#<state name>" in messages;
//   it is read with the controller.
//   Unknown keys, wrong kinds, bad numbers or names are a ReadError naming
//   the file and the JSON path of the value.
//
// Use
//   RegisterAnimationTypes(scene.Module<TypeRegistry>());   // "Animator"
//   RegisterAnimationLoaders(scene.Module<Resources>());     // clip, controller
//   animator.SetSpeed(runSpeed / 9);   animator.SetTrigger("Jump");
//   types.Component<DoorView>("DoorView").Method("OnOpen", ...);   // an event's target
//
// Validity: pointers and references returned by accessors stay valid while
// the animator keeps its controller (until the next SetController).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/reflect/reflect.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene.h"

namespace engine {

// ------------------------------------------------------------------ clips

enum class Interpolation { Linear, Smooth };

struct Vec3Key {
  float time = 0;  // clip seconds
  Vec3 value{0};
};

struct RotationKey {
  float time = 0;  // clip seconds
  Quat value{1, 0, 0, 0};
};

/// The local pose of one bone.
struct BonePose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
};

/// Bit flags of the channels a curve set animates.
enum BoneChannel : uint8_t { kPositionChannel = 1, kRotationChannel = 2, kScaleChannel = 4 };

/// The curves of one bone. An empty key list leaves that channel alone.
struct BoneCurves {
  std::string path;  // child names from the animator's object
  Interpolation interpolation = Interpolation::Linear;
  std::vector<Vec3Key> position;
  std::vector<RotationKey> rotation;
  std::vector<Vec3Key> scale;

  uint8_t channels() const;
  /// Overwrites the animated channels of `pose` with their values at clip
  /// time `time` (clamped to the keys' range).
  void Sample(float time, BonePose& pose) const;
};

struct AnimationEvent {
  float time = 0;        // clip seconds
  std::string function;  // operation name, see TypeBuilder::Method
};

struct AnimationClip {
  std::string name;    // resource path, or "<controller>#<state>" inline
  float duration = 1;  // seconds of clip time
  std::vector<BoneCurves> bones;
  std::vector<AnimationEvent> events;  // sorted by time (stable)
};

/// Shortest clip duration a file may give, seconds.
inline constexpr float kMinClipDuration = 0.001f;
/// A state's speed (times its clip's pace) is 0 to this; beyond, a clip's
/// loops in one frame run past what a double counts.
inline constexpr float kMaxStateSpeed = 1000.0f;

/// Reads a clip document; `at.file` (less a ".json" ending) becomes its
/// name. Throws ReadError.
AnimationClip ReadAnimationClip(const Json& document, const SourcePlace& at);

// ------------------------------------------------------------------ controllers

struct AnimatorState {
  std::string name;
  AssetPtr<AnimationClip> clip;  // an inline clip, or null
  std::string clipPath;          // a clip's resource path, loaded on first entry
  float speed = 1;               // multiplies the animator's speed
  bool loop = false;

  /// Whether the state has no clip at all (it writes the rest pose).
  bool empty() const { return !clip && clipPath.empty(); }
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;           // state index, or kAnyState
  int to = 0;                     // state index
  int trigger = -1;               // index in AnimatorController::triggers, or -1
  std::optional<float> exitTime;  // normalised time of the source state
  float duration = 0.1f;          // cross-fade, seconds of animator time
  bool canTransitionToSelf = false;
};

struct AnimatorController {
  std::string name;                   // resource path
  std::vector<std::string> triggers;  // the only kind of parameter
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;
  /// Transition indices: from any state, and from each state, in file order.
  std::vector<int> anyStateTransitions;
  std::vector<std::vector<int>> stateTransitions;

  /// Index of a state or trigger by name, or -1.
  int FindState(std::string_view name) const;
  int FindTrigger(std::string_view name) const;
};

/// Reads a controller document; clips given by path are only named here
/// (see Clip loading). Throws ReadError.
AnimatorController ReadAnimatorController(const Json& document, ReadContext& ctx,
                                          const SourcePlace& at);

// ------------------------------------------------------------------ animator

/// Plays a controller on its object; see the top of this file.
class Animator : public Component {
 public:
  /// Replaces the controller: the animator restarts in the default state,
  /// every trigger cleared, bones bound again (at once when awake, else when
  /// it wakes). Null stops animating (bones keep their pose).
  void SetController(AssetPtr<AnimatorController> controller);
  const AssetPtr<AnimatorController>& controller() const { return controller_; }

  /// Sets / clears a trigger. A name the controller does not declare is
  /// reported once (error line) and ignored.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  /// Whether a trigger is set and not yet consumed (false for unknown names).
  bool IsTriggerSet(std::string_view name) const;

  /// Playback speed, a factor on game time (default 1). Negative or
  /// non-finite values are taken as 0 (frozen).
  void SetSpeed(float speed);
  float speed() const { return speed_; }

  /// The playing state ("" without controller). During a cross-fade this is
  /// the outgoing state, and nextStateName() the incoming one.
  const std::string& currentStateName() const;
  /// Normalised time of the current state (see the top of this file).
  float normalizedTime() const;
  bool isInTransition() const { return blending_; }
  /// The incoming state of a cross-fade, "" when none runs.
  const std::string& nextStateName() const;

  /// Runs one evaluation of `seconds` of game time (x speed). Called by the
  /// Animators runner; public for tools and benchmarks.
  void Advance(float seconds);

  /// Loops of one looping state whose events a single frame fires at most.
  static constexpr int kMaxEventLoopsPerFrame = 64;

  /// States of the controller whose clip this animator has read, or found
  /// bad (an empty or inline state counts once its turn came); for tools
  /// and tests.
  int clipsLoaded() const;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  friend class Animators;
  struct Playing {
    int state = -1;
    double time = 0;            // clip seconds, unwrapped
    double previous = 0;        // clip time before this frame's advance
    bool fresh = true;          // not advanced yet: its start counts as passed
    bool startIncluded = true;  // this frame's advance includes `previous`
  };
  struct BoundBone {
    std::string path;
    uint8_t channels = 0;  // BoneChannel flags over the loaded clips
    Ref<Transform> transform;
    BonePose rest;
  };
  /// A state's clip as this animator has it: loaded on first entry.
  struct StateClip {
    enum class Status : uint8_t { Unread, Ready, Failed };
    Status status = Status::Unread;
    AssetPtr<AnimationClip> clip;  // null for an empty or failed state
    std::vector<int> boneSlots;    // for each bone of the clip, its index in bones_
  };
  struct FiredEvent {
    const AnimationEvent* event;
    AssetPtr<AnimationClip> clip;  // held: an event may swap the controller
  };

  void Restart();
  void Bind();
  void LoadClip(int state);
  /// Loads the first state's clip not loaded yet, unless a clip was read
  /// for this animator in the current frame.
  void ReadAheadOneClip();
  int BoneSlot(const BoneCurves& curves, const AnimationClip& clip);
  /// Clip duration, or 1 s for an empty or failed state.
  double StateLength(int state) const;
  void AdvancePlaying(Playing& playing, float animatorSeconds);
  void CollectEvents(const Playing& playing);
  bool ExitTimeReached(const Playing& playing, float exitTime) const;
  void TakeTransition();
  void SamplePose(const Playing& playing, std::vector<BonePose>& pose) const;
  void WritePose();
  void FireEvents();
  void ReportOnce(std::vector<std::string>& reported, const std::string& key,
                  const std::string& line);
  std::string Describe() const;

  AssetPtr<AnimatorController> controller_;
  float speed_ = 1;
  bool awake_ = false;
  bool bound_ = false;
  bool listed_ = false;  // known to the scene's Animators
  std::vector<bool> triggers_;
  Playing current_;
  Playing next_;
  bool blending_ = false;
  float blendElapsed_ = 0;   // seconds of animator time
  float blendDuration_ = 0;  // seconds of animator time
  std::vector<BoundBone> bones_;
  std::vector<StateClip> clips_;         // one per state of the controller
  int64_t lastClipReadFrame_ = -1;       // the frame of the latest read by path
  std::vector<BonePose> poseA_, poseB_;  // scratch, one per controller bone
  std::vector<FiredEvent> fired_;        // scratch, this frame's events
  std::vector<std::string> reportedTriggers_, reportedReceivers_;
};

/// The scene's animator runner: advances every enabled Animator of an
/// active object in FramePhase::Animation, in the order they were enabled
/// (one enabled during the pass starts in the next frame). Made by the
/// first Animator that is enabled.
class Animators {
 public:
  explicit Animators(Scene& scene);
  ~Animators();
  Animators(const Animators&) = delete;
  Animators& operator=(const Animators&) = delete;

  /// Animators currently listed (enabled at some point and not yet dropped).
  size_t count() const { return animators_.size(); }

  /// Told of every event an animator fires, after the components answered
  /// it, with the event's function name (used by sound and tools).
  using EventObserver = std::function<void(Animator& animator, const std::string& function)>;
  int AddEventObserver(EventObserver observer);
  void RemoveEventObserver(int id);

 private:
  friend class Animator;
  void Add(Animator& animator);
  void AdvanceAll();
  void NotifyEvent(Animator& animator, const std::string& function);

  Scene& scene_;
  int hookId_;
  std::vector<Ref<Animator>> animators_;
  std::vector<std::pair<int, EventObserver>> eventObservers_;
  int nextObserverId_ = 1;
};

// ------------------------------------------------------------------ registration

/// Registers the component "Animator" with the fields "controller" (a
/// controller's resource path) and "speed" (number).
void RegisterAnimationTypes(TypeRegistry& types);

/// Makes `resources` load AnimationClip and AnimatorController assets from
/// the documents described at the top of this file.
void RegisterAnimationLoaders(Resources& resources);

}  // namespace engine
