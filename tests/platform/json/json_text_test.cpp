// Reading outside JSON: every problem is the parser's own reading, with its place.
#include "platform/json/json_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::json;
using ::testing::HasSubstr;

// Each text must be refused, and the error's Describe() must begin with the expected place and
// reason. Lines and columns count from 1, and a line break starts the column again. For a repeated
// key the place is the opening quote of the second one: in the escaped-spelling case that quote is
// the 14th character.
TEST(JsonText, EachProblemIsReportedWhereTheParserMeetsIt) {
  struct Case {
    const char* what;
    // Held as std::string because some cases contain a NUL byte. Those pass an explicit length
    // (17, 22 or 9), since building from a plain literal would stop at the NUL and drop the part
    // under test.
    std::string text;
    JsonTextOptions options;
    const char* error;  // "line L, column C: ..." (a prefix of Describe())
  };
  // For the depth limit, objects and arrays count alike: with maxDepth 3, the brace is level 1,
  // the brackets at columns 7 and 8 are levels 2 and 3, and the one at column 9 is refused.
  const Case cases[] = {
      {"a duplicate key",
       "{\"level\": 1,\n \"level\": 2}",
       {},
       "line 2, column 2: duplicate key \"level\""},
      // The parser decodes the escape: the same key as "level".
      {"a duplicate key spelled with an escape",
       R"({"level": 1, "l\u0065vel": 2})",
       {},
       R"(line 1, column 14: duplicate key "level")"},
      {"a duplicate key ending in an escaped backslash",
       R"({"a\\": 1, "a\\": 2})",
       {},
       R"(line 1, column 12: duplicate key "a\\")"},
      {"a duplicate key holding an escaped quote",
       R"({"a\"b": 1, "a\"b": 2})",
       {},
       R"(line 1, column 13: duplicate key "a\"b")"},
      {"a duplicate key after a comment",
       "{\"k\": 1, /* \"k\" */ // \"\n \"k\": 2}",
       {.comments = true},
       "line 2, column 2: duplicate key \"k\""},
      {"nesting past the limit",
       "{\"a\": [[[1]]]}",
       {.maxDepth = 3},
       "line 1, column 9: nested deeper than 3 levels"},
      {"a number no double holds",
       "{\"a\": [0,\n 1e400]}",
       {},
       "line 2, column 2: number too large for a double"},
      {"a long integer no double holds",
       "[1" + std::string(400, '0') + "]",
       {},
       "line 1, column 2: number too large for a double"},
      // The parser would stop at the NUL and never see the brackets after it.
      {"a NUL byte after the value",
       std::string("{\"level\":3}\n\0{{{{", 17),
       {},
       "line 2, column 1: a NUL byte"},
      {"a NUL byte ending a comment",
       std::string("{\"k\": 1, // c\0 \"k\": 2}", 22),
       {.comments = true},
       "line 1, column 14: a NUL byte"},
      {"a NUL byte inside a string",
       std::string("{\"k\0\": 1}", 9),
       {},
       "line 1, column 4: a NUL byte"},
      {"a syntax error", "{\"a\": }", {}, "line 1, column 7: syntax error while parsing value"},
      {"text after the value", "{} x", {}, "line 1, column 4: syntax error"},
      {"a comment when none are allowed", "{} // c", {}, "line 1, column 4: syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = ParseJsonText(c.text, c.options);
    // ParseJsonText returns either a value or an error. The alternative is checked first because
    // std::get on the wrong one throws, which would end the test before the remaining cases ran.
    if (!std::holds_alternative<JsonTextError>(result)) {
      ADD_FAILURE() << "accepted as " << std::get<Json>(result).dump();
      continue;
    }
    // Only the start is compared, so an entry can leave out the end of a longer message, as the
    // syntax errors do.
    EXPECT_THAT(std::get<JsonTextError>(result).Describe(), ::testing::StartsWith(c.error));
  }
}

