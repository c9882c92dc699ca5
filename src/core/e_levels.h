// The level templates; a member's name is its template's name under
// "Prefabs/Levels/". Level_1F to Level_5F are played in a cycle.
#pragma once

#include <cstdint>
#include <string>

enum class ELevels : int32_t {
  Level_1 = -2,  // only through the debug switch
  None = -1,     // no level
  Level_1F = 0,
  Level_2F = 1,
  Level_3F = 2,
  Level_4F = 3,
  Level_5F = 4,
  End = 5,  // end marker: the number of templates in the cycle
};

/// The member's name ("Level_3F"), or the value's number for a value that
/// is not a member.
inline std::string ELevelsName(ELevels level) {
  switch (level) {
    case ELevels::Level_1:
      return "Level_1";
    case ELevels::None:
      return "None";
    case ELevels::Level_1F:
      return "Level_1F";
    case ELevels::Level_2F:
      return "Level_2F";
    case ELevels::Level_3F:
      return "Level_3F";
    case ELevels::Level_4F:
      return "Level_4F";
    case ELevels::Level_5F:
      return "Level_5F";
    case ELevels::End:
      return "End";
  }
  return std::to_string(static_cast<int32_t>(level));
}
