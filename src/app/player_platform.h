// What a player's run takes from the platform the game was built for: the
// window it plays in and where its progress is kept. On the desktop that is
// a GLFW window and the settings file; in the browser build the page's
// canvas and the page's local storage. One source file for each (CMake
// picks the one of the build), so the rest of the program never asks which
// platform it runs on.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/host.h"
#include "platform/log/result.h"
#include "platform/settings/settings.h"

struct PlayerWindowRequest {
  std::string title;
  std::optional<int> width, height;  // the window's size; the page's canvas has its own
  int maxFrames = 0;                 // frames before Run returns by itself; 0 for none
  std::string assetsRoot;            // where the renderer finds its font
};

/// The window the game is played in, with its GL context and renderer, or
/// why it cannot be opened (noDisplay when there is no display to open it on).
engine::Result<std::unique_ptr<engine::Host>, engine::WindowFailure> OpenPlayerWindow(
    const PlayerWindowRequest& request);

/// Where the player's progress lives when no --settings names a file:
/// `defaultFile` on the desktop, the page's local storage in the browser.
std::unique_ptr<engine::SettingsStore> PlayerProgressStore(
    const std::filesystem::path& defaultFile);
