// The per-frame touch list is rebuilt from a queue of reports keyed by poll
// number. Every source (hosts, the bot, tests, scripts) goes through the same
// queue, so the rules that make a frame's list consistent live in one place:
// a finger is listed from the frame it lands to the frame it ends, in landing
// order, Stationary when nothing new was said about it, and its movement is
// computed here from consecutive positions rather than taken from outside.
// Each report becomes a sample of its finger's path, timed on the scene's
// real clock: a stamp of the source's clock is counted back from the poll,
// a place within the frame is laid between the previous poll and this one.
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

int32_t FreeSwipeFinger(const ReportQueue& queue, int64_t frame, int swipeFrames,
                        const std::function<bool(int32_t)>& downBefore) {
  int32_t finger = 0;
  while (DownAt(queue, finger, frame, downBefore(finger)) ||
         ReportedBetween(queue, finger, frame, frame + swipeFrames - 1)) {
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

void TouchSamples::Add(TouchSample sample) {
  if (count_ == kCapacity) {
    // Give up the sample closest in time to the one before it; the first
    // stays (where the path starts) and so does the newest (where it is).
    int drop = 1;
    for (int i = 2; i < count_; ++i) {
      if (items_[i].time - items_[i - 1].time < items_[drop].time - items_[drop - 1].time) drop = i;
    }
    std::copy(items_.begin() + drop + 1, items_.begin() + count_, items_.begin() + drop);
    --count_;
  }
  items_[static_cast<size_t>(count_++)] = sample;
}

namespace {

// Offset of a moment `seconds` after a poll, as (frames after it, place in
// that frame): a moment right at a poll belongs to the frame that poll ends.
std::pair<int64_t, float> FrameOf(double seconds, double frameSeconds) {
  const double frames = seconds / frameSeconds;
  const int64_t after = static_cast<int64_t>(std::ceil(frames - 1e-9));
  return {after, static_cast<float>(std::clamp(frames - static_cast<double>(after - 1), 0.0, 1.0))};
}

}  // namespace

int ScriptedSwipe::Frames(double frameSeconds) {
  if (!(frameSeconds > 0)) frameSeconds = kNominalFrameSeconds;
  return static_cast<int>(FrameOf(kSeconds, frameSeconds).first) + 2;
}

std::vector<TouchScript::Entry> ScriptedSwipe::Reports(int64_t frame, SwipeDirection direction,
                                                       const Screen& screen, int32_t fingerId,
                                                       double frameSeconds) {
  if (!(frameSeconds > 0)) frameSeconds = kNominalFrameSeconds;
  const float dpi = screen.dpi > 0 ? screen.dpi : kUnknownDpi;
  const float travel = dpi * kMillimetres / 25.4f;  // pixels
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
  const int moves = static_cast<int>(std::lround(kSeconds / kSampleSeconds));
  auto at = [&](int k) {
    return glm::clamp(centre + dir * (travel * static_cast<float>(k) / static_cast<float>(moves)),
                      Vec2(0), last);
  };

  std::vector<TouchScript::Entry> out;
  out.push_back({frame, {fingerId, TouchPhase::Began, at(0)}});
  int64_t lastMoveFrame = frame;
  for (int k = 1; k <= moves; ++k) {
    const auto [after, within] = FrameOf(k * kSampleSeconds, frameSeconds);
    lastMoveFrame = frame + after;
    TouchReport move{fingerId, TouchPhase::Moved, at(k)};
    move.within = within;
    out.push_back({lastMoveFrame, move});
  }
  // The lift comes in a frame of its own, so the frame of the last move
  // shows the finger still moving.
  TouchReport lift{fingerId, TouchPhase::Ended, at(moves)};
  lift.within = 0;
  out.push_back({lastMoveFrame + 1, lift});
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
  // Reports of one finger in one frame are merged when the frame is polled.
  // A release comes in a frame of its own, after the frame of a landing or
  // a move (so the path that led to it is seen while the finger is down),
  // and whatever follows a release waits for the frame after it.
  for (;; ++frame) {
    auto& list = queued_[frame];
    bool news = false, ends = false;
    for (const TouchReport& r : list) {
      if (r.fingerId != report.fingerId) continue;
      news = news || r.phase == TouchPhase::Began || r.phase == TouchPhase::Moved;
      ends = ends || Ends(r.phase);
    }
    if (ends || (news && Ends(report.phase))) continue;
    list.push_back(report);
    return;
  }
}

double Input::FrameSeconds() const {
  const double seconds = scene_.time().unscaledDeltaTime();
  return seconds > 0 ? seconds : ScriptedSwipe::kNominalFrameSeconds;
}

int32_t Input::QueueSwipe(int framesFromNow, SwipeDirection direction) {
  const int64_t frame = pollCount_ + std::max(framesFromNow, 0);
  const int32_t finger = input_detail::FreeSwipeFinger(queued_, frame, SwipeFrames(),
                                                       [this](int32_t id) { return IsDown(id); });
  for (const auto& entry :
       ScriptedSwipe::Reports(frame, direction, screen_, finger, FrameSeconds())) {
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

  // When each report was seen, on the scene's real clock, within this frame.
  const double pollTime = scene_.time().unscaledTime();
  const double frameStart = pollTime - scene_.time().unscaledDeltaTime();
  const double sourceNow = sourceClock_ ? sourceClock_() : 0.0;
  auto seenAt = [&](const TouchReport& r) {
    if (r.time && sourceClock_ && std::isfinite(*r.time))
      return std::min(pollTime, pollTime - (sourceNow - *r.time));
    const double within = r.within >= 0 ? std::min(r.within, 1.0f) : (r.within < 0 ? 0.0 : 1.0);
    return frameStart + within * (pollTime - frameStart);
  };
  // One more report of a finger in this frame: its phase, where it is and
  // a sample of its path.
  auto merge = [&](Touch& touch, Finger& finger, const TouchReport& r) {
    if (MergeRank(r.phase) > MergeRank(touch.phase)) touch.phase = r.phase;
    const Vec2 to = r.position.value_or(finger.position);
    finger.lastSeen = std::max(finger.lastSeen, seenAt(r));
    finger.position = to;
    touch.position = to;
    touch.samples.Add({to, finger.lastSeen});
  };

  std::vector<bool> used(reports.size(), false);
  bool anyEnded = false;
  for (Finger& finger : down_) {
    Touch touch{finger.id, finger.position, Vec2(0), TouchPhase::Stationary, {}};
    const Vec2 from = finger.position;
    bool reported = false;
    for (size_t i = 0; i < reports.size(); ++i) {
      if (used[i] || reports[i].fingerId != finger.id) continue;
      used[i] = true;
      if (reports[i].phase == TouchPhase::Began) {
        scene_.log().Error("input: finger " + std::to_string(finger.id) +
                           " lands again while it is down; report dropped");
        continue;
      }
      merge(touch, finger, reports[i]);
      reported = true;
    }
    if (!reported) {
      finger.lastSeen = std::max(finger.lastSeen, pollTime);
      touch.samples.Add({finger.position, finger.lastSeen});
    }
    touch.deltaPosition = touch.position - from;
    anyEnded = anyEnded || Ends(touch.phase);
    touches_.push_back(touch);
  }
  const size_t landedFrom = touches_.size();
  for (size_t i = 0; i < reports.size(); ++i) {
    if (used[i]) continue;
    const TouchReport& r = reports[i];
    auto landed =
        std::find_if(touches_.begin() + static_cast<std::ptrdiff_t>(landedFrom), touches_.end(),
                     [&](const Touch& t) { return t.fingerId == r.fingerId; });
    if (landed != touches_.end()) {  // more of the path of a finger that landed this frame
      Finger& finger = *std::find_if(down_.begin(), down_.end(),
                                     [&](const Finger& f) { return f.id == r.fingerId; });
      merge(*landed, finger, r);
      continue;
    }
    if (r.phase != TouchPhase::Began) {
      scene_.log().Error("input: finger " + std::to_string(r.fingerId) + " is not down; its " +
                         std::string(TouchPhaseName(r.phase)) + " report is dropped");
      continue;
    }
    const double at = seenAt(r);
    down_.push_back({r.fingerId, *r.position, at});
    Touch touch{r.fingerId, *r.position, Vec2(0), TouchPhase::Began, {}};
    touch.samples.Add({*r.position, at});
    touches_.push_back(touch);
  }
  if (anyEnded) {
    std::erase_if(down_, [&](const Finger& f) {
      return std::any_of(touches_.begin(), touches_.end(),
                         [&](const Touch& t) { return t.fingerId == f.id && Ends(t.phase); });
    });
  }
}

}  // namespace engine
