// Reads a scripted touch file and refuses anything it cannot play exactly.
// The whole file is checked before a single frame runs, so a bad script stops
// the program before the game starts instead of failing halfway: the JSON
// shape (unknown keys are typos, not extensions), the ranges of numbers, and
// the story each finger tells (it must land before it moves and lift before
// it lands again, and appear at most once per frame). Swipes are expanded
// last, each on the lowest finger id that the explicit touches leave free.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "platform/input/input.h"
#include "platform/input/touch_queue.h"
#include "platform/json/json_text.h"
#include "platform/reflect/reflect.h"

namespace engine {

namespace {

// Upper bound for both width and height in ReadScreen. It is far below the int32_t maximum, so the
// narrowing casts there lose nothing.
constexpr int32_t kMaxScreenPixels = 100'000;  // pixels per side
constexpr float kMaxDpi = 100'000;             // dots per inch

using reflect_detail::Fail;

std::string Kind(const Json& j) {
  return reflect_detail::KindOf(j);
}

// Callers check that the value is an object first, because the iterator's key() exists only for
// objects. A missing key passes here; Required reports those.
void OnlyKeys(const Json& object, const SourcePlace& at,
              std::initializer_list<const char*> allowed) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* key : allowed) known = known || it.key() == key;
    if (!known) {
      std::string list;
      for (const char* key : allowed)
        list += std::string(list.empty() ? "" : ", ") + "\"" + key + "\"";
      Fail(at.Child(it.key()), "unknown key; expected one of " + list);
    }
  }
}

// The check has to come before the lookup, since operator[] on a const object must not be given an
// absent key. The result refers into the parsed document, so it is valid only while that document
// lives. A key set to null counts as present and is refused by whichever reader checks its kind.
const Json& Required(const Json& object, const char* key, const SourcePlace& at) {
  if (!object.contains(key)) Fail(at, std::string("missing \"") + key + "\"");
  return object[key];
}

// Bounds are inclusive. A number written as 3.0 is a float to the JSON library and is refused,
// even though its value is whole.
int64_t Integer(const Json& j, const SourcePlace& at, int64_t min, int64_t max) {
  if (!j.is_number_integer()) Fail(at, "expected an integer, found " + Kind(j));
  // Unsigned values above int64 range are caught before the conversion.
  if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(max)) {
    Fail(at, "must be at most " + std::to_string(max));
  }
  const int64_t v = j.get<int64_t>();
  if (v < min || v > max) {
    Fail(at, "must be between " + std::to_string(min) + " and " + std::to_string(max) + ", found " +
                 std::to_string(v));
  }
  return v;
}

// Yields a finite float or fails. The negated comparison also refuses NaN, and 1e39 is refused
// because the largest float is about 3.4e38. Callers can therefore test ranges without handling
// infinities.
float Number(const Json& j, const SourcePlace& at) {
  if (!j.is_number()) Fail(at, "expected a number, found " + Kind(j));
  const double v = j.get<double>();
  // Checked before the conversion, which is undefined beyond a float.
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) Fail(at, "the number is too large");
  return static_cast<float>(v);
}

Screen ReadScreen(const Json& j, const SourcePlace& at) {
  if (!j.is_object()) Fail(at, "expected {\"width\", \"height\", \"dpi\"}, found " + Kind(j));
  OnlyKeys(j, at, {"width", "height", "dpi"});
  Screen screen;
  screen.width = static_cast<int32_t>(
      Integer(Required(j, "width", at), at.Child("width"), 1, kMaxScreenPixels));
  screen.height = static_cast<int32_t>(
      Integer(Required(j, "height", at), at.Child("height"), 1, kMaxScreenPixels));
  screen.dpi = Number(Required(j, "dpi", at), at.Child("dpi"));
  if (screen.dpi < 0 || screen.dpi > kMaxDpi) {
    Fail(at.Child("dpi"),
         "must be between 0 (unknown) and " + std::to_string(static_cast<int>(kMaxDpi)));
  }
  return screen;
}

