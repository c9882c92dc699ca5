// The browser: the page's canvas, and the progress in the page's local
// storage (a file in the page's memory would be gone at the next visit).
#include "app/player_platform.h"

namespace {
constexpr const char* kLocalStorageKey = "lashline.settings";  // the browser's item
}  // namespace

engine::Result<std::unique_ptr<engine::Host>, engine::WindowFailure> OpenPlayerWindow(
    const PlayerWindowRequest& request) {
  engine::WebSettings settings;
  settings.assetsRoot = request.assetsRoot;
  auto page = engine::WebHost::Create(settings);
  if (!page) return engine::Fail(engine::WindowFailure{page.error(), false});
  return std::move(page).value();
}

std::unique_ptr<engine::SettingsStore> PlayerProgressStore(const std::filesystem::path&) {
  return std::make_unique<engine::LocalStorageSettingsStore>(engine::MakeLocalStorage(),
                                                             std::string(kLocalStorageKey));
}
