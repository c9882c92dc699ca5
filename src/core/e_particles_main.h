// The one-shot effects the game plays; a member's template is
// "Prefabs/VFX/" followed by its name. None and End are bounds (End is the
// number of kinds).
#pragma once

#include <cstdint>
#include <string>

enum class EParticlesMain : int32_t {
  None = -1,
  Death_poof_FX = 0,
  Hit_FX = 1,
  End = 2,
};

/// The member's name ("Hit_FX"), or the value's number for a value that is
/// not a member.
inline std::string EParticlesMainName(EParticlesMain kind) {
  switch (kind) {
    case EParticlesMain::None:
      return "None";
    case EParticlesMain::Death_poof_FX:
      return "Death_poof_FX";
    case EParticlesMain::Hit_FX:
      return "Hit_FX";
    case EParticlesMain::End:
      return "End";
  }
  return std::to_string(static_cast<int32_t>(kind));
}