// Compares against TouchPhaseName, the same function TouchRecorder writes phases with, so the two
// spellings cannot drift apart. The match is exact, including case.
TouchPhase ReadPhase(const Json& j, const SourcePlace& at) {
  if (j.is_string()) {
    const std::string name = j.get<std::string>();
    for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                         TouchPhase::Ended, TouchPhase::Cancelled}) {
      if (name == TouchPhaseName(p)) return p;
    }
  }
  // Reached for a non-string as well as for an unknown name. No return follows because Fail leaves
  // by throwing.
  Fail(at, "expected \"began\", \"moved\", \"stationary\", \"ended\" or \"cancelled\", found " +
               (j.is_string() ? "\"" + j.get<std::string>() + "\"" : Kind(j)));
}

SwipeDirection ReadSwipe(const Json& j, const SourcePlace& at) {
  if (j.is_string()) {
    const std::string name = j.get<std::string>();
    if (name == "up") return SwipeDirection::Up;
    if (name == "down") return SwipeDirection::Down;
    if (name == "left") return SwipeDirection::Left;
    if (name == "right") return SwipeDirection::Right;
  }
  Fail(at, "expected \"up\", \"down\", \"left\" or \"right\", found " +
               (j.is_string() ? "\"" + j.get<std::string>() + "\"" : Kind(j)));
}

