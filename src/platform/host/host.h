// host: what runs the frames of a scene.
//
// A Host owns the frame loop and what the platform gives the game: the real
// frame time, the display's refresh rate and, in the windowed hosts to come,
// touches and a GL surface. The program builds the scene, calls Attach,
// loads its start scene and then Run, which returns the exit status.
// Nothing else knows which host runs.
//
// The headless host has no window: it runs a fixed number of frames of a
// fixed real frame time each, as fast as it can, and reports a fixed refresh
// rate. It makes no GL context unless it is asked for pictures: then it
// renders offscreen (EGL surfaceless, through render's HeadlessContext), so
// pictures need no display. Build it from HeadlessSettings; bad settings
// are refused at creation with a message that names the value.
//
// The desktop host opens a GLFW window (portrait 540 x 960 by default,
// resizable) with an OpenGL ES 3.0 context and draws every frame into it.
// It reports the display's refresh rate, honours the scene's vertical sync
// count and target frame rate (Time), and turns the desktop into touches
// through engine::Input:
//   left mouse button   finger 0: press, drag and release become began,
//                       moved (stationary while held still) and ended;
//                       losing the window's focus while pressed cancels it
//   arrow keys, W A S D a quick scripted swipe (ScriptedSwipe) up, left,
//                       down or right on a finger of its own (1 and up), so
//                       keys and fingers go the same path
//   Escape              closes the window; Run returns 0
// Mouse events are stamped with GLFW's clock as they arrive (the host
// handles events while it waits out each frame), so a drag's samples carry
// the moments they were made. Positions are framebuffer pixels, y up; the screen's density is the
// monitor's (96 dpi when the monitor does not say). It opens the speakers
// for the scene's Audio (silent, with one log line, when there are none)
// and holds the sound while the window is minimised. The headless host
// plays on no device: its sounds are heard only by the Audio's observers.
//
// The web host (the browser build only) draws with WebGL 2 into the page's
// canvas, sized in device pixels and following resizes and orientation
// changes; the browser's animation-frame callback runs the frames. Its
// touches come from the browser's touch events (every finger, through
// BrowserTouchSource), its mouse and keys through DesktopTouchSource as on
// the desktop; each event carries the browser's time stamp, a coalesced
// touch move also the moves it stands for, and a finger an event no longer
// lists is ended. Positions are canvas device pixels, y up; the density is
// 160 x devicePixelRatio dpi (a CSS pixel on a phone is close to 1/160 inch).
// The 3D scene may be drawn at a lower resolution than the canvas when
// frames take too long (SceneScale in render.h; never below one buffer
// pixel per CSS pixel), the interface always at device pixels. A lost
// WebGL context pauses the game as a hidden page does, and a restored one
// gets a new renderer. While the page is hidden the game does not advance; when it shows again
// the next frame is one frame long, so game time does not jump. Its sound
// goes through Web Audio: held by the browser until the first touch, click
// or key (each asks to unlock the scene's Audio until it runs, a touch at
// its landing and its lift, as some browsers count only the lift), and held
// again while the page is hidden. Run hands the frame loop to the browser and returns at once:
// the frames run after it, so the host, the scene and whatever the frames
// use must stay alive for as long as the page is open (not on the caller's
// stack).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/input.h"
#include "platform/log/result.h"
#include "platform/scene/scene.h"

namespace engine {

class Host {
 public:
  virtual ~Host() = default;

  /// "headless", "desktop", "web".
  virtual std::string_view name() const = 0;
  /// Refresh rate of the display's current mode, Hz.
  virtual int displayRefreshRate() const = 0;
  /// Tells the scene what the host knows (its clock's display refresh rate).
  /// Call before the start scene loads.
  virtual void Attach(Scene& scene) { scene.time().SetDisplayRefreshRate(displayRefreshRate()); }
  /// Runs frames until the host is done; returns the exit status (0: fine).
  virtual int Run(Scene& scene) = 0;
  /// True when the frames run after Run has returned (the browser calls
  /// them): the scene and what it uses must then outlive the caller's stack.
  virtual bool framesRunAfterRun() const { return false; }
  /// The size, in pixels, of the pictures the host takes, which the
  /// interface is laid out in; none when it takes no pictures.
  virtual std::optional<std::pair<int, int>> pictureSize() const { return std::nullopt; }

