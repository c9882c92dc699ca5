// The per-frame touch list is rebuilt from a queue of reports keyed by poll
// number. Every source (hosts, the bot, tests, scripts) goes through the same
// queue, so the rules that make a frame's list consistent live in one place:
// a finger is listed from the frame it lands to the frame it ends, in landing
// order, Stationary when nothing new was said about it, and its movement is
// computed here from consecutive positions rather than taken from outside.
// Assumes one poll per frame; Poll allocates only when a finger lands or a
// frame had queued reports (the queue's node is freed).
#include "platform/input/input.h"

#include "platform/input/touch_queue.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

bool Ends(TouchPhase phase) {
  return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
}

// Which phase a merged report keeps when two arrive for one finger and frame.
int MergeRank(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Stationary:
      return 0;
    case TouchPhase::Moved:
      return 1;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      return 2;
    case TouchPhase::Began:
      return 3;
  }
  return 0;
}

bool Finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

namespace input_detail {

bool DownAt(const ReportQueue& queue, int32_t fingerId, int64_t frame, bool downBefore) {
  // The finger's last report before `frame` decides; scanning backwards
  // keeps a long script of swipes linear.
  for (auto it = queue.lower_bound(frame); it != queue.begin();) {
    --it;
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
      if (r->fingerId == fingerId) return !Ends(r->phase);
    }
  }
  return downBefore;
}

bool ReportedBetween(const ReportQueue& queue, int32_t fingerId, int64_t first, int64_t last) {
  for (auto it = queue.lower_bound(first); it != queue.end() && it->first <= last; ++it) {
    for (const TouchReport& r : it->second) {
      if (r.fingerId == fingerId) return true;
    }
  }
  return false;
}

int32_t FreeSwipeFinger(const ReportQueue& queue, int64_t frame,
                        const std::function<bool(int32_t)>& downBefore) {
  int32_t finger = 0;
  while (DownAt(queue, finger, frame, downBefore(finger)) ||
         ReportedBetween(queue, finger, frame, frame + ScriptedSwipe::kFrames - 1)) {
    ++finger;
  }
  return finger;
}

}  // namespace input_detail

std::string_view TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Cancelled:
      return "cancelled";
  }
  return "unknown";
}

std::vector<TouchScript::Entry> ScriptedSwipe::Reports(int64_t frame, SwipeDirection direction,
                                                       const Screen& screen, int32_t fingerId) {
  const float dpi = screen.dpi > 0 ? screen.dpi : kUnknownDpi;
  const float step = dpi * kStepMillimetres / 25.4f;  // pixels per frame
  Vec2 dir{0};
  switch (direction) {
    case SwipeDirection::Up:
      dir = {0, 1};
      break;
    case SwipeDirection::Down:
      dir = {0, -1};
      break;
    case SwipeDirection::Left:
      dir = {-1, 0};
      break;
    case SwipeDirection::Right:
      dir = {1, 0};
      break;
  }
  const Vec2 centre{screen.width * 0.5f, screen.height * 0.5f};
  const Vec2 last{std::max(screen.width - 1.0f, 0.0f), std::max(screen.height - 1.0f, 0.0f)};
  auto at = [&](int k) { return glm::clamp(centre + dir * (step * k), Vec2(0), last); };

  std::vector<TouchScript::Entry> out;
  out.push_back({frame, {fingerId, TouchPhase::Began, at(0)}});
  for (int k = 1; k <= kMoveFrames; ++k)
    out.push_back({frame + k, {fingerId, TouchPhase::Moved, at(k)}});
  out.push_back({frame + kMoveFrames + 1, {fingerId, TouchPhase::Ended, at(kMoveFrames)}});
  return out;
}

Input::Input(Scene& scene) : scene_(scene) {
  hookId_ = scene_.AddFrameHook(
      FramePhase::Input, [this] { Poll(); }, kPollOrder);
}

Input::~Input() {
  scene_.RemoveFrameHook(hookId_);
}

const Touch& Input::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    throw std::out_of_range("Input::GetTouch: index " + std::to_string(index) + " of " +
                            std::to_string(touchCount()) + " touches");
  }
  return touches_[static_cast<size_t>(index)];
}

void Input::SetScreen(Screen screen) {
  screen.width = std::max(screen.width, 0);
  screen.height = std::max(screen.height, 0);
  if (!std::isfinite(screen.dpi) || screen.dpi < 0) screen.dpi = 0;
  screen_ = screen;
}

