// The desktop host: a GLFW window that plays like a phone.
//
// Problem: the game is made for one finger and four swipes; a PC has a
// mouse and a keyboard. Approach: the left mouse button is finger 0 and its
// drags are touches; the arrow keys and W/A/S/D queue the same scripted
// swipe the bot and the touch scripts use (a quick touch on a finger of its
// own), so everything after engine::Input cannot tell a key from a finger.
// GLFW events are pumped right before each frame, so what they queue is
// polled by that frame. Drawing goes through the render module's Renderer,
// installed in the scene's Render phase, into the window's framebuffer.
//
// Pacing: the scene asks for a vertical sync count and a target frame rate
// (the game sets the display's rate with sync off); the host sets the swap
// interval when the count changes and, without sync, waits out the rest of
// each frame's share of a second handling window events as they arrive, so
// the mouse's samples carry the moments they were made (GLFW's clock).
//
// Assumes one window per process and the main thread; GLFW is initialised
// by the first host and terminated by the last.
#if __has_include(<GLFW/glfw3.h>)
#define LASHLINE_HAS_GLFW 1
#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/host/host.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace engine {

namespace {
constexpr int kMinWindowSide = 64;       // screen coordinates
constexpr int kMaxWindowSide = 8192;     // screen coordinates
constexpr int kDefaultRefreshRate = 60;  // Hz, when the monitor does not say
constexpr float kDefaultDpi = 96;        // dots per inch, when the monitor does not say
constexpr int kSamples = 4;              // multisampling of the window

bool DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}
}  // namespace

std::string DesktopSettings::Check() const {
  if (width < kMinWindowSide || width > kMaxWindowSide || height < kMinWindowSide ||
      height > kMaxWindowSide) {
    return "window size must be 64..8192 on each side, got " + std::to_string(width) + "x" +
           std::to_string(height);
  }
  if (maxFrames < 0) return "frames must be 0 or more, got " + std::to_string(maxFrames);
  return {};
}

// ------------------------------------------------------------ touches

// Moves and the release go to the coming frame as they come: a drag in the
// frame of the press is more of the landing's path, and a release after a
// move or the press is put off to a frame of its own by Input.
void DesktopTouchSource::MouseButton(bool pressed, Vec2 pixels, std::optional<double> seconds) {
  if (pressed == mouseDown_) return;  // a second press without release, say after a lost focus
  mouseDown_ = pressed;
  input_.Queue(0, TouchReport(kMouseFinger, pressed ? TouchPhase::Began : TouchPhase::Ended, pixels,
                              seconds));
}

void DesktopTouchSource::MouseMoved(Vec2 pixels, std::optional<double> seconds) {
  if (!mouseDown_) return;
  input_.Queue(0, TouchReport(kMouseFinger, TouchPhase::Moved, pixels, seconds));
}

void DesktopTouchSource::FocusLost() {
  if (!mouseDown_) return;
  mouseDown_ = false;  // the release may never reach this window
  input_.Queue(0, {kMouseFinger, TouchPhase::Cancelled, std::nullopt});
}

// A stamped key swipe: the k-th move is seen k sample periods after the
// press and the lift with the last move, whichever frames they fall in. A
// frame that comes later than laid out shows them when they were made; one
// that comes earlier shows them at its poll (Input never puts a sample
// after the poll that reports it), a quicker flick still.
int32_t DesktopTouchSource::SwipeKey(SwipeDirection direction, std::optional<double> seconds) {
  const int64_t now = input_.pollCount();
  for (int i = 0; i < kKeyFingers; ++i) {
    const int32_t finger = kFirstKeyFinger + i;
    if (keyFingerFreeAt_[i] > now || input_.IsDown(finger)) continue;
    keyFingerFreeAt_[i] = now + input_.SwipeFrames() + 1;
    int moves = 0;
    for (auto entry :
         ScriptedSwipe::Reports(0, direction, input_.screen(), finger, input_.FrameSeconds())) {
      if (seconds) {
        if (entry.report.phase == TouchPhase::Moved) ++moves;
        entry.report.time = *seconds + moves * ScriptedSwipe::kSampleSeconds;
      }
      input_.Queue(static_cast<int>(entry.frame), entry.report);
    }
    return finger;
  }
  return -1;
}

