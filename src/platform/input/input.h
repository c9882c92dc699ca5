// input: the touches and the screen of one running scene.
//
// What the game reads (valid from the Input phase of a frame until the Input
// phase of the next one):
//   touches()      every finger the platform reports this frame, in the order
//                  the fingers landed (fingers that landed this frame last, in
//                  the order they were reported). A finger that is down and
//                  has nothing new to say is reported Stationary at its last
//                  position; a finger is reported once more in the frame it
//                  ends (Ended or Cancelled) and then forgotten.
//   screen()       width and height in pixels and density in dots per inch
//                  (0 when the platform does not know it).
//   IsPointerOverUI(finger)   answered by a test a user-interface module
//                  installs; false while none is installed.
//   cursorLocked() a request for windowed hosts; headless hosts ignore it.
// Positions are pixels with x to the right and y upward, origin at the
// bottom-left corner. A finger id is any int32 the platform chooses.
//
// Time within a frame: a frame may be long (a slow phone draws 10 frames a
// second) while a finger is seen far more often, so every touch carries the
// samples of its path during the frame (TouchSamples), each with the moment
// it was seen on the scene's real clock (Time::unscaledTime). A report says
// when it was seen either as a stamp of the source's own clock (live hosts,
// which install that clock with SetSourceClock) or as a place within its
// frame (scripts, the bot, the keys: `within`). Samples of one finger never
// go back in time and never lie after the poll that reports them.
//
// Where touches come from: everything is a TouchReport queued for a frame
// ("what the platform says about finger F in frame N"). Hosts queue live
// events for the coming frame (Queue(0, ...)); the bot and tests queue
// touches or swipes for coming frames; a TouchScript (the file given with
// --touches) is parsed and validated completely up front and then queued in
// one go with Play(). The module polls its queue once per frame in
// FramePhase::Input with order kPollOrder, before any other Input hook.
//
// Values from outside are untrusted. Reports are checked when they are
// queued or polled; a report that cannot be honoured (a non-finite landing
// position, a finger that moves without having landed, a finger that lands
// twice) is dropped with an error line in the scene's log. A non-finite
// position in a later phase keeps the finger's last position. Screen values
// are clamped (see SetScreen).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/result.h"
#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

/// Lower-case name of a phase as scripts write it ("began", "cancelled", ...).
std::string_view TouchPhaseName(TouchPhase phase);

/// Where a finger was at one moment.
struct TouchSample {
  Vec2 position{0};  ///< pixels
  double time = 0;   ///< seconds of real time on the scene's clock (Time::unscaledTime)
  bool operator==(const TouchSample&) const = default;
};

/// Where a finger was during one frame, oldest first: a small value with
/// room for kCapacity samples and no allocation. When a frame brings more,
/// the first and the newest stay and the sample closest in time to the one
/// before it is given up, so the path keeps its shape.
class TouchSamples {
 public:
  static constexpr int kCapacity = 16;

  void Add(TouchSample sample);
  void Clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  const TouchSample& front() const { return items_[0]; }
  const TouchSample& back() const { return items_[static_cast<size_t>(count_ - 1)]; }
  const TouchSample* begin() const { return items_.data(); }
  const TouchSample* end() const { return items_.data() + count_; }
  const TouchSample& operator[](int i) const { return items_[static_cast<size_t>(i)]; }

 private:
  std::array<TouchSample, kCapacity> items_{};
  int count_ = 0;
};

/// One finger as the platform reports it for the current frame.
struct Touch {
  int32_t fingerId = 0;
  Vec2 position{0};       ///< pixels
  Vec2 deltaPosition{0};  ///< pixels moved since the previous frame; 0 in the landing frame
  TouchPhase phase = TouchPhase::Began;
  /// Its path during the frame, oldest first, the last sample at `position`
  /// (a landing: from where it landed). A finger with nothing new to say has
  /// one sample, where it is, at this poll.
  TouchSamples samples;
};

/// The screen the game is shown on.
struct Screen {
  int32_t width = 1080;   ///< pixels
  int32_t height = 1920;  ///< pixels
  float dpi = 320;        ///< dots per inch; 0 = unknown
  bool operator==(const Screen&) const = default;
};

/// What a source says about one finger in one frame.
struct TouchReport {
  TouchReport() = default;
  TouchReport(int32_t finger, TouchPhase what, std::optional<Vec2> where,
              std::optional<double> seen = std::nullopt)
      : fingerId(finger), phase(what), position(where), time(seen) {}

  int32_t fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  /// Required when the finger lands; in later phases empty means "where it was".
  std::optional<Vec2> position;
  /// Where in its frame the report falls: 0 at the previous poll, 1 at the
  /// poll that reports it (values outside 0..1 are taken to the nearer end).
  float within = 1;
  /// When set, the moment the source saw it on the source's own clock
  /// (seconds; see Input::SetSourceClock); it is used instead of `within`.
  std::optional<double> time;
};

enum class SwipeDirection { Up, Down, Left, Right };

