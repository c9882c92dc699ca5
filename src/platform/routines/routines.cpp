/*
 * Runs step lists as resumable cursors. Start advances a new routine at once and stores it only if
 * it reaches a wait; the scene's Routines hook then calls Resume once a frame, which continues
 * those whose wait is over. Both go through Advance. Stopping only marks an entry, and Resume
 * erases marked entries after its walk.
 */
#include "platform/routines/routines.h"

#include <algorithm>

namespace engine {

Routine& Routine::Wait(float seconds) {
  steps_.push_back({Step::Kind::WaitSeconds, seconds, nullptr});
  return *this;
}

Routine& Routine::WaitFrame() {
  steps_.push_back({Step::Kind::WaitFrame, 0, nullptr});
  return *this;
}

Routine& Routine::Then(std::function<void()> step) {
  steps_.push_back({Step::Kind::Call, 0, std::move(step)});
  return *this;
}

Routines::Routines(Scene& scene) : scene_(scene) {
  hookId_ = scene_.AddFrameHook(FramePhase::Routines, [this] { Resume(); });
}

Routines::~Routines() {
  // The hook captured this, so it must not outlive the runner.
  scene_.RemoveFrameHook(hookId_);
}

bool Routines::HostUsable(const Running& r) const {
  Component* host = r.host.Get();
  return host && host->gameObject().activeInHierarchy() && !host->gameObject().isDestroying();
}

bool Routines::Advance(Running& r) {
  auto& steps = r.routine.steps_;
  while (r.next < steps.size()) {
    // Checked before each step, since the previous one may have stopped this routine or disabled
    // its host's object.
    if (!r.alive || !HostUsable(r)) return false;
    auto& step = steps[r.next];
    switch (step.kind) {
      case Routine::Step::Kind::Call: {
        ++r.next;
        auto call = step.call;  // the step may stop or restart routines
        if (call && !scene_.Guard("routine", call)) return false;
        break;
      }
      case Routine::Step::Kind::WaitSeconds:
        // Moved past the wait now, so the next Advance begins with the step after it.
        ++r.next;
        // Wait(0.5) at time 2.0 in frame 100 resumes in the first frame from 101 on whose time is
        // at least 2.5.
        r.resumeAt = scene_.time().time() + step.seconds;
        r.waitedFrame = scene_.time().frameCount();
        return true;
      case Routine::Step::Kind::WaitFrame:
        ++r.next;
        r.resumeAt = 0;
        r.waitedFrame = scene_.time().frameCount();
        return true;
    }
  }
  return false;
}

RoutineHandle Routines::Start(Component& host, Routine routine) {
  Running r{nextId_++, Ref<Component>(host), std::move(routine)};
  if (!HostUsable(r)) return {};
  uint64_t id = r.id;
  if (!Advance(r)) return {};
  (resuming_ ? startedWhileResuming_ : running_).push_back(std::move(r));
  return {id};
}

void Routines::Stop(RoutineHandle handle) {
  for (auto* list : {&running_, &startedWhileResuming_}) {
    for (auto& r : *list) {
      // Ids start at 1, so a default handle matches nothing.
      if (r.id == handle.id) r.alive = false;
    }
  }
}

bool Routines::IsRunning(RoutineHandle handle) const {
  for (auto* list : {&running_, &startedWhileResuming_}) {
    for (auto& r : *list) {
      if (r.id == handle.id && r.alive && HostUsable(r)) return true;
    }
  }
  return false;
}

size_t Routines::runningCount() const {
  size_t n = 0;
  for (auto* list : {&running_, &startedWhileResuming_}) {
    for (auto& r : *list) n += r.alive && HostUsable(r) ? 1 : 0;
  }
  return n;
}

void Routines::Resume() {
  resuming_ = true;
  const double now = scene_.time().time();
  const int64_t frame = scene_.time().frameCount();
  for (size_t i = 0; i < running_.size(); ++i) {
    Running& r = running_[i];
    if (!r.alive || !HostUsable(r)) {
      r.alive = false;
      continue;
    }
    if (r.waitedFrame >= frame || now < r.resumeAt) continue;
    if (!Advance(r)) r.alive = false;
  }
  resuming_ = false;
  std::erase_if(running_, [](const Running& r) { return !r.alive; });
  // Joined after the walk, so these are first examined next frame.
  for (auto& r : startedWhileResuming_) running_.push_back(std::move(r));
  startedWhileResuming_.clear();
}

}  // namespace engine