#ifdef LASHLINE_HAS_GLFW

namespace {

std::string& GlfwError() {
  static std::string last;  // GLFW reports errors through a C callback
  return last;
}

void OnGlfwError(int code, const char* text) {
  GlfwError() = std::string(text ? text : "unknown error") + " (GLFW " + std::to_string(code) + ")";
}

int& GlfwUsers() {
  static int users = 0;
  return users;
}

bool AcquireGlfw(std::string* why) {
  if (GlfwUsers() == 0) {
    glfwSetErrorCallback(OnGlfwError);
    GlfwError().clear();
    if (!glfwInit()) {
      if (why) *why = "cannot reach the display: " + GlfwError();
      return false;
    }
  }
  ++GlfwUsers();
  return true;
}

void ReleaseGlfw() {
  if (GlfwUsers() > 0 && --GlfwUsers() == 0) glfwTerminate();
}

}  // namespace

struct DesktopHost::Window {
  GLFWwindow* handle = nullptr;
  std::unique_ptr<Renderer> renderer;
  DesktopSettings settings;
  Scene* scene = nullptr;
  Input* input = nullptr;
  std::unique_ptr<DesktopTouchSource> touches;
  int swapInterval = -1;
  double cursorX = 0, cursorY = 0;  // window coordinates, y down, from the last cursor event
  double frameStartSeconds = 0;     // GLFW's clock when the frame being run began
  bool cursorKnown = false;

  ~Window() {
    if (handle) {
      glfwMakeContextCurrent(handle);
      renderer.reset();
      glfwDestroyWindow(handle);
    }
    ReleaseGlfw();
  }

