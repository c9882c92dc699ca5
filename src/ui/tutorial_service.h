// The tutorial flags in the settings (see ITutorialService).
//
// The context binds one shared instance for ITutorialService. Scene
// components that are not views (the tutorial component) reach the service
// through Instance(scene) instead: the first TutorialService ever built
// while none is set makes itself the instance, and the instance is cleared
// when that service is destroyed, so the handle never outlives its service.
// In the game the context's service is created at the start event, long
// before a level asks; a level built without a context (tools, tests) gets
// one owned by its scene.
#pragma once

#include <string_view>

#include "core/base_service.h"
#include "core/itutorial_service.h"
#include "platform/scene/scene.h"

class TutorialService : public BaseService, public ITutorialService {
 public:
  TutorialService();
  ~TutorialService() override;
  TutorialService(const TutorialService&) = delete;
  TutorialService& operator=(const TutorialService&) = delete;

  /// The shared instance; when none exists, one is created now, owned by
  /// `scene` and working on its settings.
  static TutorialService& Instance(engine::Scene& scene);

  void SetTutorialPass(ETutorials key) override;
  bool CheckTutorialPass(ETutorials key) override;
  void ClearAllTutorials() override;

  /// The settings key of a real tutorial ("Level_1_Tutorial"); empty for
  /// None, End and values outside the enumeration.
  static std::string_view KeyName(ETutorials key);

 private:
  static TutorialService* instance;
};