bool Input::IsDown(int32_t fingerId) const {
  return std::any_of(down_.begin(), down_.end(), [&](const Finger& f) { return f.id == fingerId; });
}

void Input::Queue(int framesFromNow, TouchReport report) {
  QueueAt(pollCount_ + std::max(framesFromNow, 0), report);
}

void Input::QueueAt(int64_t frame, TouchReport report) {
  if (report.position && !Finite(*report.position)) report.position.reset();  // keeps where it was
  if (report.phase == TouchPhase::Began && !report.position) {
    scene_.log().Error("input: finger " + std::to_string(report.fingerId) +
                       " lands without a finite position; report dropped");
    return;
  }
  // Reports keep their order: nothing lands before what is already queued
  // for the same finger.
  for (auto it = queued_.lower_bound(frame); it != queued_.end(); ++it) {
    for (const TouchReport& r : it->second) {
      if (r.fingerId == report.fingerId) frame = it->first;
    }
  }
  for (;; ++frame) {
    auto& list = queued_[frame];
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const TouchReport& r) { return r.fingerId == report.fingerId; });
    if (same == list.end()) {
      list.push_back(report);
      return;
    }
    // A landing and its release, or a release and what follows, need two frames.
    if (Ends(same->phase) || (same->phase == TouchPhase::Began && Ends(report.phase))) continue;
    if (report.position) same->position = report.position;
    if (MergeRank(report.phase) > MergeRank(same->phase)) same->phase = report.phase;
    return;
  }
}

int32_t Input::QueueSwipe(int framesFromNow, SwipeDirection direction) {
  const int64_t frame = pollCount_ + std::max(framesFromNow, 0);
  const int32_t finger =
      input_detail::FreeSwipeFinger(queued_, frame, [this](int32_t id) { return IsDown(id); });
  for (const auto& entry : ScriptedSwipe::Reports(frame, direction, screen_, finger)) {
    QueueAt(entry.frame, entry.report);
  }
  return finger;
}

void Input::Play(const TouchScript& script) {
  SetScreen(script.screen());
  const int64_t start = pollCount_;
  for (const auto& entry : script.entries()) QueueAt(start + entry.frame, entry.report);
}

bool Input::KeyPressed(char key) const {
  return std::find(pressed_.begin(), pressed_.end(), key) != pressed_.end();
}

void Input::Poll() {
  std::vector<TouchReport> reports;
  if (auto node = queued_.extract(pollCount_)) reports = std::move(node.mapped());
  ++pollCount_;
  touches_.clear();
  pressed_ = std::move(pressedSoon_);
  pressedSoon_.clear();

  std::vector<bool> used(reports.size(), false);
  auto reportFor = [&](int32_t id) -> const TouchReport* {
    for (size_t i = 0; i < reports.size(); ++i) {
      if (!used[i] && reports[i].fingerId == id) {
        used[i] = true;
        return &reports[i];
      }
    }
    return nullptr;
  };

  bool anyEnded = false;
  for (Finger& finger : down_) {
    const TouchReport* r = reportFor(finger.id);
    if (r && r->phase == TouchPhase::Began) {
      scene_.log().Error("input: finger " + std::to_string(finger.id) +
                         " lands again while it is down; report dropped");
      r = nullptr;
    }
    if (!r) {
      touches_.push_back({finger.id, finger.position, Vec2(0), TouchPhase::Stationary});
      continue;
    }
    const Vec2 to = r->position.value_or(finger.position);
    touches_.push_back({finger.id, to, to - finger.position, r->phase});
    finger.position = to;
    anyEnded = anyEnded || Ends(r->phase);
  }
  for (size_t i = 0; i < reports.size(); ++i) {
    if (used[i]) continue;
    const TouchReport& r = reports[i];
    if (r.phase != TouchPhase::Began) {
      scene_.log().Error("input: finger " + std::to_string(r.fingerId) + " is not down; its " +
                         std::string(TouchPhaseName(r.phase)) + " report is dropped");
      continue;
    }
    down_.push_back({r.fingerId, *r.position});
    touches_.push_back({r.fingerId, *r.position, Vec2(0), TouchPhase::Began});
  }
  if (anyEnded) {
    std::erase_if(down_, [&](const Finger& f) {
      return std::any_of(touches_.begin(), touches_.end(),
                         [&](const Touch& t) { return t.fingerId == f.id && Ends(t.phase); });
    });
  }
}

}  // namespace engine