// Checks one touch on its own; whether it fits the finger's earlier touches is left to
// FingerStory. Position may stay empty for every phase except a landing, so {"id": 0, "phase":
// "ended"} is accepted.
TouchReport ReadTouch(const Json& j, const SourcePlace& at) {
  if (!j.is_object())
    Fail(at, "expected a touch {\"id\", \"phase\", \"x\", \"y\"}, found " + Kind(j));
  OnlyKeys(j, at, {"id", "phase", "x", "y", "at"});
  TouchReport report;
  report.fingerId = static_cast<int32_t>(Integer(Required(j, "id", at), at.Child("id"),
                                                 std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
  report.phase = ReadPhase(Required(j, "phase", at), at.Child("phase"));
  const bool hasX = j.contains("x"), hasY = j.contains("y");
  // Half a position is refused rather than completed with a default. After this check, hasX alone
  // stands for both coordinates.
  if (hasX != hasY) Fail(at, hasX ? "\"x\" without \"y\"" : "\"y\" without \"x\"");
  if (hasX) report.position = Vec2(Number(j["x"], at.Child("x")), Number(j["y"], at.Child("y")));
  if (report.phase == TouchPhase::Began && !report.position)
    Fail(at, "a landing touch needs \"x\" and \"y\"");
  if (j.contains("at")) {
    // Without "at", the report keeps the default place that TouchReport gives it. The recorder
    // leaves the key out for a sample taken at the poll.
    report.within = Number(j["at"], at.Child("at"));
    if (!(report.within >= 0 && report.within <= 1))
      Fail(at.Child("at"), "must be between 0 and 1 (the place within the frame)");
  }
  return report;
}

// What the explicit touches say about each finger so far, to check the next one.
class FingerStory {
 public:
  // Must be called in file order with frames that never decrease, which Read enforces, because
  // listed_ remembers the current frame only. It returns normally if the touch fits and throws
  // through Fail if it does not.
  void Tell(int64_t frame, const TouchReport& r, const SourcePlace& at) {
    if (frame != frame_) {
      frame_ = frame;
      listed_.clear();
    }
    // A finger listed again in a frame is more of its path: a move, later
    // in the frame than what was listed before.
    auto listed = listed_.find(r.fingerId);
    if (listed != listed_.end()) {
      // For example, finger 1 in one frame may be "began" at 0.2 and then "moved" at 0.6. A
      // further "moved" at 0.4 is refused as going back, while another at 0.6 passes because equal
      // places are allowed. Nothing may follow an "ended" or "cancelled" in the same frame.
      if (r.phase != TouchPhase::Moved || listed->second.ended) {
        Fail(at, "finger " + std::to_string(r.fingerId) + " is listed twice in frame " +
                     std::to_string(frame) + " (only \"moved\" may follow, as more of its path)");
      }
      if (r.within < listed->second.within) {
        Fail(at.Child("at"), "finger " + std::to_string(r.fingerId) +
                                 " goes back in time within frame " + std::to_string(frame));
      }
      // Later listings are measured against the latest place, not the first. landedAt_ needs no
      // change, since a move neither lands nor lifts the finger.
      listed->second.within = r.within;
      return;
    }
    // The end is remembered here because landedAt_ forgets a lifted finger. Without it, a finger
    // could lift and go on moving within one frame; as it is, it can land again in a later frame
    // at the earliest.
    listed_[r.fingerId] = {r.within,
                           r.phase == TouchPhase::Ended || r.phase == TouchPhase::Cancelled};
    auto down = landedAt_.find(r.fingerId);
    if (r.phase == TouchPhase::Began) {
      if (down != landedAt_.end()) {
        Fail(at, "finger " + std::to_string(r.fingerId) +
                     " lands again, but it is down since frame " + std::to_string(down->second));
      }
      landedAt_[r.fingerId] = frame;
      return;
    }
    if (down == landedAt_.end()) {
      Fail(at, "finger " + std::to_string(r.fingerId) + " is " +
                   std::string(TouchPhaseName(r.phase)) +
                   " but it is not down (a touch starts with \"began\")");
    }
    // Lifting makes the id free to land again. A finger still in landedAt_ when the events run out
    // is not an error.
    if (r.phase == TouchPhase::Ended || r.phase == TouchPhase::Cancelled) landedAt_.erase(down);
  }

 private:
  struct Listed {
    float within;  // the latest place within the frame
    bool ended;
  };
  // Below every frame Read accepts, so the first touch always starts a new frame.
  int64_t frame_ = -1;
  std::map<int32_t, Listed> listed_;
  // Holds exactly the fingers that are down, each with its landing frame, which the message about
  // a second landing quotes.
  std::map<int32_t, int64_t> landedAt_;
};

}  // namespace

// Throws ReadError at the first fault; Parse and Load turn that into a failed result. The
// frameSeconds argument sets the timing of swipes, while a "frameTime" in the file is only stored
// in the script.
TouchScript TouchScript::Read(std::string_view text, const std::string& fileName,
                              double frameSeconds) {
  const SourcePlace root{fileName, ""};
  std::variant<Json, JsonTextError> parsed = ParseJsonText(text, JsonTextOptions{});
  if (const JsonTextError* e = std::get_if<JsonTextError>(&parsed)) {
    Fail(root, "not valid JSON at line " + std::to_string(e->line) + ", column " +
                   std::to_string(e->column) + " (" + e->message + ")");
  }
  const Json& doc = std::get<Json>(parsed);
  if (!doc.is_object())
    Fail(root, "expected an object {\"screen\", \"events\"}, found " + Kind(doc));
  OnlyKeys(doc, root, {"screen", "frameTime", "settings", "events"});

  TouchScript script;
  if (doc.contains("screen")) script.screen_ = ReadScreen(doc["screen"], root.Child("screen"));
  if (doc.contains("frameTime")) {
    const SourcePlace at = root.Child("frameTime");
    const float seconds = Number(doc["frameTime"], at);
    // Tested after the conversion to float, so a tiny positive value such as 1e-50, which becomes
    // zero as a float, is refused too.
    if (!(seconds > 0)) Fail(at, "must be a positive number of seconds");
    script.frameTime_ = seconds;
  }
  if (doc.contains("settings")) {
    const SourcePlace at = root.Child("settings");
    const Json& values = doc["settings"];
    if (!values.is_object()) Fail(at, "expected an object of stored values, found " + Kind(values));
    std::map<std::string, int32_t> settings;
    for (auto it = values.begin(); it != values.end(); ++it) {
      settings[it.key()] = static_cast<int32_t>(Integer(it.value(), at.Child(it.key()),
                                                        std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    script.settings_ = std::move(settings);
  }

  const SourcePlace eventsAt = root.Child("events");
  // The only key a script must have. An empty array is accepted and gives a script without
  // entries.
  const Json& events = Required(doc, "events", root);
  if (!events.is_array()) Fail(eventsAt, "expected an array of events, found " + Kind(events));

  struct Swipe {
    int64_t frame;
    SwipeDirection direction;
  };
  // Swipes wait until all events are read, because a swipe spans several frames and a touch listed
  // further down the file may use a finger during them.
  std::vector<Swipe> swipes;
  input_detail::ReportQueue queue;
  FingerStory story;
  int64_t previousFrame = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const Json& event = events[i];
    const SourcePlace at = eventsAt.Child(i);
    if (!event.is_object())
      Fail(at, "expected an event {\"frame\", \"touches\" or \"swipe\"}, found " + Kind(event));
    OnlyKeys(event, at, {"frame", "touches", "swipe"});
    const int64_t frame = Integer(Required(event, "frame", at), at.Child("frame"), 0, kMaxFrame);
    // Equal frames are allowed, so touches and a swipe, or two swipes, can share a frame by being
    // separate events.
    if (frame < previousFrame) {
      Fail(at.Child("frame"), "events must be in frame order: frame " + std::to_string(frame) +
                                  " comes after frame " + std::to_string(previousFrame));
    }
    previousFrame = frame;
    const bool hasTouches = event.contains("touches"), hasSwipe = event.contains("swipe");
    // Equal flags mean both keys or neither, and either case is refused.
    if (hasTouches == hasSwipe) Fail(at, "an event has either \"touches\" or \"swipe\"");
    if (hasSwipe) {
      swipes.push_back({frame, ReadSwipe(event["swipe"], at.Child("swipe"))});
      continue;
    }
    const Json& touches = event["touches"];
    const SourcePlace touchesAt = at.Child("touches");
    if (!touches.is_array())
      Fail(touchesAt, "expected an array of touches, found " + Kind(touches));
    for (size_t t = 0; t < touches.size(); ++t) {
      TouchReport report = ReadTouch(touches[t], touchesAt.Child(t));
      story.Tell(frame, report, touchesAt.Child(t));
      queue[frame].push_back(report);
    }
  }

  for (const Swipe& swipe : swipes) {
    // Each swipe's reports join the queue before the next swipe picks a finger. With no explicit
    // touches, two swipes in frame 10 get fingers 0 and 1. The callback answers false because no
    // finger is down before the script begins.
    const int32_t finger = input_detail::FreeSwipeFinger(
        queue, swipe.frame, ScriptedSwipe::Frames(frameSeconds), [](int32_t) { return false; });
    for (auto& entry : ScriptedSwipe::Reports(swipe.frame, swipe.direction, script.screen_, finger,
                                              frameSeconds)) {
      queue[entry.frame].push_back(entry.report);
    }
  }
  // The map runs in ascending frame order, and each frame's reports keep the order they were
  // added. That order matters: several listings of one finger in a frame are successive points of
  // its path.
  for (auto& [frame, reports] : queue) {
    for (auto& report : reports) script.entries_.push_back({frame, report});
  }
  return script;
}

// The error_code overloads keep the filesystem checks from throwing their own exception type,
// which Parse and Load do not catch.
std::string TouchScript::ReadFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Fail({path, ""}, std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail({path, ""}, "cannot open the file");
  std::string text;
  char buffer[64 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and puts the stream in a failed state, yet gcount still
    // counts its bytes, so they are appended before the loop tests the stream. Checking the size
    // per chunk keeps an oversized file from being read whole.
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
      Fail({path, ""}, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
  }
  // Reaching the end also stops the loop, so only bad() tells a real read error from a finished
  // file.
  if (in.bad()) Fail({path, ""}, "cannot read the file");
  return text;
}

// The reading above stops at the first fault it meets (a ReadError naming
// the place); here that becomes the failed result.
Result<TouchScript> TouchScript::Parse(std::string_view text, const std::string& fileName,
                                       double frameSeconds) {
  try {
    return Read(text, fileName, frameSeconds);
  } catch (const ReadError& e) {
    // The qualified name builds a failed Result, unlike the plain Fail used above, which throws.
    return engine::Fail(std::string(e.what()));
  }
}

Result<TouchScript> TouchScript::Load(const std::string& path, double frameSeconds) {
  try {
    // ReadFile runs inside the try, so a missing or oversized file also comes back as a failed
    // result.
    return Read(ReadFile(path), path, frameSeconds);
  } catch (const ReadError& e) {
    return engine::Fail(std::string(e.what()));
  }
}

}  // namespace engine
