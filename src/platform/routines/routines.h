// routines: resumable step lists hosted by a component.
//
// A routine is a list of steps: run a function, wait some seconds of game
// time, or wait one frame. Routines::Start runs it at once up to its first
// wait; the scene's Routines phase (after Update) resumes it when the wait
// is over. Any wait lasts at least until the next frame. A routine stops
// when it ends, when it is stopped by its handle, or when its host
// component is destroyed or the host's object stops being active in the
// hierarchy (it does not come back when the object is reactivated). An
// exception in a step is logged by the scene and ends that routine.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scene/scene.h"

namespace engine {

class Routine {
 public:
  /// Waits `seconds` of game time (time scale applies).
  Routine& Wait(float seconds);
  /// Waits until the next frame.
  Routine& WaitFrame();
  /// Runs `step`.
  Routine& Then(std::function<void()> step);

 private:
  friend class Routines;
  struct Step {
    enum class Kind { Call, WaitSeconds, WaitFrame } kind;
    float seconds = 0;
    std::function<void()> call;
  };
  std::vector<Step> steps_;
};

/// Identifies one started routine; a default handle names none.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

/// The scene's routine runner: scene.Module<Routines>().
class Routines {
 public:
  explicit Routines(Scene& scene);
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  /// Starts `routine` on `host` and runs it up to its first wait. Returns a
  /// default handle if it already ended (or the host is not active).
  RoutineHandle Start(Component& host, Routine routine);
  /// Stops a running routine; a finished or unknown handle is ignored.
  void Stop(RoutineHandle handle);
  bool IsRunning(RoutineHandle handle) const;
  size_t runningCount() const;

 private:
  struct Running {
    uint64_t id;
    Ref<Component> host;
    Routine routine;
    size_t next = 0;
    double resumeAt = 0;
    int64_t waitedFrame = 0;
    bool alive = true;
  };
  /// Runs steps until a wait; returns false when the routine is over.
  bool Advance(Running& r);
  bool HostUsable(const Running& r) const;
  void Resume();

  Scene& scene_;
  int hookId_;
  uint64_t nextId_ = 1;
  std::vector<Running> running_;
  bool resuming_ = false;
  std::vector<Running> startedWhileResuming_;
};

}  // namespace engine
