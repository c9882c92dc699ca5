/*
 * Checks ParseBatch on JSON text: an empty return means the batch was read into the vector, any
 * other return is the reason for refusal. One good event, kGood, is the base; With swaps a single
 * value in it and Batch wraps the result in the envelope, so a refused body differs from a good
 * one in one known place.
 */
#include "collect/event_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace collect {
namespace {

const std::string kGood =
    R"({"install":"0123456789abcdef","session":"fedcba9876543210","seq":7,"kind":"failed",)"
    R"("level":12,"template":"Level_2F","time":31.5})";

// Takes text, not one parsed event: several events joined by commas make a longer batch.
std::string Batch(const std::string& event) {
  return R"({"events":[)" + event + "]}";
}

// Works on the raw text so that it can also write values a JSON library would not produce for the
// field. The value goes in as it stands, so a string must bring its own quotes. The field must be
// present in kGood.
std::string With(const std::string& field, const std::string& value) {
  std::string event = kGood;
  const size_t at = event.find("\"" + field + "\":");
  // Skips the name, its two quotes and the colon: for "seq" that is 6 characters, which lands on
  // the 7. A quoted value ends after its closing quote, a bare one before the next comma or brace.
  const size_t start = at + field.size() + 3;
  size_t end = start;
  if (event[start] == '"')
    end = event.find('"', start + 1) + 1;
  else
    end = event.find_first_of(",}", start);
  return event.substr(0, start) + value + event.substr(end);
}

TEST(EventBatch, ReadsEveryFieldOfAGoodBatch) {
  std::vector<LevelEvent> events;
  ASSERT_EQ(ParseBatch(Batch(kGood + "," + With("seq", "8")), events), "");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].install, "0123456789abcdef");
  EXPECT_EQ(events[0].session, "fedcba9876543210");
  EXPECT_EQ(events[0].sequence, 7);
  EXPECT_EQ(events[0].kind, EventKind::Failed);
  EXPECT_EQ(events[0].level, 12);
  EXPECT_EQ(events[0].levelTemplate, "Level_2F");
  EXPECT_DOUBLE_EQ(events[0].gameTime, 31.5);
  EXPECT_EQ(events[1].sequence, 8);
  ASSERT_EQ(ParseBatch(Batch(With("template", "\"\"")), events), "");  // no level loaded
}

TEST(EventBatch, RefusesEachBadFieldByName) {
  struct Case {
    std::string body;
    std::string says;
  };
  // Each case needs only a part of the message, enough to show which check refused it. Events are
  // numbered from 1 in messages. 18446744073709551615 is the largest unsigned 64-bit number and
  // does not fit a signed sequence. Cutting the last character of kGood removes its closing brace,
  // so that one more field can be added.
  const std::vector<Case> cases = {
      {"", "not usable JSON"},
      {"[1]", "JSON object"},
      {R"({"events":[],"x":1})", "unknown field 'x'"},
      {"{\"events\":[],\"a\\nb\":1}", "unknown field 'a?b'"},  // no line break reaches the log
      {R"({"events":{}})", "'events' must be an array"},
      {R"({"events":[]})", "empty"},
      {R"({"events":[1]})", "event 1: not an object"},
      {Batch(kGood.substr(0, kGood.size() - 1) + R"(,"user":"me"})"), "unknown field 'user'"},
      {Batch(R"({"install":"0123456789abcdef"})"), "missing field"},
      {Batch(With("install", "\"0123456789ABCDEF\"")), "'install'"},
      {Batch(With("install", "\"012\"")), "'install'"},
      {Batch(With("session", "7")), "'session'"},
      {Batch(With("seq", "0")), "'seq'"},
      {Batch(With("seq", "-3")), "'seq'"},
      {Batch(With("seq", "1.5")), "'seq'"},
      {Batch(With("seq", "18446744073709551615")), "'seq'"},
      {Batch(With("kind", "\"won\"")), "'kind'"},
      {Batch(With("level", "0")), "'level'"},
      {Batch(With("level", "1000001")), "'level'"},
      {Batch(With("template", "\"Level 1'; DROP TABLE level_events;--\"")), "'template'"},
      {Batch(With("template", "\"" + std::string(65, 'a') + "\"")), "'template'"},
      {Batch(With("time", "-1")), "'time'"},
      {Batch(With("time", "\"soon\"")), "'time'"},
      {Batch(kGood + "," + With("install", "\"1111111111111111\"")),
       "event 2: a batch holds the events of one install"},
      {R"({"events":[)" + std::string(20, '[') + std::string(20, ']') + "]}", "nested deeper"},
      {Batch(kGood.substr(0, kGood.size() - 1) + R"(,"seq":9})"), "duplicate key"},
  };
  for (const Case& c : cases) {
    std::vector<LevelEvent> events;
    const std::string problem = ParseBatch(c.body, events);
    EXPECT_NE(problem.find(c.says), std::string::npos) << c.body << "\n -> " << problem;
    // A refusal leaves no events behind, even when an earlier event of the batch was good, as in
    // the case with two installs.
    EXPECT_TRUE(events.empty()) << c.body;
  }
  std::string many = R"({"events":[)";
  // The loop includes kMaxEvents itself, so the batch is one event over the limit, with sequences
  // from 1 upwards.
  for (size_t i = 0; i <= kMaxEvents; ++i)
    many += (i ? "," : "") + With("seq", std::to_string(i + 1));
  std::vector<LevelEvent> events;
  EXPECT_NE(ParseBatch(many + "]}", events).find("more than 1000 events"), std::string::npos);
}

}  // namespace
}  // namespace collect
