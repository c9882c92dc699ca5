/*
 * Checks how TouchScript turns JSON text into touch reports, and what it answers when the text or
 * the file cannot be used. A script goes from text through Parse to a list of entries, which
 * Entries flattens into one string so that a single comparison covers count, order, finger and
 * phase. Failures take the other path: ErrorOf and the Load test compare messages, because the
 * place and the fault they name are part of what is promised. Load is tried on paths in a scratch
 * directory that the test fills itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/reflect/reflect.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

// Writes "frame:finger:phase" per entry, separated by spaces. Positions and places within the
// frame are left out, so a test that cares about them reads the entry itself.
std::string Entries(const TouchScript& script) {
  std::string out;
  for (const auto& e : script.entries()) {
    char buf[96];
    // The cast makes the argument match %lld whatever integer type the frame has.
    std::snprintf(buf, sizeof buf, "%s%lld:%d:%s", out.empty() ? "" : " ",
                  static_cast<long long>(e.frame), e.report.fingerId,
                  std::string(TouchPhaseName(e.report.phase)).c_str());
    out += buf;
  }
  return out;
}

// Parses under the fixed name "touches.json", which is why the expected messages written out in
// full begin with it. Text that parses gives "no error", so a case that should fail but does not
// is reported with that answer.
std::string ErrorOf(const std::string& text) {
  auto parsed = TouchScript::Parse(text, "touches.json");
  return parsed ? "no error" : parsed.error();
}

TEST(TouchScriptTest, ReadsTouchesAndExpandsSwipesOnAFreeFinger) {
  auto script = TouchScript::Parse(R"({
    "screen": {"width": 720, "height": 1280, "dpi": 254},
    "events": [
      {"frame": 0, "touches": [{"id": 0, "phase": "began", "x": 10, "y": 20}]},
      {"frame": 2, "swipe": "up"},
      {"frame": 2, "touches": [{"id": 0, "phase": "moved", "x": 15, "y": 20}]},
      {"frame": 3, "touches": [{"id": 0, "phase": "ended"}]},
      {"frame": 8, "swipe": "down"}]})",
                                   "inline.json")
                    .value();
  EXPECT_EQ(script.screen(), (Screen{720, 1280, 254}));
  // Finger 0 is down during the first swipe, so it takes finger 1; the
  // second finds finger 0 free again. A swipe's finger is seen twice in
  // each 60 Hz frame while it moves.
  EXPECT_EQ(Entries(script),
            "0:0:began 2:0:moved 2:1:began 3:0:ended 3:1:moved 3:1:moved 4:1:moved 4:1:moved "
            "5:1:moved 5:1:moved 6:1:ended 8:0:began 9:0:moved 9:0:moved 10:0:moved 10:0:moved "
            "11:0:moved 11:0:moved 12:0:ended");
  // The second swipe lands in frame 8 and spans five frames, landing and lifting included, so it
  // lifts in 8 + 5 - 1 = 12.
  EXPECT_EQ(script.lastFrame(), 12);
  // Index 2 is the first swipe's landing, after finger 0's landing and move. Half of 720 by 1280
  // is 360 by 640.
  EXPECT_EQ(*script.entries()[2].report.position, Vec2(360, 640));  // the screen centre
  EXPECT_FALSE(script.entries()[3].report.position.has_value());    // "ended" without x, y
}

TEST(TouchScriptTest, ScreenIsOptional) {
  auto script = TouchScript::Parse(R"({"events": []})", "inline.json").value();
  EXPECT_EQ(script.screen(), Screen{});
  // -1 tells an empty script from one whose last entry lies in frame 0.
  EXPECT_EQ(script.lastFrame(), -1);
}

TEST(TouchScriptTest, MalformedFilesNameThePlaceAndTheFault) {
  // Wraps the given touches in one event of frame 0. The text may hold two touches separated by a
  // comma, which is how two reports for one finger in the same frame are built.
  auto began = [](const char* rest) {
    return std::string(R"({"events":[{"frame":0,"touches":[)") + rest + "]}]}";
  };
  const struct {
    std::string text;
    // Part of the message is enough: several cases stop before a limit's value or leave out the
    // file name. The numbers sit just past what a type holds: 2147483648 is one above the largest
    // int32_t, 1e39 fits a double but not a float, and 1e400 fits neither.
    std::string error;
  } cases[] = {
      {"{\"events\": [\n  {\"frame\": 1,}\n]}",
       "touches.json: not valid JSON at line 2, column 15"},
      {R"({"events": [{"frame": 1e400, "swipe": "up"}]})",
       "touches.json: not valid JSON at line 1, column 23 (number too large for a double)"},
      {"[]", "touches.json: expected an object"},
      {R"({"event": []})", "touches.json at /event: unknown key"},
      {R"({"screen": {"width": 10, "height": 10, "dpi": 1}})", "touches.json: missing \"events\""},
      {R"({"events": {}})", "touches.json at /events: expected an array of events"},
      {R"({"events": [3]})", "touches.json at /events/0: expected an event"},
      {R"({"events": [{"swipe": "up"}]})", "touches.json at /events/0: missing \"frame\""},
      {R"({"events": [{"frame": -1, "swipe": "up"}]})",
       "at /events/0/frame: must be between 0 and"},
      {R"({"events": [{"frame": 1.5, "swipe": "up"}]})", "at /events/0/frame: expected an integer"},
      {R"({"events": [{"frame": 18446744073709551615, "swipe": "up"}]})",
       "at /events/0/frame: must be at most"},
      {R"({"events": [{"frame": 5, "swipe": "up"}, {"frame": 4, "swipe": "up"}]})",
       "at /events/1/frame: events must be in frame order: frame 4 comes after frame 5"},
      {R"({"events": [{"frame": 0}]})",
       "at /events/0: an event has either \"touches\" or \"swipe\""},
      {R"({"events": [{"frame": 0, "swipe": "up", "touches": []}]})",
       "either \"touches\" or \"swipe\""},
      {R"({"events": [{"frame": 0, "swipe": "sideways"}]})",
       "at /events/0/swipe: expected \"up\", \"down\", \"left\" or \"right\", found \"sideways\""},
      {R"({"events": [{"frame": 0, "touches": {}}]})",
       "at /events/0/touches: expected an array of touches"},
      {began(R"({"phase":"began","x":1,"y":1})"), "at /events/0/touches/0: missing \"id\""},
      {began(R"({"id":2147483648,"phase":"began","x":1,"y":1})"),
       "at /events/0/touches/0/id: must be"},
      {began(R"({"id":0,"phase":"tap","x":1,"y":1})"),
       "at /events/0/touches/0/phase: expected \"began\""},
      {began(R"({"id":0,"phase":"began","x":1})"), "at /events/0/touches/0: \"x\" without \"y\""},
      {began(R"({"id":0,"phase":"began"})"),
       "at /events/0/touches/0: a landing touch needs \"x\" and \"y\""},
      {began(R"({"id":0,"phase":"began","x":"1","y":1})"),
       "at /events/0/touches/0/x: expected a number"},
      {began(R"({"id":0,"phase":"began","x":1e39,"y":1})"),
       "at /events/0/touches/0/x: the number is too large"},
      {began(R"({"id":0,"phase":"began","x":1,"y":1,"z":0})"),
       "at /events/0/touches/0/z: unknown key"},
      {began(R"({"id":0,"phase":"moved","x":1,"y":1})"), "finger 0 is moved but it is not down"},
      {began(R"({"id":0,"phase":"began","x":1,"y":1},{"id":0,"phase":"ended"})"),
       "at /events/0/touches/1: finger 0 is listed twice in frame 0"},
      {began(R"({"id":0,"phase":"began","x":1,"y":1,"at":1.5})"),
       "at /events/0/touches/0/at: must be between 0 and 1"},
      {began(R"({"id":0,"phase":"began","x":1,"y":1,"at":0.5},)"
             R"({"id":0,"phase":"moved","x":2,"y":1,"at":0.25})"),
       "at /events/0/touches/1/at: finger 0 goes back in time within frame 0"},
      {R"({"events":[{"frame":0,"touches":[{"id":7,"phase":"began","x":1,"y":1}]},
                     {"frame":4,"touches":[{"id":7,"phase":"began","x":1,"y":1}]}]})",
       "at /events/1/touches/0: finger 7 lands again, but it is down since frame 0"},
      {R"({"events":[{"frame":0,"touches":[{"id":7,"phase":"began","x":1,"y":1}]},
                     {"frame":1,"touches":[{"id":7,"phase":"cancelled"}]},
                     {"frame":2,"touches":[{"id":7,"phase":"stationary"}]}]})",
       "at /events/2/touches/0: finger 7 is stationary but it is not down"},
      {R"({"screen": {"width": 0, "height": 10, "dpi": 1}, "events": []})",
       "at /screen/width: must be between 1 and 100000"},
      {R"({"screen": {"width": 10, "dpi": 1}, "events": []})", "at /screen: missing \"height\""},
      {R"({"screen": {"width": 10, "height": 10, "dpi": -2}, "events": []})",
       "at /screen/dpi: must be between 0"},
      {R"({"screen": {"width": 10, "height": 10, "dpi": 1, "scale": 2}, "events": []})",
       "at /screen/scale: unknown key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The message is streamed too, since a failed search by itself would not show what the parser
    // said.
    EXPECT_NE(ErrorOf(c.text).find(c.error), std::string::npos) << ErrorOf(c.text);
  }
}

TEST(TouchScriptTest, LoadNamesTheFileItCannotRead) {
  const test_support::ScratchDir dir{"touch-script"};
  const std::string good = dir.Write("good.json", R"({"events":[{"frame":3,"swipe":"right"}]})");
  EXPECT_EQ(TouchScript::Load(good).value().entries().front().frame, 3);

  const std::string missing = (dir / "missing.json").string();
  // Valid JSON, but past the cap: refused before it is parsed.
  const std::string huge = dir.Write(
      "huge.json", R"({"events":[)" + std::string(TouchScript::kMaxFileBytes, ' ') + "]}");
  // The file is kMaxFileBytes spaces plus 13 characters of JSON around them, so it passes the cap
  // by 13 bytes.
  const std::string cap = "larger than " + std::to_string(TouchScript::kMaxFileBytes) + " bytes";
  for (const auto& [path, what] : {std::pair{missing, std::string("no such file")},
                                   {dir.path().string(), std::string("not a regular file")},
                                   {huge, cap}}) {
    auto loaded = TouchScript::Load(path);
    // Stops the test here on a load that succeeds, because the error read next exists only for a
    // failed one.
    ASSERT_FALSE(loaded) << path << " loaded";
    EXPECT_EQ(loaded.error(), path + ": " + what);
  }
}

}  // namespace
}  // namespace engine