  /// Runs frames of `frameTime` seconds each as fast as they can be
  /// computed, drawing nothing, until `done` returns true (asked before each
  /// frame); then calls `finished` with the seconds the frames took. Returns
  /// true when all of it happened before it returned. In the browser build
  /// it returns false at once: the frames run in slices of about
  /// kSliceSeconds of work (the clock is read every few frames), the page gets its turn between
  /// slices (so it stays responsive however long the run), and the seconds are those inside the
  /// slices. Then the scene and whatever `done` and `finished` use must outlive the caller's stack:
  /// the host keeps copies of both and lets go of them once `finished` has run (which may end the
  /// host itself).
  virtual bool RunUntil(Scene& scene, float frameTime, const std::function<bool()>& done,
                        const std::function<void(double seconds)>& finished);
  static constexpr double kSliceSeconds = 0.012;
};

/// Pictures a headless run takes, rendered offscreen.
struct PictureSettings {
  /// A PNG of the state after the last frame; empty for none.
  std::string screenshotPath;
  /// Every `everyFrames` frames (frames K, 2K, ...) a PNG named
  /// frame_NNNNNN.png (the frame count) in `sequenceDir`, which is made if
  /// missing. 0 for none.
  int everyFrames = 0;
  std::string sequenceDir;
  int width = 540;   // pixels, 1..8192
  int height = 960;  // pixels, 1..8192
  /// Where the renderer finds its font (the assets folder).
  std::string assetsRoot;

  bool wanted() const { return !screenshotPath.empty() || everyFrames > 0; }
  /// Why these settings cannot be used, or empty when they can.
  std::string Check() const;
};

struct HeadlessSettings {
  int frames = 60;              // frames to run, >= 0
  float frameTime = 1.0f / 60;  // real seconds per frame, > 0 and finite
  int displayRefreshRate = 60;  // Hz reported to the game, > 0
  PictureSettings pictures;     // none by default: no GL at all

  /// Why these settings cannot be used, or empty when they can.
  std::string Check() const;
};

class HeadlessHost final : public Host {
 public:
  /// Fails with settings.Check()'s text when it finds a fault.
  static Result<std::unique_ptr<HeadlessHost>> Create(const HeadlessSettings& settings);

  std::string_view name() const override { return "headless"; }
  int displayRefreshRate() const override { return settings_.displayRefreshRate; }
  std::optional<std::pair<int, int>> pictureSize() const override {
    if (!settings_.pictures.wanted()) return std::nullopt;
    return std::pair{settings_.pictures.width, settings_.pictures.height};
  }
  /// Runs settings.frames frames of settings.frameTime each; returns 0, or
  /// 1 when pictures were asked for and one could not be made or written
  /// (the reason is an error line in the scene's log; the frames still run).
  int Run(Scene& scene) override;

  const HeadlessSettings& settings() const { return settings_; }
  int framesRun() const { return framesRun_; }
  /// Pictures written by the last Run.
  int picturesWritten() const { return picturesWritten_; }

 private:
  explicit HeadlessHost(const HeadlessSettings& settings) : settings_(settings) {}
  HeadlessSettings settings_;
  int framesRun_ = 0;
  int picturesWritten_ = 0;
};

/// The desktop's mouse and swipe keys as touches on an Input (see above).
/// The desktop host feeds it from its window; it needs no window itself.
class DesktopTouchSource {
 public:
  static constexpr int32_t kMouseFinger = 0;
  static constexpr int32_t kFirstKeyFinger = 1;
  static constexpr int32_t kKeyFingers = 16;  // key swipes that may be in flight at once

  explicit DesktopTouchSource(Input& input) : input_(input) {}

  /// The left button went down or up at `pixels` (framebuffer pixels, y up),
  /// at `seconds` of the Input's source clock when the host knows it.
  void MouseButton(bool pressed, Vec2 pixels, std::optional<double> seconds = std::nullopt);
  /// The cursor moved; a touch only while the button is down.
  void MouseMoved(Vec2 pixels, std::optional<double> seconds = std::nullopt);
  /// The window lost the focus: a pressed button is cancelled.
  void FocusLost();
  /// A swipe key was pressed (repeats are not new presses). Returns the
  /// finger it swipes with, or -1 when all key fingers are busy. `seconds`:
  /// when the key went down, on the Input's source clock, when the host
  /// knows it; the swipe's samples are then stamped in real time from that
  /// moment, so it is the same flick however long the coming frames turn
  /// out to be (its frames are laid out for frames as long as the current
  /// one, which may be a guess: the first frame of a page is).
  int32_t SwipeKey(SwipeDirection direction, std::optional<double> seconds = std::nullopt);

  bool mouseDown() const { return mouseDown_; }

 private:
  Input& input_;
  bool mouseDown_ = false;
  int64_t keyFingerFreeAt_[kKeyFingers] = {};  // poll count from which each key finger is free
};

/// The browser's touches as touches on an Input. A browser names its
/// fingers with identifiers of its own, reused once a finger lifts; each
/// touch gets a finger id of its own from kFirstFinger up, so a touch never
/// shares an id with the mouse and key fingers of DesktopTouchSource nor with
/// an earlier touch the game may still remember. Positions are canvas
/// pixels, y up. It needs no browser itself.
class BrowserTouchSource {
 public:
  static constexpr int32_t kFirstFinger = 100;

  explicit BrowserTouchSource(Input& input) : input_(input) {}

