// The level templates; a member's name is its template's name under
// "Prefabs/Levels/". Level_1F to Level_5F are played in a cycle.
#pragma once

#include <cstdint>
#include <string>

// Each member once: the enumeration, ELevelsName and the registry's names
// (level_types.cpp) are made from this list.
// clang-format off
#define LASHLINE_ELEVELS_MEMBERS(MEMBER)                                   \
  MEMBER(Level_1, -2)  /* only through the debug switch */                 \
  MEMBER(None, -1)     /* no level */                                      \
  MEMBER(Level_1F, 0)                                                      \
  MEMBER(Level_2F, 1)                                                      \
  MEMBER(Level_3F, 2)                                                      \
  MEMBER(Level_4F, 3)                                                      \
  MEMBER(Level_5F, 4)                                                      \
  MEMBER(End, 5)       /* end marker: the number of templates in the cycle */
// clang-format on

enum class ELevels : int32_t {
#define LASHLINE_ELEVELS_MEMBER(name, value) name = (value),
  LASHLINE_ELEVELS_MEMBERS(LASHLINE_ELEVELS_MEMBER)
#undef LASHLINE_ELEVELS_MEMBER
};

/// The member's name ("Level_3F"), or the value's number for a value that
/// is not a member.
inline std::string ELevelsName(ELevels level) {
  switch (level) {
#define LASHLINE_ELEVELS_CASE(name, value) \
  case ELevels::name:                      \
    return #name;
    LASHLINE_ELEVELS_MEMBERS(LASHLINE_ELEVELS_CASE)
#undef LASHLINE_ELEVELS_CASE
  }
  return std::to_string(static_cast<int32_t>(level));
}