  Vec2 FramebufferSize() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(handle, &w, &h);
    return {float(w), float(h)};
  }

  /// The cursor in framebuffer pixels, y up: where the last cursor event
  /// put it (glfwGetCursorPos asks the display server for where the
  /// pointer is now, which may be ahead of the events being handled).
  Vec2 CursorPixels() const {
    double x = cursorX, y = cursorY;
    if (!cursorKnown) glfwGetCursorPos(handle, &x, &y);
    int ww = 0, wh = 0;
    glfwGetWindowSize(handle, &ww, &wh);
    const Vec2 fb = FramebufferSize();
    const float sx = ww > 0 ? fb.x / float(ww) : 1, sy = wh > 0 ? fb.y / float(wh) : 1;
    return {float(x) * sx, fb.y - float(y) * sy};
  }

  float Dpi() const {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    int widthMm = 0, heightMm = 0;
    if (monitor) glfwGetMonitorPhysicalSize(monitor, &widthMm, &heightMm);
    if (!mode || widthMm <= 0) return kDefaultDpi;
    int ww = 0, wh = 0;
    glfwGetWindowSize(handle, &ww, &wh);
    const float pixelsPerPoint = ww > 0 ? FramebufferSize().x / float(ww) : 1;
    const float dpi = float(mode->width) / (float(widthMm) / 25.4f) * pixelsPerPoint;
    return std::isfinite(dpi) && dpi > 10 ? dpi : kDefaultDpi;
  }

  void UpdateScreen() {
    if (!input) return;
    const Vec2 fb = FramebufferSize();
    input->SetScreen({int32_t(fb.x), int32_t(fb.y), Dpi()});
  }

  static Window& Of(GLFWwindow* handle) {
    return *static_cast<Window*>(glfwGetWindowUserPointer(handle));
  }

  static void OnKey(GLFWwindow* handle, int key, int, int action, int) {
    if (action != GLFW_PRESS) return;  // key repeat is not a new swipe
    Window& w = Of(handle);
    auto swipe = [&](SwipeDirection d) {
      if (w.touches) w.touches->SwipeKey(d);
    };
    switch (key) {
      case GLFW_KEY_ESCAPE:
        glfwSetWindowShouldClose(handle, GLFW_TRUE);
        break;
      case GLFW_KEY_UP:
      case GLFW_KEY_W:
        swipe(SwipeDirection::Up);
        break;
      case GLFW_KEY_DOWN:
      case GLFW_KEY_S:
        swipe(SwipeDirection::Down);
        break;
      case GLFW_KEY_LEFT:
      case GLFW_KEY_A:
        swipe(SwipeDirection::Left);
        break;
      case GLFW_KEY_RIGHT:
      case GLFW_KEY_D:
        swipe(SwipeDirection::Right);
        break;
      case GLFW_KEY_R:  // the debug restart, when the game offers one
        if (w.input) w.input->PressKey('R');
        break;
      default:
        break;
    }
  }

  static void OnMouseButton(GLFWwindow* handle, int button, int action, int) {
    Window& w = Of(handle);
    if (button == GLFW_MOUSE_BUTTON_LEFT && w.touches && action != GLFW_REPEAT) {
      w.touches->MouseButton(action == GLFW_PRESS, w.CursorPixels(), glfwGetTime());
    }
  }

  static void OnCursor(GLFWwindow* handle, double x, double y) {
    Window& w = Of(handle);
    w.cursorX = x;
    w.cursorY = y;
    w.cursorKnown = true;
    if (w.touches) w.touches->MouseMoved(w.CursorPixels(), glfwGetTime());
  }

  static void OnFocus(GLFWwindow* handle, int focused) {
    Window& w = Of(handle);
    if (!focused && w.touches) w.touches->FocusLost();
  }

  static void OnFramebufferSize(GLFWwindow* handle, int, int) { Of(handle).UpdateScreen(); }

  /// A minimised window is a game put away: its sound holds until it comes back.
  static void OnIconify(GLFWwindow* handle, int iconified) {
    Window& w = Of(handle);
    if (w.scene) w.scene->Module<Audio>().SetPaused(iconified == GLFW_TRUE);
  }
};

DesktopHost::DesktopHost() = default;
DesktopHost::~DesktopHost() = default;

Result<std::unique_ptr<DesktopHost>, WindowFailure> DesktopHost::Create(
    const DesktopSettings& settings) {
  auto fail = [](std::string why) { return Fail(WindowFailure{std::move(why), false}); };
  auto failNoDisplay = [](std::string why) { return Fail(WindowFailure{std::move(why), true}); };
  if (std::string fault = settings.Check(); !fault.empty()) return fail(fault);
  if (!DisplayNamed())
    return failNoDisplay("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  std::string why;
  if (!AcquireGlfw(&why)) return failNoDisplay(why);

  std::unique_ptr<DesktopHost> host(new DesktopHost());
  host->window_ = std::make_unique<Window>();  // releases GLFW again if anything below fails
  Window& w = *host->window_;
  w.settings = settings;

  // OpenGL ES 3.0 only: through the platform's own API first, else EGL.
  for (int api : {GLFW_NATIVE_CONTEXT_API, GLFW_EGL_CONTEXT_API}) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, api);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, settings.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, kSamples);
    GlfwError().clear();
    w.handle =
        glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), nullptr, nullptr);
    if (w.handle) break;
  }
  if (!w.handle) return fail("cannot open an OpenGL ES 3.0 window: " + GlfwError());
  glfwSetWindowUserPointer(w.handle, &w);
  glfwMakeContextCurrent(w.handle);

  RendererSettings rendererSettings;
  rendererSettings.assetsRoot = settings.assetsRoot;
  auto renderer = Renderer::Create(rendererSettings);
  if (!renderer) return fail("cannot start the renderer: " + renderer.error());
  w.renderer = std::move(renderer).value();

  glfwSetKeyCallback(w.handle, &Window::OnKey);
  glfwSetMouseButtonCallback(w.handle, &Window::OnMouseButton);
  glfwSetCursorPosCallback(w.handle, &Window::OnCursor);
  glfwSetWindowFocusCallback(w.handle, &Window::OnFocus);
  glfwSetFramebufferSizeCallback(w.handle, &Window::OnFramebufferSize);
  glfwSetWindowIconifyCallback(w.handle, &Window::OnIconify);
  return host;
}