  /// A finger landed. A touch id that is already down is taken as a new
  /// finger: the old one is cancelled. `seconds`: when the browser saw it,
  /// on the Input's source clock (the event's time stamp), when known.
  void Began(int64_t touchId, Vec2 pixels, std::optional<double> seconds = std::nullopt);
  /// A finger moved; unknown touch ids are ignored.
  void Moved(int64_t touchId, Vec2 pixels, std::optional<double> seconds = std::nullopt);
  /// A finger lifted; unknown touch ids are ignored.
  void Ended(int64_t touchId, Vec2 pixels, std::optional<double> seconds = std::nullopt);
  /// Every finger down whose browser id is not in `listed` is ended where it
  /// was: a browser event lists every touch on the screen, so one missing
  /// from the list has lifted, whether or not its own lift reached the page
  /// (Emscripten passes at most 32 touches an event).
  void EndAllBut(std::span<const int64_t> listed, std::optional<double> seconds = std::nullopt);
  /// The browser took a finger away (a system gesture, say).
  void Cancelled(int64_t touchId);
  /// Every finger down is cancelled (the page was hidden).
  void CancelAll();

  int fingersDown() const { return static_cast<int>(fingers_.size()); }
  /// The finger id of a touch that is down, or -1.
  int32_t FingerOf(int64_t touchId) const;

 private:
  struct Finger {
    int64_t touchId;
    int32_t fingerId;
    Vec2 position;  // where it was last seen
  };
  int32_t NextFreeFinger();

  Input& input_;
  std::vector<Finger> fingers_;
  int32_t nextFinger_ = kFirstFinger;
};

struct WebSettings {
  /// The canvas element, as a CSS selector.
  std::string canvas = "#canvas";
  /// Where the renderer finds its font (the packaged assets folder).
  std::string assetsRoot;
};

/// The browser host (see the header comment). Outside the browser build it
/// cannot be created.
class WebHost final : public Host {
 public:
  /// Makes the WebGL 2 context on the canvas and the renderer. Fails where
  /// WebGL 2 is missing, the renderer cannot start, or this is not the
  /// browser build.
  static Result<std::unique_ptr<WebHost>> Create(const WebSettings& settings);
  ~WebHost() override;

  std::string_view name() const override { return "web"; }
  /// Measured from the browser's frame timing once enough frames have run;
  /// 60 until then.
  int displayRefreshRate() const override;
  /// Also hands the scene's Input the canvas size and density, the touches,
  /// mouse and keys, installs the vibration device on the scene's Haptics
  /// and draws the scene every frame.
  void Attach(Scene& scene) override;
  /// Hands the frames to the browser and returns 0 at once (see above).
  int Run(Scene& scene) override;
  bool framesRunAfterRun() const override { return true; }

  struct Page;  // the browser side, inside the module

 private:
  WebHost();
  std::unique_ptr<Page> page_;
};

/// The refresh rate a run of frame intervals shows: the median interval
/// as a rate, snapped to a common display rate when it is within 5 % of
/// one (30, 48, 50, 60, 72, 75, 90, 100, 120, 144, 165, 240 Hz), else
/// rounded; 0 for no usable interval (none, or not finite and positive).
int RefreshRateFromIntervals(std::vector<double> seconds);

struct DesktopSettings {
  int width = 540;    // window size, screen coordinates, 64..8192
  int height = 960;   // window size, screen coordinates, 64..8192
  std::string title;  // the window's title, given by the application
  bool resizable = true;
  /// Where the renderer finds its font (the assets folder).
  std::string assetsRoot;
  /// Frames to run before Run returns by itself; 0 runs until the window
  /// closes (used by tests under a virtual display).
  int maxFrames = 0;

  std::string Check() const;
};

/// Why the desktop window could not be opened.
struct WindowFailure {
  std::string message;
  /// The reason is that there is no display to open a window on (none named
  /// in DISPLAY or WAYLAND_DISPLAY, none reachable, or a build without GLFW).
  bool noDisplay = false;
};

class DesktopHost final : public Host {
 public:
  /// Opens the window with its GL context and renderer. Fails for bad
  /// settings, no display, no OpenGL ES 3.0 context or a renderer that
  /// cannot start. The display is opened once: a virtual display that resets
  /// when its last client leaves could otherwise be gone between a probe and
  /// the window.
  static Result<std::unique_ptr<DesktopHost>, WindowFailure> Create(
      const DesktopSettings& settings);
  ~DesktopHost() override;

  std::string_view name() const override { return "desktop"; }
  int displayRefreshRate() const override;
  /// Also hands the scene's Input the window's size and density and the
  /// mouse and keys, and draws the scene every frame.
  void Attach(Scene& scene) override;
  /// Frames until the window closes (or maxFrames); returns 0.
  int Run(Scene& scene) override;

  int framesRun() const { return framesRun_; }

  struct Window;  // the GLFW side, inside the module

 private:
  DesktopHost();
  std::unique_ptr<Window> window_;
  int framesRun_ = 0;
};

}  // namespace engine