/// A scripted touch file, parsed and validated completely:
///   {"screen": {"width": 1080, "height": 1920, "dpi": 320},     (optional)
///    "events": [
///      {"frame": 0, "touches": [{"id": 0, "phase": "began", "x": 540, "y": 800}]},
///      {"frame": 3, "touches": [{"id": 0, "phase": "ended"}]},
///      {"frame": 9, "swipe": "up"}]}
/// A recorded session also says what the replay must start from (both
/// optional): "frameTime", the real seconds of each frame (> 0), and
/// "settings", the stored values at the start ({"level": 3, ...}, integers).
/// "frame" counts the frames from the first frame the script plays in (0).
/// Events come in frame order (equal frames allowed). A touch lists exactly
/// what the platform reports for that finger in that frame; x and y are
/// required when it lands and optional afterwards; "at" (0 to 1, default 1)
/// is where in the frame it was seen (TouchReport::within). A finger may be
/// listed again in the same frame as "moved" with a later "at": more
/// samples of its path. A finger that is down and not listed is reported
/// Stationary. A swipe uses the lowest finger id from 0 up that is free for
/// the whole swipe.
class TouchScript {
 public:
  struct Entry {
    int64_t frame = 0;
    TouchReport report;
  };
  /// Reads and checks `path`. Fails with the first fault found ("<file> at
  /// <json path>: <what>", or "<file>: <what>" for an unreadable file, a
  /// file larger than kMaxFileBytes or bad JSON). Swipes are laid out for
  /// frames of `frameSeconds` real seconds (ScriptedSwipe).
  static Result<TouchScript> Load(const std::string& path, double frameSeconds = 1.0 / 60);
  /// The same for text in memory; `fileName` is used in messages.
  static Result<TouchScript> Parse(std::string_view text, const std::string& fileName,
                                   double frameSeconds = 1.0 / 60);

  const Screen& screen() const { return screen_; }
  /// Every report, by frame, swipes expanded.
  const std::vector<Entry>& entries() const { return entries_; }
  /// The last frame with a report; -1 when there is none.
  int64_t lastFrame() const { return entries_.empty() ? -1 : entries_.back().frame; }
  /// The recorded session's frame time and starting settings, when given.
  const std::optional<float>& frameTime() const { return frameTime_; }
  const std::optional<std::map<std::string, int32_t>>& settings() const { return settings_; }

  /// Largest frame number a script may use.
  static constexpr int64_t kMaxFrame = 1'000'000'000;
  /// Largest script file: hours of recorded play, yet its parsed form stays
  /// within a few hundred megabytes.
  static constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;

 private:
  /// Parse and the file's text for Load, throwing ReadError at the first fault.
  static TouchScript Read(std::string_view text, const std::string& fileName, double frameSeconds);
  static std::string ReadFile(const std::string& path);

  Screen screen_;
  std::vector<Entry> entries_;
  std::optional<float> frameTime_;
  std::optional<std::map<std::string, int32_t>> settings_;
};

/// The shape of a scripted swipe ("swipe" events and Input::QueueSwipe), in
/// real time, so that it is the same flick at any frame rate: a finger lands
/// at the screen centre at the poll of frame F, moves kMillimetres in a
/// straight line at an even speed over kSeconds, seen every kSampleSeconds,
/// and lifts where it stopped in the frame after its last move.
struct ScriptedSwipe {
  static constexpr float kMillimetres = 15.0f;         ///< travel, well past any swipe threshold
  static constexpr double kSeconds = 0.05;             ///< from landing to the last move (300 mm/s)
  static constexpr double kSampleSeconds = 1.0 / 120;  ///< how often a moving finger is seen
  static constexpr float kUnknownDpi = 160.0f;  ///< dots per inch assumed when the screen says 0
  static constexpr double kNominalFrameSeconds = 1.0 / 60;  ///< frames assumed when none is known

  /// Frames from landing to lifting, inclusive, for frames of `frameSeconds`
  /// (5 at 60 Hz, 3 at 10 Hz).
  static int Frames(double frameSeconds);
  /// The reports of a swipe of finger `fingerId` landing in `frame`, for
  /// frames of `frameSeconds` real seconds each.
  static std::vector<TouchScript::Entry> Reports(int64_t frame, SwipeDirection direction,
                                                 const Screen& screen, int32_t fingerId,
                                                 double frameSeconds = kNominalFrameSeconds);
};

/// The scene's touches and screen: scene.Module<Input>().
class Input : public Object {
 public:
  /// Order of the module's own Input-phase hook; hooks with a lower order
  /// run before it (a host pumping its window events, say).
  static constexpr int kPollOrder = -1'000'000;

  explicit Input(Scene& scene);
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  Scene& scene() const { return scene_; }

  // --- this frame ---
  std::span<const Touch> touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  /// The index-th touch of this frame; throws std::out_of_range otherwise.
  const Touch& GetTouch(int index) const;

  const Screen& screen() const { return screen_; }
  /// Width and height below 0 become 0; a density that is negative or not
  /// finite becomes 0 (unknown).
  void SetScreen(Screen screen);

