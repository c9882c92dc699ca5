// Which tutorials the player has passed, kept in the settings.
//
// Not bound yet: the injected members of this type stay empty until the
// tutorial service exists. ETutorials is declared here opaquely; its members
// come with the tutorials (enum class ETutorials : int32_t).
#pragma once

#include <cstdint>

enum class ETutorials : int32_t;

class ITutorialService {
 public:
  virtual ~ITutorialService() = default;
  /// Stores 1 under the tutorial's name (nothing for None and End).
  virtual void SetTutorialPass(ETutorials key) = 0;
  /// Whether a setting with the tutorial's name exists.
  virtual bool CheckTutorialPass(ETutorials key) = 0;
  /// Deletes the setting of every tutorial.
  virtual void ClearAllTutorials() = 0;
};
