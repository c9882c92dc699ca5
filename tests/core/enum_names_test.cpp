/*
 * Checks that the reflected enum tables agree with the key and level lists in the headers. Each
 * list macro is expanded into name and value pairs, which are compared with what the registry
 * holds after registration, first as a whole and then value by value.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/core_types.h"
#include "core/e_global.h"
#include "core/e_levels.h"
#include "level/level_types.h"
#include "platform/reflect/reflect.h"

namespace {

using Members = std::vector<std::pair<std::string, int32_t>>;

// What the templates and traces call each key and level is the member's own
// name, for every member and in both directions.
void ExpectRegisteredAsWritten(const engine::EnumInfo* info, const Members& written) {
  // A null table ends only this helper, so the calling test still goes on to its later checks.
  ASSERT_NE(info, nullptr);
  // Vector equality also fixes the order and the count, so a missing, extra or moved member fails.
  EXPECT_EQ(info->members, written);
  for (const auto& [name, value] : written) {
    // One value yields one name, so two members sharing a value would fail here.
    const std::string* registered = info->NameOf(value);
    ASSERT_NE(registered, nullptr) << name;
    EXPECT_EQ(*registered, name);
  }
}

TEST(EnumNames, EveryKeyAndLevelIsRegisteredUnderItsOwnName) {
  engine::TypeRegistry types;
  RegisterCoreTypes(types);
  RegisterLevelTypes(types);

// The number comes from the enumerator itself, not from the list's value argument.
#define LASHLINE_TEST_MEMBER(name, value) {#name, static_cast<int32_t>(EGlobal::name)},
  const Members keys = {LASHLINE_EGLOBAL_KEYS(LASHLINE_TEST_MEMBER)};
#undef LASHLINE_TEST_MEMBER
  ExpectRegisteredAsWritten(types.FindEnum("EGlobal"), keys);
  // The keys run 0, 1, 2, ... up to End.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].second, int32_t(i)) << keys[i].first;
  // With values gapless from 0, End in last place equals the number of keys before it.
  EXPECT_EQ(keys.back().first, "End");

#define LASHLINE_TEST_MEMBER(name, value) {#name, static_cast<int32_t>(ELevels::name)},
  const Members levels = {LASHLINE_ELEVELS_MEMBERS(LASHLINE_TEST_MEMBER)};
#undef LASHLINE_TEST_MEMBER
  ExpectRegisteredAsWritten(types.FindEnum("ELevels"), levels);
  for (const auto& [name, value] : levels)
    EXPECT_EQ(ELevelsName(static_cast<ELevels>(value)), name);
  EXPECT_EQ(ELevelsName(static_cast<ELevels>(7)), "7") << "a value that is no member";
}

}  // namespace
