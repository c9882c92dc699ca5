// The desktop: a GLFW window, and the progress in the settings file.
#include "app/player_platform.h"

// Maps the request onto the desktop host's settings; a failed Create passes its error on
// unchanged.
engine::Result<std::unique_ptr<engine::Host>, engine::WindowFailure> OpenPlayerWindow(
    const PlayerWindowRequest& request) {
  engine::DesktopSettings settings;
  settings.title = request.title;
  // Each side is independent: one left unset keeps the DesktopSettings default.
  if (request.width) settings.width = *request.width;
  if (request.height) settings.height = *request.height;
  settings.maxFrames = request.maxFrames;
  settings.assetsRoot = request.assetsRoot;
  auto host = engine::DesktopHost::Create(settings);
  if (!host) return engine::Fail(host.error());
  // The caller becomes the window's owner; a unique_ptr can only be moved out.
  return std::move(host).value();
}

std::unique_ptr<engine::SettingsStore> PlayerProgressStore(
    const std::filesystem::path& defaultFile) {
  return std::make_unique<engine::FileSettingsStore>(defaultFile);
}