  /// Whether a user-interface module answers the pointer test.
  bool hasPointerOverUITest() const { return static_cast<bool>(overUI_); }
  /// Whether finger `fingerId` is over a user-interface element; false
  /// without a test.
  bool IsPointerOverUI(int32_t fingerId) const { return overUI_ ? overUI_(fingerId) : false; }
  /// Installs (or, with an empty function, removes) the pointer test.
  void SetPointerOverUITest(std::function<bool(int32_t fingerId)> test) {
    overUI_ = std::move(test);
  }

  bool cursorLocked() const { return cursorLocked_; }
  void SetCursorLocked(bool locked) { cursorLocked_ = locked; }

  /// Whether the letter key `key` ('A' to 'Z') was pressed in this frame (a
  /// desktop keyboard; hosts without one never report any).
  bool KeyPressed(char key) const;
  /// A host reports a press of letter key `key`; it shows in the next poll's frame.
  void PressKey(char key) { pressedSoon_.push_back(key); }

  // --- what comes ---
  /// Queues `report` for the frame `framesFromNow` frames ahead (0 = the
  /// next poll; negative counts as 0). Several reports for one finger in one
  /// frame merge: each is a sample of its path, the newest position wins and
  /// the phase keeps "began" over "moved" over "stationary"; a release after
  /// a landing or a move, and anything after a release, move on to the
  /// frame after. A report never goes before one already queued for the
  /// same finger.
  void Queue(int framesFromNow, TouchReport report);
  /// Queues a scripted swipe (see ScriptedSwipe) starting `framesFromNow`
  /// frames ahead, on the screen as it is now, for frames as long as the
  /// current one (ScriptedSwipe::kNominalFrameSeconds before the first).
  /// Returns the finger id used.
  int32_t QueueSwipe(int framesFromNow, SwipeDirection direction);
  /// Real seconds of the current frame (ScriptedSwipe::kNominalFrameSeconds
  /// before the first): how long a swipe queued now takes its frames to be.
  double FrameSeconds() const;
  /// Frames a swipe queued now takes from landing to lifting, inclusive.
  int SwipeFrames() const { return ScriptedSwipe::Frames(FrameSeconds()); }
  /// The clock of the `time` stamps a live host puts on its reports
  /// (seconds); at each poll a stamp counts as that long before the poll.
  /// Without a clock, stamps are ignored and `within` counts.
  void SetSourceClock(std::function<double()> now) { sourceClock_ = std::move(now); }
  /// Takes the script's screen and queues its reports; its frame 0 is the
  /// next poll.
  void Play(const TouchScript& script);
  /// Whether finger `fingerId` is down (as of the last poll).
  bool IsDown(int32_t fingerId) const;

  /// Builds this frame's touches from the queue. Runs by itself in the Input
  /// phase; tests that drive the module without ticking a scene call it.
  void Poll();
  /// Polls so far; the next poll is frame `pollCount()` of the queue.
  int64_t pollCount() const { return pollCount_; }

 private:
  struct Finger {
    int32_t id;
    Vec2 position;
    double lastSeen;  // time of its newest sample
  };
  void QueueAt(int64_t frame, TouchReport report);
  std::function<double()> sourceClock_;
  Scene& scene_;
  int hookId_;
  Screen screen_;
  std::function<bool(int32_t)> overUI_;
  bool cursorLocked_ = false;
  std::vector<char> pressedSoon_, pressed_;  // letter keys: for the next poll, of this frame
  std::vector<Touch> touches_;
  std::vector<Finger> down_;                            // landing order
  std::map<int64_t, std::vector<TouchReport>> queued_;  // by poll number
  int64_t pollCount_ = 0;
};

/// Writes down every touch the game is given, as a touch script: played
/// with TouchScript (--touches), the recording gives the game the same
/// touches in the same frames, so a session of any host or source (window,
/// bot, script) can be replayed exactly. Listens on the scene's Input phase
/// just after the poll; frame 0 is the first poll after construction, so make
/// it where a script would be played (before the start-up). The screen is the
/// one of the first recorded frame. A finger that is down and has nothing new
/// to say is left out, as scripts allow.
class TouchRecorder {
 public:
  explicit TouchRecorder(Scene& scene);
  ~TouchRecorder();
  TouchRecorder(const TouchRecorder&) = delete;
  TouchRecorder& operator=(const TouchRecorder&) = delete;

  /// What the session started from, written with the touches so that a
  /// replay can start the same way (see TouchScript).
  void SetFrameTime(float seconds) { frameTime_ = seconds; }
  void SetStartSettings(std::map<std::string, int32_t> values) { settings_ = std::move(values); }

  /// The recording so far in the touch-script format, one event per line.
  std::string ScriptText() const;

 private:
  struct Frame {
    int64_t frame;
    double start, poll;  // real seconds of the previous poll and of this one
    std::vector<Touch> touches;
  };
  Scene& scene_;
  int hookId_ = 0;
  int64_t firstPoll_ = 0;
  std::optional<Screen> screen_;
  std::vector<Frame> frames_;
  std::optional<float> frameTime_;
  std::optional<std::map<std::string, int32_t>> settings_;
};

}  // namespace engine
