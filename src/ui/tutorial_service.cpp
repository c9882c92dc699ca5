// The flags are plain settings keys named after the tutorial. The service
// keeps nothing of its own: every question goes to the scene's settings, so
// a value written by another run (or by hand) counts at once, whatever it is.
#include "ui/tutorial_service.h"

#include <string>

#include "platform/settings/settings.h"

TutorialService* TutorialService::instance = nullptr;

namespace {

// The value stored for a passed tutorial; only the key's presence is read.
constexpr int32_t kPassedValue = 1;

// Holds the service of a scene that has no context (see the header).
struct SceneTutorialService {
  explicit SceneTutorialService(engine::Scene& scene) { service.scene = &scene; }
  TutorialService service;
};

}  // namespace

TutorialService::TutorialService() {
  if (!instance) instance = this;
}

TutorialService::~TutorialService() {
  if (instance == this) instance = nullptr;
}

TutorialService& TutorialService::Instance(engine::Scene& scene) {
  if (instance) return *instance;
  return scene.Module<SceneTutorialService>().service;
}

std::string_view TutorialService::KeyName(ETutorials key) {
  switch (key) {
    case ETutorials::Level_1_Tutorial:
      return "Level_1_Tutorial";
    case ETutorials::Level_2_Tutorial:
      return "Level_2_Tutorial";
    default:
      return {};
  }
}

void TutorialService::SetTutorialPass(ETutorials key) {
  const std::string_view name = KeyName(key);
  if (name.empty() || !scene) return;
  // A pass stays a pass whatever another game on the same settings stored.
  scene->Module<engine::Settings>().SetInt(name, kPassedValue, engine::SettingsMerge::Highest);
}

bool TutorialService::CheckTutorialPass(ETutorials key) {
  const std::string_view name = KeyName(key);
  if (name.empty() || !scene) return false;
  return scene->Module<engine::Settings>().HasKey(name);
}

void TutorialService::ClearAllTutorials() {
  if (!scene) return;
  engine::Settings& settings = scene->Module<engine::Settings>();
  for (int32_t key = static_cast<int32_t>(ETutorials::Level_1_Tutorial);
       key < static_cast<int32_t>(ETutorials::End); ++key) {
    settings.DeleteKey(KeyName(static_cast<ETutorials>(key)));
  }
}