// Accepted text must give the same value as calling the parser directly, and the options must
// loosen only what they name.
TEST(JsonText, GoodTextGivesTheParsersValue) {
  const std::string text =
      R"({"a": [1, -2, 3.5, "x\u00e9", true, null, {"b": {}}], "c": 18446744073709551615})";
  auto result = ParseJsonText(text, {});
  ASSERT_TRUE(std::holds_alternative<Json>(result)) << std::get<JsonTextError>(result).Describe();
  EXPECT_EQ(std::get<Json>(result), Json::parse(text));
  // The number is 2^64 - 1, the largest unsigned 64-bit integer. Equality alone would not prove it
  // was kept exactly, because the library compares an integer with a double by converting, so the
  // stored type is checked too.
  EXPECT_TRUE(std::get<Json>(result)["c"].is_number_unsigned());

  // Allowed repeats: the last one wins, as the parser has it.
  auto repeated = ParseJsonText(R"({"k": 1, "\u006b": 2})", {.duplicateKeys = true});
  ASSERT_TRUE(std::holds_alternative<Json>(repeated));
  EXPECT_EQ(std::get<Json>(repeated), Json({{"k", 2}}));

  // One comment stands before the value and one between array elements, covering both the line and
  // the block form.
  auto commented = ParseJsonText("// note\n{\"k\": [1, /* two */ 2]}", {.comments = true});
  ASSERT_TRUE(std::holds_alternative<Json>(commented));
  EXPECT_EQ(std::get<Json>(commented), Json({{"k", {1, 2}}}));

  // Deep nesting stops at the limit without building anything deeper.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  // The text is one bracket per column, so column 129 holds the first bracket beyond 128 levels.
  auto refused = ParseJsonText(deep, {.maxDepth = 128});
  ASSERT_TRUE(std::holds_alternative<JsonTextError>(refused));
  EXPECT_THAT(std::get<JsonTextError>(refused).Describe(),
              HasSubstr("column 129: nested deeper than 128 levels"));
}

// Numbers go through a short path of ours where that is exact; every one
// must still be the double strtod reads, bit for bit (the game's recorded
// runs depend on it).
TEST(JsonText, NumbersAreTheDoublesStrtodReads) {
  // Chosen for rounding and range. 9007199254740993.0 is 2^53 + 1, halfway between two doubles,
  // and rounds to the even neighbour ...992, while ...995.0 rounds up to ...996. 1e22 is the
  // largest power of ten a double holds exactly, and 1e23 is the first that it does not. The e-324
  // and e308 entries sit at the ends of the range.
  std::vector<std::string> tokens = {"0.1",
                                     "-0.0",
                                     "0.0",
                                     "3.5",
                                     "-12.5e2",
                                     "1E+2",
                                     "1e-22",
                                     "1e22",
                                     "1e23",
                                     "-1.5e-7",
                                     "0.30000000000000004",
                                     "9007199254740992.0",
                                     "9007199254740993.0",
                                     "9007199254740995.0",
                                     "123456789012345678901.5",
                                     "0.000000000000000000000000001",
                                     "4.9e-324",
                                     "2.2250738585072014e-308",
                                     "1.7976931348623157e308",
                                     "1.00000000000000011102230246251565e0",
                                     "100000000000000000000000e-23",
                                     "0.0000000000000000000000001e25",
                                     "7e-0",
                                     "12345.678e-3"};
  // Decimals of the kinds the game's files hold, and longer ones around them.
  std::mt19937_64 random(23);
  // The constant seed gives the same tokens on every run, so a failure can be repeated.
  for (int i = 0; i < 20000; ++i) {
    // Up to 17 digits, so the values fall on both sides of 2^53, beyond which not every integer is
    // a double.
    std::string digits = std::to_string(random() % 100000000000000000ull);
    // Keeps at least one leading digit. to_string never returns an empty string, so the remainder
    // is never taken by zero.
    digits.resize(1 + random() % digits.size());
    // The point may fall anywhere from before the first digit to after the last. For "125", 0
    // gives "0.125", 1 gives "1.25" and 3 gives "125" with no point.
    const size_t point = random() % (digits.size() + 1);
    std::string token = (random() % 2 ? "-" : "") + digits.substr(0, point);
    // JSON requires a digit before the decimal point.
    if (point == 0) token += "0";
    if (point < digits.size()) token += "." + digits.substr(point);
    // About a third of the tokens get an exponent from -30 to 30.
    if (random() % 3 == 0) token += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    tokens.push_back(token);
  }
  for (const std::string& token : tokens) {
    auto result = ParseJsonText("[" + token + "]", {});
    ASSERT_TRUE(std::holds_alternative<Json>(result)) << token;
    const Json& value = std::get<Json>(result)[0];
    if (value.is_number_integer()) continue;  // "12" stays an integer
    ASSERT_TRUE(value.is_number_float()) << token;
    // Comparing bits also catches a lost sign: 0.0 == -0.0 is true, but their bits differ.
    EXPECT_EQ(std::bit_cast<uint64_t>(value.get<double>()),
              std::bit_cast<uint64_t>(std::strtod(token.c_str(), nullptr)))
        << token;
  }
}

}  // namespace
}  // namespace engine
