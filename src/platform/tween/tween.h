// tween: values that move over time on the scene's game clock.
//
// The scene's tween runner is scene.Module<Tweens>(). Each frame, in the
// Tweens phase (after routines and animation, before LateUpdate), it
// advances every playing tween by the frame's scaled game time
// (time().deltaTime()), so a time scale of 0.5 makes every tween take twice
// as long in real time and a time scale of 0 holds them.
//
//   auto& tweens = scene.Module<Tweens>();
//   tweens.Move(transform, target, 0.1f).SetSnapping(false);
//   tweens.MoveY(transform, y, 0.75f).SetEase(Ease::InExpo).OnComplete(fn);
//   tweens.LocalRotate(pivot, Vec3(-65, 0, 0), 1.0f).SetEase(Ease::Linear);
//   tweens.Path(transform, points, 0.5f, PathType::CatmullRom, 10);
//   tweens.Float([&] { return time.timeScale(); },
//                [&](float v) { time.SetTimeScale(v); }, 0.01f, 0.5f);
//   tweens.Fade(canvasGroup, 0, 0.2f).OnComplete(fn);
//   Sequence seq = tweens.Sequence();
//   seq.Append(move).AppendCallback(fn).Append(path).AppendInterval(2);
//
// Kinds of tween (every duration in seconds of game time):
//   Move         the target's world position to a point.
//   MoveY        the target's world height only; x and z are left as they
//                are each frame (something else may move them meanwhile).
//   LocalRotate  the target's local rotation to local Euler angles
//                (degrees, z then x then y), the shortest way: a spherical
//                interpolation through the smallest angle, so 350 to 10
//                degrees about one axis turns 20 degrees through 0.
//   Path         the target's world position through a list of points,
//                starting from where the target is when the tween starts.
//                CatmullRom: a uniform Catmull-Rom curve through every
//                point in all three axes (the first and last points are
//                extended by mirroring their neighbour), sampled with
//                `resolution` straight pieces per segment between two points
//                (a resolution below 1 counts as 1). Linear: straight lines.
//                The target moves at constant speed along the sampled
//                length (the ease shapes the distance covered over time),
//                and passes exactly through each point. No points: the
//                target stays where it is for the duration.
//   Float        any float through a getter and a setter; the getter is
//                read once when the tween starts.
//   Fade         a group opacity: Float on group.alpha() / SetAlpha(), with
//                the group as a link (see below).
//   Sequence     steps run one after another: tweens, intervals, callbacks.
//
// Starting. A tween plays by itself: it starts at the first Tweens phase
// after its creation (the same frame's, if it is created before that
// phase; the next frame's, if it is created inside a tween callback) and
// that first update already advances it by the frame's deltaTime. Starting
// values (position, rotation, the getter's value, a path's first point) are
// read at that moment, not at creation, so a tween inside a sequence starts
// from wherever the steps before it left its target.
//
// Eases map progress 0..1 to 0..1 (each is exactly 0 at 0 and 1 at 1). A
// tween without SetEase uses kDefaultEase, Ease::OutQuad (fast at first,
// slowing to a stop).
//
// Snapping. SetSnapping(true) rounds every position a Move, MoveY or Path
// writes to whole units; the default is off (positions are exact).
//
// Ending. A tween ends when it reaches its end (it writes its end value, then
// its OnComplete callback runs), when Kill() is called (nothing more is
// written or called) or when Complete() is called (it jumps to its end at
// once, writing the end value and running its callbacks, a sequence's
// remaining steps included, in order).
//
// Lifetime. A tween never calls into a destroyed object. Its target
// transform and every object given to SetLink (several allowed) are checked
// before each update: if one has been destroyed, or its object or an
// ancestor of that object is marked for destruction this frame, the tween
// ends quietly there, without writing a value or calling its callbacks. A
// sequence ends quietly in the same way when any target or link of a tween
// in it, or a link of the sequence itself, is gone. An inactive target does
// not stop a tween. A Float tween without links runs to its end whatever
// happens to the objects its functions capture: link it to them.
//
// Handles. Tween and Sequence are handles: copies refer to the same tween;
// a default handle refers to none. A handle stays safe to use after its
// tween has ended or been killed, and after the runner itself is gone: every
// call then does nothing and IsActive() is false.
//
// Sequences. Steps are Append(tween), AppendInterval(seconds) and
// AppendCallback(fn). A tween appended to a sequence no longer plays on its
// own; the sequence starts it when its turn comes and runs its OnComplete
// when it ends. The handle of such a tween still answers IsActive() and
// takes setters (SetEase, OnComplete, ...), but Kill, Complete, Pause and
// Play do nothing on it: they are for the sequence. A frame that spans
// several steps runs all of them in order with the time they leave over, so
// callbacks fire in order and intervals keep their exact length. Steps can
// be added until the sequence starts; appending a tween that has already
// started, has ended, is in another sequence or is the sequence itself is
// refused with an error line on the scene's log.
//
// Callbacks (OnComplete, sequence callbacks) and a Float tween's getter and
// setter run inside the Tweens phase. An exception there is written to the
// scene's error log; a failing getter or setter ends its tween quietly (and
// the sequence it is in), a failing callback does not stop its sequence.
// Tweens created in a callback join from the next frame; tweens killed in a
// callback are not updated again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace engine {

