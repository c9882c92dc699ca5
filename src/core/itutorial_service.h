// Which tutorials the player has passed, kept in the settings under the
// tutorial's name ("Level_1_Tutorial" = 1). Only the presence of a key
// counts; its value is never read.
#pragma once

#include "core/e_tutorials.h"

class ITutorialService {
 public:
  virtual ~ITutorialService() = default;
  /// Stores 1 under the tutorial's name (nothing for None and End).
  virtual void SetTutorialPass(ETutorials key) = 0;
  /// Whether a setting with the tutorial's name exists, whatever its value.
  virtual bool CheckTutorialPass(ETutorials key) = 0;
  /// Deletes the setting of every tutorial from Level_1_Tutorial up to End.
  virtual void ClearAllTutorials() = 0;
};