int DesktopHost::displayRefreshRate() const {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  return mode && mode->refreshRate > 0 ? mode->refreshRate : kDefaultRefreshRate;
}

void DesktopHost::Attach(Scene& scene) {
  Host::Attach(scene);
  Window& w = *window_;
  w.scene = &scene;
  w.input = &scene.Module<Input>();
  w.touches = std::make_unique<DesktopTouchSource>(*w.input);
  // Mouse events are stamped with GLFW's clock as they arrive; a frame
  // counts them back from the moment it began.
  w.input->SetSourceClock([window = &w] { return window->frameStartSeconds; });
  w.UpdateScreen();
  // The speakers: silence and one log line when there are none.
  scene.Module<Audio>().SetDevice(OpenAlDevice::Open(scene.log()));
  glfwMakeContextCurrent(w.handle);
  Window* window = &w;
  w.renderer->Install(scene, [window] {
    const Vec2 fb = window->FramebufferSize();
    return Renderer::Viewport{int(fb.x), int(fb.y)};
  });
}

int DesktopHost::Run(Scene& scene) {
  Window& w = *window_;
  if (w.scene != &scene) Attach(scene);
  using Clock = std::chrono::steady_clock;
  const Time& time = scene.time();
  auto last = Clock::now() - std::chrono::microseconds(1'000'000 / displayRefreshRate());
  while (!glfwWindowShouldClose(w.handle) &&
         (w.settings.maxFrames == 0 || framesRun_ < w.settings.maxFrames)) {
    if (time.vSyncCount() != w.swapInterval) {
      w.swapInterval = time.vSyncCount();
      glfwSwapInterval(w.swapInterval);
    }
    glfwPollEvents();
    const auto start = Clock::now();
    const float seconds = std::chrono::duration<float>(start - last).count();
    last = start;
    w.frameStartSeconds = glfwGetTime();
    glfwMakeContextCurrent(w.handle);
    scene.Tick(seconds);
    glfwSwapBuffers(w.handle);
    ++framesRun_;
    if (w.swapInterval == 0 && time.targetFrameRate() > 0) {
      // The rest of the frame's share is spent handling events as they come,
      // so each is timed when it arrives, not all at the next frame.
      const auto end = start + std::chrono::duration<double>(1.0 / time.targetFrameRate());
      for (auto now = Clock::now(); now < end && !glfwWindowShouldClose(w.handle);
           now = Clock::now()) {
        glfwWaitEventsTimeout(std::chrono::duration<double>(end - now).count());
      }
    }
  }
  w.renderer->Uninstall();
  return 0;
}

#else  // built without GLFW (the web build has its own host)

struct DesktopHost::Window {};
DesktopHost::DesktopHost() = default;
DesktopHost::~DesktopHost() = default;

Result<std::unique_ptr<DesktopHost>, WindowFailure> DesktopHost::Create(const DesktopSettings&) {
  return Fail(WindowFailure{"this build has no desktop window (GLFW was not found)", true});
}
int DesktopHost::displayRefreshRate() const {
  return kDefaultRefreshRate;
}
void DesktopHost::Attach(Scene& scene) {
  Host::Attach(scene);
}
int DesktopHost::Run(Scene&) {
  return 1;
}

#endif

}  // namespace engine