/// Progress curves. Names: In = starts slowly, Out = ends slowly.
enum class Ease : int32_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InExpo,  // exponential ease-in: 2^(10(t-1)), exactly 0 at t = 0
  OutExpo,
  InOutExpo,
};

/// The ease of every tween that is not given one.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress for linear progress `t` (clamped to 0..1).
float EaseValue(Ease ease, float t);

enum class PathType : int32_t { Linear, CatmullRom };

class Tweens;
namespace tween_detail {
struct Node;
}

/// A handle to one tween; see the header comment.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  /// Round written positions to whole units (default off).
  Tween& SetSnapping(bool snapping);
  /// Ends the tween quietly once `object` is destroyed. Several links add up.
  Tween& SetLink(Object& object);
  /// Runs when the tween reaches its end (or is completed); replaces an
  /// earlier callback.
  Tween& OnComplete(std::function<void()> callback);

  /// Ends it without writing or calling anything more.
  void Kill();
  /// Jumps to the end: end value, then callbacks. Nothing if it has ended.
  void Complete();
  /// Holds it where it is; Play() goes on from there.
  void Pause();
  void Play();

  /// Not yet ended (playing, paused, or waiting for its turn in a sequence).
  bool IsActive() const;
  /// Active and not paused.
  bool IsPlaying() const;
  /// Its length in seconds of game time (a sequence: the sum of its steps);
  /// 0 for a handle to nothing.
  float duration() const;

 protected:
  friend class Tweens;
  friend class Sequence;
  explicit Tween(std::weak_ptr<tween_detail::Node> node) : node_(std::move(node)) {}
  std::weak_ptr<tween_detail::Node> node_;
};

/// A handle to a sequence of steps; see the header comment.
class Sequence : public Tween {
 public:
  Sequence() = default;

  /// Adds `tween` as the next step (refused with an error line if it has
  /// started, ended or belongs to a sequence).
  Sequence& Append(const Tween& tween);
  /// Adds a wait of `seconds` of game time (0 or less: no wait).
  Sequence& AppendInterval(float seconds);
  /// Adds a call of `callback`.
  Sequence& AppendCallback(std::function<void()> callback);

  Sequence& SetLink(Object& object) {
    Tween::SetLink(object);
    return *this;
  }
  Sequence& OnComplete(std::function<void()> callback) {
    Tween::OnComplete(std::move(callback));
    return *this;
  }

 private:
  friend class Tweens;
  explicit Sequence(std::weak_ptr<tween_detail::Node> node) : Tween(std::move(node)) {}
  // A sequence's steps keep their own eases and snapping.
  using Tween::SetEase;
  using Tween::SetSnapping;
};

/// The scene's tween runner: scene.Module<Tweens>().
class Tweens {
 public:
  explicit Tweens(Scene& scene);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  /// Durations are seconds of game time; 0, less or not finite completes the
  /// tween at its first update.
  Tween Move(Transform& target, Vec3 worldPosition, float duration);
  Tween MoveY(Transform& target, float worldY, float duration);
  Tween LocalRotate(Transform& target, Vec3 localEulerDegrees, float duration);
  Tween Path(Transform& target, std::vector<Vec3> worldPoints, float duration,
             PathType type = PathType::CatmullRom, int resolution = 10);
  Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to,
              float duration);
  /// Fades `group` (any Object with float alpha() and SetAlpha(float), such
  /// as a UI group) to `alpha`; linked to the group.
  template <class Group>
  requires std::is_base_of_v<Object, Group> Tween Fade(Group& group, float alpha, float duration) {
    Ref<Group> ref(group);
    return Float([ref] { return ref ? ref->alpha() : 0.0f; },
                 [ref](float value) {
                   if (ref) ref->SetAlpha(value);
                 },
                 alpha, duration)
        .SetLink(group);
  }
  /// An empty sequence; it starts at the next Tweens phase.
  engine::Sequence Sequence();

  /// Tweens that play on their own and have not ended (sequences count as
  /// one, the tweens inside them not at all).
  size_t activeCount() const;

  /// Advances every playing tween by `seconds` of game time. The Tweens
  /// phase calls it with deltaTime; tests and benchmarks may call it
  /// directly. A call from inside a tween callback is ignored.
  void Advance(float seconds);

 private:
  friend class Tween;
  friend class engine::Sequence;
  struct StepResult {
    bool reachedEnd;  // it completed; `leftover` is the time it did not use
    double leftover;
  };
  Tween Add(std::shared_ptr<tween_detail::Node> node);
  /// Adds `node` to last `duration` seconds (0 when that is not finite and positive).
  Tween Add(std::shared_ptr<tween_detail::Node> node, float duration);
  StepResult Step(tween_detail::Node& node, double seconds);
  StepResult StepSequence(tween_detail::Node& node, double seconds);
  void Finish(tween_detail::Node& node);
  void CompleteNow(tween_detail::Node& node);

  Scene& scene_;
  int hookId_;
  bool walking_ = false;
  std::vector<std::shared_ptr<tween_detail::Node>> running_;
  std::vector<std::shared_ptr<tween_detail::Node>> joining_;  // created during a walk
};

}  // namespace engine
