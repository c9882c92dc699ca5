// The web host: the game in a browser page, with WebGL 2 and touch events.
//
// Problem: the browser owns the frame loop and the events, and a phone's
// canvas is measured in CSS pixels while the game thinks in device pixels.
// Approach: the browser's animation-frame callback ticks the scene with the
// real time since the last frame; every event handler only queues touches
// on engine::Input (for the coming poll), as the desktop host does, so the
// game cannot tell a finger from a key or the mouse. The canvas's size in
// device pixels (CSS size × devicePixelRatio) is checked each frame, which
// follows resizes, orientation changes and zoom without relying on any one
// event; a change is handed to Input::SetScreen like a desktop resize.
//
// Touch time: every touch event carries the browser's time stamp, and a
// move the browser coalesced brings the moves it stands for (from the
// pointer events sent before it), each with its own time stamp; the page's
// clock at the start of each frame is Input's source clock, so the swipe
// service sees when the finger was where, however long the frames are. A
// finger an event no longer lists has lifted (Emscripten passes at most 32
// touches an event, so a lift may be left out of its own event).
//
// Hidden pages: browsers stop animation frames in a hidden tab; when the
// page shows again the time since the last frame would be the whole
// absence. The host stops ticking while hidden and makes the first frame
// after one nominal frame long, so the game resumes where it was. Fingers
// down when the page went away are cancelled: their lift never reaches us.
//
// Refresh rate: measured from the intervals between animation frames (the
// browser has no other way to say it) and handed to the scene's Time when
// it is known.
//
// Resolution: the canvas and the interface stay at device pixels, but a
// phone's GPU (or software WebGL) may not afford the 3D scene at three
// device pixels per CSS pixel. Every animation frame's interval goes to a
// SceneScale (render.h says how it decides) whose floor is one buffer
// pixel per CSS pixel; each change of scale goes to the renderer and, as a
// log line, to the trace.
//
// A lost WebGL context (a phone reclaiming GPU memory, a driver reset):
// the host cancels the loss event (so the browser may restore the context),
// pauses the game as when hidden and lets go of the renderer; on restore it
// builds a new renderer (every GPU resource again) and goes on. The page
// is told both (Module.onContextLost / onContextRestored), so it can say
// what happened if the context does not come back.
//
// Sound: the scene's Audio plays through Emscripten's OpenAL (Web Audio).
// Browsers keep a page's audio suspended until a user gesture, and opening
// the output (the page's AudioContext) costs a phone tens of milliseconds,
// so nothing of it is made before the first touch, mouse press or key: the
// game plays on a silent device until then (its observers, the trace, still
// hear every sound), and the first gesture opens OpenAL and installs it.
// Every gesture asks to unlock it (Audio::Unlock resumes the device) until
// it runs: a touch asks at its landing and again at its lift, since
// browsers that follow the HTML standard count only the lift as a gesture.
// A hidden page holds its sound (Audio::SetPaused) until it shows again.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/host/host.h"
#include "platform/input/input.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/haptics/haptics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#endif

namespace engine {

// ------------------------------------------------------------ touches

int32_t BrowserTouchSource::FingerOf(int64_t touchId) const {
  for (const Finger& f : fingers_) {
    if (f.touchId == touchId) return f.fingerId;
  }
  return -1;
}

int32_t BrowserTouchSource::NextFreeFinger() {
  for (;;) {
    const int32_t candidate = nextFinger_;
    nextFinger_ =
        nextFinger_ == std::numeric_limits<int32_t>::max() ? kFirstFinger : nextFinger_ + 1;
    const bool taken = input_.IsDown(candidate) ||
                       std::any_of(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.fingerId == candidate; });
    if (!taken) return candidate;
  }
}

void BrowserTouchSource::Began(int64_t touchId, Vec2 pixels, std::optional<double> seconds) {
  if (FingerOf(touchId) >= 0) Cancelled(touchId);
  const Finger finger{touchId, NextFreeFinger(), pixels};
  fingers_.push_back(finger);
  input_.Queue(0, TouchReport(finger.fingerId, TouchPhase::Began, pixels, seconds));
}

// Moves and the lift go to the coming frame as they come: a move in the
// frame of the landing is more of the landing's path, and a lift after a
// move or a landing is put off to a frame of its own by Input.
void BrowserTouchSource::Moved(int64_t touchId, Vec2 pixels, std::optional<double> seconds) {
  for (Finger& f : fingers_) {
    if (f.touchId != touchId) continue;
    f.position = pixels;
    input_.Queue(0, TouchReport(f.fingerId, TouchPhase::Moved, pixels, seconds));
    return;
  }
}

void BrowserTouchSource::Ended(int64_t touchId, Vec2 pixels, std::optional<double> seconds) {
  for (auto it = fingers_.begin(); it != fingers_.end(); ++it) {
    if (it->touchId != touchId) continue;
    input_.Queue(0, TouchReport(it->fingerId, TouchPhase::Ended, pixels, seconds));
    fingers_.erase(it);
    return;
  }
}

void BrowserTouchSource::EndAllBut(std::span<const int64_t> listed, std::optional<double> seconds) {
  for (size_t i = 0; i < fingers_.size();) {
    const Finger& f = fingers_[i];
    if (std::find(listed.begin(), listed.end(), f.touchId) != listed.end()) {
      ++i;
      continue;
    }
    Ended(f.touchId, f.position, seconds);  // takes it off the list
  }
}

void BrowserTouchSource::Cancelled(int64_t touchId) {
  for (auto it = fingers_.begin(); it != fingers_.end(); ++it) {
    if (it->touchId != touchId) continue;
    input_.Queue(0, {it->fingerId, TouchPhase::Cancelled, std::nullopt});
    fingers_.erase(it);
    return;
  }
}

void BrowserTouchSource::CancelAll() {
  while (!fingers_.empty()) Cancelled(fingers_.front().touchId);
}

// ------------------------------------------------------------ refresh rate

int RefreshRateFromIntervals(std::vector<double> seconds) {
  std::erase_if(seconds, [](double s) { return !(s > 0) || !std::isfinite(s); });
  if (seconds.empty()) return 0;
  const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
  std::nth_element(seconds.begin(), middle, seconds.end());
  const double hz = 1.0 / *middle;
  constexpr std::array<int, 12> kCommon = {30, 48, 50, 60, 72, 75, 90, 100, 120, 144, 165, 240};
  for (int rate : kCommon) {
    if (std::abs(hz - rate) <= 0.05 * rate) return rate;
  }
  if (hz > 1000) return 1000;
  return std::max(1, static_cast<int>(std::lround(hz)));
}

#if defined(__EMSCRIPTEN__)

namespace {

constexpr int kRefreshRateBeforeTiming = 60;    // Hz, until the frame timing says
constexpr int kIntervalsToMeasure = 60;         // frame intervals behind the measured rate
constexpr float kDpiPerDevicePixelRatio = 160;  // a CSS pixel on a phone is about 1/160 inch

// clang-format off
// The browser's vibration call, where there is one (not on iPhones): a
// short pattern per preset kind, in milliseconds (on, off, on, ...). Before
// the page's first user gesture the browser refuses it (with a console
// line), so it is not called then.
EM_JS(void, VibrateBrowser, (const int* pattern, int count), {
  if (!navigator.vibrate) return;
  if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
  var list = [];
  for (var i = 0; i < count; ++i) list.push(HEAP32[(pattern >> 2) + i]);
  try { navigator.vibrate(list); } catch (e) {}
});

// The canvas's place on the page, CSS pixels: [left, top, width, height].
EM_JS(void, CanvasRect, (const char* selector, double* out), {
  var canvas = document.querySelector(UTF8ToString(selector));
  var r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 0, height: 0};
  HEAPF64[(out >> 3) + 0] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
  HEAPF64[(out >> 3) + 2] = r.width;
  HEAPF64[(out >> 3) + 3] = r.height;
});

// Tells the page (the loading indicator, tests) that a frame was drawn.
EM_JS(void, NotifyFirstFrame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});

// A phone or tablet: a touch screen is the only pointer.
EM_JS(int, TouchScreenOnly, (), {
  return window.matchMedia && matchMedia('(pointer: coarse) and (hover: none)').matches ? 1 : 0;
});

// The page's shell makes the canvas's WebGL context while the game's files
// download, and that context is the one the game gets: it must have been
// asked for with the game's attributes. Writes the names of those that
// differ (empty when none do, or when the shell made none) to `out`.
EM_JS(void, EarlyContextDifference,
      (int alpha, int depth, int stencil, int antialias, int premultipliedAlpha,
       int preserveDrawingBuffer, int highPerformance, int failIfMajorPerformanceCaveat, char* out,
       int size), {
  var early = window.lashlineEarlyContextAttributes;
  var differ = [];
  if (early) {
    var wanted = {
      alpha: !!alpha, depth: !!depth, stencil: !!stencil, antialias: !!antialias,
      premultipliedAlpha: !!premultipliedAlpha, preserveDrawingBuffer: !!preserveDrawingBuffer,
      powerPreference: highPerformance ? 'high-performance' : 'default',
      failIfMajorPerformanceCaveat: !!failIfMajorPerformanceCaveat
    };
    for (var name in wanted) {
      if (early[name] !== wanted[name]) differ.push(name);
    }
  }
  stringToUTF8(differ.join(', '), out, size);
});

// Tells the page that the WebGL context was lost (1) or is back (0).
EM_JS(void, NotifyContext, (int lost), {
  var handler = lost ? Module.onContextLost : Module.onContextRestored;
  if (handler) handler();
});

// Lets the page ask the running game what it shows (tests and tools),
// and takes that again when the host goes.
EM_JS(void, PublishState, (void* page), {
  Module.lashlineState = page ? function() {
    return JSON.parse(UTF8ToString(Module._lashline_page_state(page)));
  } : undefined;
  Module.lashlinePinSceneScale = page ? function(scale) {
    Module._lashline_pin_scene_scale(page, scale);
  } : undefined;
});

// The state of the page's audio output: 0 no OpenAL context, 1 suspended,
// 2 running, 3 closed (see AudioStateName).
EM_JS(int, AudioOutputState, (), {
  if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.audioCtx) return 0;
  return { suspended: 1, running: 2, closed: 3 }[AL.currentCtx.audioCtx.state] || 0;
});

// Coalesced moves: a browser that hands touch moves to the page once a
// frame keeps the moves in between on the pointer events it sends first
// (getCoalescedEvents). Each finger's latest list is kept here until the
// touch move it belongs to takes it: [time stamp ms, clientX, clientY].
EM_JS(void, ListenForCoalescedMoves, (const char* selector), {
  var canvas = document.querySelector(UTF8ToString(selector));
  if (!canvas || typeof PointerEvent === 'undefined') return;
  var paths = Module.lashlinePointerPaths = {};
  canvas.addEventListener('pointermove', function(e) {
    if (e.pointerType !== 'touch' || !e.getCoalescedEvents) return;
    var list = e.getCoalescedEvents(), path = [];
    for (var i = 0; i < list.length; ++i) path.push([list[i].timeStamp, list[i].clientX, list[i].clientY]);
    paths[e.pointerId] = path;
  }, {capture: true, passive: true});
  var forget = function(e) { delete paths[e.pointerId]; };
  canvas.addEventListener('pointerup', forget, {capture: true, passive: true});
  canvas.addEventListener('pointercancel', forget, {capture: true, passive: true});
});

// The moves before a touch move at (clientX, clientY), oldest first, as
// (time stamp ms, clientX, clientY) triples in `out` (at most `max`): those
// of the finger whose latest coalesced move is where the touch move is.
EM_JS(int, TakeCoalescedMoves, (double clientX, double clientY, double* out, int max), {
  var paths = Module.lashlinePointerPaths;
  if (!paths) return 0;
  for (var id in paths) {
    var path = paths[id];
    var last = path[path.length - 1];
    if (!last || Math.abs(last[1] - clientX) > 1 || Math.abs(last[2] - clientY) > 1) continue;
    delete paths[id];
    var n = Math.min(path.length - 1, max), from = path.length - 1 - n;
    for (var i = 0; i < n; ++i) {
      HEAPF64[(out >> 3) + 3 * i] = path[from + i][0];
      HEAPF64[(out >> 3) + 3 * i + 1] = path[from + i][1];
      HEAPF64[(out >> 3) + 3 * i + 2] = path[from + i][2];
    }
    return n;
  }
  return 0;
});

// clang-format on

class VibrationDevice final : public HapticDevice {
 public:
  void Play(HapticKind kind) override {
    static constexpr int kSelection[] = {8};
    static constexpr int kLight[] = {12};
    static constexpr int kMedium[] = {20};
    static constexpr int kHeavy[] = {35};
    static constexpr int kRigid[] = {15};
    static constexpr int kSoft[] = {25};
    static constexpr int kSuccess[] = {20, 60, 30};
    static constexpr int kWarning[] = {30, 80, 30};
    static constexpr int kFailure[] = {40, 60, 40, 60, 40};
    auto play = [](const auto& pattern) {
      VibrateBrowser(pattern, static_cast<int>(std::size(pattern)));
    };
    switch (kind) {
      case HapticKind::Selection:
        return play(kSelection);
      case HapticKind::Success:
        return play(kSuccess);
      case HapticKind::Warning:
        return play(kWarning);
      case HapticKind::Failure:
        return play(kFailure);
      case HapticKind::LightImpact:
        return play(kLight);
      case HapticKind::MediumImpact:
        return play(kMedium);
      case HapticKind::HeavyImpact:
        return play(kHeavy);
      case HapticKind::RigidImpact:
        return play(kRigid);
      case HapticKind::SoftImpact:
        return play(kSoft);
      case HapticKind::None:
        return;
    }
  }
};

}  // namespace

struct WebHost::Page {
  WebSettings settings;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<Renderer> renderer;
  Scene* scene = nullptr;
  Input* input = nullptr;
  std::unique_ptr<DesktopTouchSource> mouseAndKeys;
  std::unique_ptr<BrowserTouchSource> touches;
  int width = 0, height = 0;  // canvas, device pixels
  double devicePixelRatio = 1;
  double lastFrameMs = -1;  // animation-frame time of the last tick; -1: the next is one frame
  double frameStartMs = 0;  // the page's clock when the frame being run began
  bool hidden = false;
  bool contextLost = false;
  bool firstFrameDrawn = false;
  bool audioOpened = false;  // the first gesture opens the page's audio output
  SceneScale sceneScale{kRefreshRateBeforeTiming};
  float pinnedSceneScale = 0;  // > 0: set by lashline_pin_scene_scale, not by the frame times
  int refreshRate = kRefreshRateBeforeTiming;
  std::vector<double> intervals;  // seconds, while the refresh rate is measured
  std::string stateText;          // what lashline_page_state last returned
  std::string contextProblem;     // said once a scene's log is there

  ~Page() {
    PublishState(nullptr);
    emscripten_html5_remove_all_event_listeners();
    if (context) {
      emscripten_webgl_make_context_current(context);
      renderer.reset();
      emscripten_webgl_destroy_context(context);
    }
  }

  const char* canvas() const { return settings.canvas.c_str(); }

  /// CSS pixels of the page (clientX/Y) in canvas device pixels, y up.
  Vec2 CanvasPixels(double clientX, double clientY) const {
    double rect[4];
    CanvasRect(canvas(), rect);
    const double sx = rect[2] > 0 ? width / rect[2] : devicePixelRatio;
    const double sy = rect[3] > 0 ? height / rect[3] : devicePixelRatio;
    return {float((clientX - rect[0]) * sx), float(height - (clientY - rect[1]) * sy)};
  }

  /// Sizes the canvas's drawing buffer to its CSS size in device pixels and
  /// tells Input when that changed.
  void FollowCanvasSize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvas(), &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    if (w == width && h == height && ratio == devicePixelRatio) return;
    width = w;
    height = h;
    devicePixelRatio = ratio;
    const float before = sceneScale.scale();
    sceneScale.SetFloor(ratio > 1 ? float(1 / ratio) : 1.0f);
    sceneScale.Restart();
    if (renderer && pinnedSceneScale <= 0 && sceneScale.scale() != before) {
      renderer->SetSceneScale(sceneScale.scale());
      ReportSceneScale("the pixel ratio changed");
    }
    emscripten_set_canvas_element_size(canvas(), w, h);
    if (input) input->SetScreen({w, h, float(kDpiPerDevicePixelRatio * ratio)});
  }

  void Frame(double nowMs) {
    if (hidden || contextLost) return;
    FollowCanvasSize();
    const double nominal = 1.0 / refreshRate;
    double seconds = lastFrameMs < 0 ? nominal : (nowMs - lastFrameMs) / 1000.0;
    if (!(seconds > 0)) seconds = nominal;
    if (lastFrameMs >= 0) {
      MeasureRefreshRate(seconds);
      FollowFrameBudget(seconds);
    }
    lastFrameMs = nowMs;
    frameStartMs = nowMs;
    emscripten_webgl_make_context_current(context);
    scene->Tick(static_cast<float>(seconds));
    if (!firstFrameDrawn) {
      firstFrameDrawn = true;
      NotifyFirstFrame();
    }
  }

  void FollowFrameBudget(double seconds) {
    if (!sceneScale.AddFrame(seconds) || pinnedSceneScale > 0 || !renderer) return;
    renderer->SetSceneScale(sceneScale.scale());
    ReportSceneScale("frames took " +
                     std::to_string(std::lround(sceneScale.lastMedianSeconds() * 1000)) +
                     " ms for a budget of " +
                     std::to_string(std::lround(sceneScale.budgetSeconds() * 1000)) + " ms");
  }

  void ReportSceneScale(const std::string& why) {
    if (!scene || !renderer) return;
    const float s = renderer->sceneScale();
    const long w = std::max(1L, std::lround(width * s)), h = std::max(1L, std::lround(height * s));
    char share[16];
    std::snprintf(share, sizeof share, "%.2f", s);
    scene->log().Info("render: the scene is drawn at " + std::to_string(w) + " x " +
                      std::to_string(h) + " of " + std::to_string(width) + " x " +
                      std::to_string(height) + " (scale " + share + "): " + why);
  }

  /// Fixes the scene's scale (tests, pictures); 0 or less hands it back to
  /// the frame times.
  void PinSceneScale(float scale) {
    pinnedSceneScale = std::isfinite(scale) ? scale : 0;
    if (!renderer) return;
    renderer->SetSceneScale(pinnedSceneScale > 0 ? pinnedSceneScale : sceneScale.scale());
    ReportSceneScale(pinnedSceneScale > 0 ? "pinned" : "following the frame times");
  }

  void OnContextLost() {
    if (contextLost) return;
    contextLost = true;
    // Every GL object went with the context; the renderer is let go while
    // GL calls do nothing and a new one is built on restore.
    if (renderer) {
      renderer->Uninstall();
      renderer.reset();
    }
    if (scene) {
      scene->log().Info("web: the WebGL context was lost; the game waits for it");
      scene->Module<Audio>().SetPaused(true);
    }
    if (touches) touches->CancelAll();
    if (mouseAndKeys) mouseAndKeys->FocusLost();
    NotifyContext(1);
  }

  void OnContextRestored() {
    if (!contextLost) return;
    emscripten_webgl_make_context_current(context);
    RendererSettings rendererSettings;
    rendererSettings.assetsRoot = settings.assetsRoot;
    auto restarted = Renderer::Create(rendererSettings);
    if (!restarted) {
      if (scene) scene->log().Error("web: the WebGL context came back but " + restarted.error());
      return;  // still lost as far as the page can tell
    }
    renderer = std::move(restarted).value();
    contextLost = false;
    lastFrameMs = -1;  // the first frame back is one frame long
    sceneScale.Restart();
    renderer->SetSceneScale(pinnedSceneScale > 0 ? pinnedSceneScale : sceneScale.scale());
    if (scene) {
      InstallRenderer();
      scene->Module<Audio>().SetPaused(hidden);
      scene->log().Info("web: the WebGL context is back; drawing again");
    }
    NotifyContext(0);
  }

  void InstallRenderer() {
    Page* p = this;
    renderer->Install(*scene, [p] { return Renderer::Viewport{p->width, p->height}; });
  }

  void MeasureRefreshRate(double seconds) {
    if (intervals.size() >= kIntervalsToMeasure) return;
    intervals.push_back(seconds);
    if (intervals.size() < kIntervalsToMeasure) return;
    if (int hz = RefreshRateFromIntervals(intervals); hz > 0) {
      refreshRate = hz;
      scene->time().SetDisplayRefreshRate(hz);
      // A page that draws slowly measures a low rate; the budget is never
      // taken from below 60 Hz, or slow frames would look like the budget.
      sceneScale.SetRefreshRate(std::max(hz, kRefreshRateBeforeTiming));
    }
  }

  /// A touch, click or key: the browser may now let the page's audio start.
  /// The first one opens it.
  void Gesture() {
    if (!scene) return;
    Audio& audio = scene->Module<Audio>();
    if (!audioOpened) {
      audioOpened = true;
      audio.SetDevice(OpenAlDevice::Open(scene->log()));
    }
    audio.Unlock();
  }

  void SetHidden(bool nowHidden) {
    if (nowHidden == hidden) return;
    hidden = nowHidden;
    if (scene) scene->Module<Audio>().SetPaused(hidden || contextLost);
    lastFrameMs = -1;  // the first frame back is one frame long
    sceneScale.Restart();
    if (hidden) {
      if (touches) touches->CancelAll();
      if (mouseAndKeys) mouseAndKeys->FocusLost();
    }
  }

  std::string State() {
    nlohmann::json state;
    state["frame"] = scene ? scene->time().frameCount() : 0;
    state["time"] = scene ? scene->time().time() : 0.0;
    state["unscaledTime"] = scene ? scene->time().unscaledTime() : 0.0;
    state["hidden"] = hidden;
    state["contextLost"] = contextLost;
    state["sceneScale"] = renderer ? renderer->sceneScale() : 0.0f;
    state["sceneWidth"] = renderer ? renderer->stats().sceneWidth : 0;
    state["sceneHeight"] = renderer ? renderer->stats().sceneHeight : 0;
    static constexpr const char* kAudioStates[] = {"none", "suspended", "running", "closed"};
    const int audio = AudioOutputState();
    state["audio"] = kAudioStates[audio >= 0 && audio < 4 ? audio : 0];
    state["refreshRate"] = refreshRate;
    state["width"] = width;
    state["height"] = height;
    state["dpi"] = input ? input->screen().dpi : 0.0f;
    nlohmann::json buttons = nlohmann::json::array();
    if (scene) {
      const Ui& ui = scene->Module<Ui>();
      scene->ForEachObject([&](GameObject& object) {
        const Button* button = object.GetComponent<Button>();
        if (!button || !object.activeInHierarchy()) return;
        const std::optional<Ui::Placement> placed = ui.PlacementOf(object);
        if (!placed || !placed->visible || !placed->interactable || !button->interactable) return;
        // Screen pixels, y up, the centre: where a finger would tap it.
        const Rect& r = placed->screenRect;
        buttons.push_back({{"name", object.name()},
                           {"label", button->label},
                           {"x", r.x + r.width / 2},
                           {"y", r.y + r.height / 2}});
      });
    }
    state["buttons"] = std::move(buttons);
    return state.dump();
  }

  static Page& Of(void* data) { return *static_cast<Page*>(data); }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* data) {
    Page& page = Of(data);
    if (!page.touches) return EM_TRUE;
    const double seconds = event->timestamp / 1000.0;  // the page's clock, as performance.now()
    // Every touch still on the screen (Emscripten lists at most 32, the
    // lifted ones of a touchend among them). A finger of ours missing from
    // it has lifted: its own lift may have been one the list left out.
    std::array<int64_t, sizeof(EmscriptenTouchEvent::touches) / sizeof(EmscriptenTouchPoint)>
        onScreen{};
    size_t listed = 0;
    for (int i = 0; i < event->numTouches; ++i) {
      const EmscriptenTouchPoint& t = event->touches[i];
      const bool lifts = t.isChanged && (type == EMSCRIPTEN_EVENT_TOUCHEND ||
                                         type == EMSCRIPTEN_EVENT_TOUCHCANCEL);
      if (!lifts && listed < onScreen.size()) onScreen[listed++] = t.identifier;
      if (!t.isChanged) continue;
      const Vec2 at = page.CanvasPixels(t.clientX, t.clientY);
      switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
          page.Gesture();
          page.touches->Began(t.identifier, at, seconds);
          break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE: {
          // The moves the browser coalesced into this one come first.
          constexpr int kMaxCoalesced = 32;
          double path[3 * kMaxCoalesced];
          const int n = TakeCoalescedMoves(t.clientX, t.clientY, path, kMaxCoalesced);
          for (int k = 0; k < n; ++k) {
            page.touches->Moved(t.identifier, page.CanvasPixels(path[3 * k + 1], path[3 * k + 2]),
                                path[3 * k] / 1000.0);
          }
          page.touches->Moved(t.identifier, at, seconds);
          break;
        }
        case EMSCRIPTEN_EVENT_TOUCHEND:
          page.Gesture();
          page.touches->Ended(t.identifier, at, seconds);
          break;
        default:
          page.touches->Cancelled(t.identifier);
          break;
      }
    }
    page.touches->EndAllBut(std::span<const int64_t>(onScreen.data(), listed), seconds);
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touches
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* data) {
    Page& page = Of(data);
    if (!page.mouseAndKeys || event->button != 0) return EM_FALSE;
    const Vec2 at = page.CanvasPixels(event->clientX, event->clientY);
    const double seconds = event->timestamp / 1000.0;
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        page.Gesture();
        page.mouseAndKeys->MouseButton(true, at, seconds);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        page.mouseAndKeys->MouseButton(false, at, seconds);
        return EM_FALSE;
      default:
        page.mouseAndKeys->MouseMoved(at, seconds);
        return EM_FALSE;
    }
  }

  static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void* data) {
    Page& page = Of(data);
    if (!page.mouseAndKeys) return EM_FALSE;
    const std::string_view code = event->code;
    std::optional<SwipeDirection> direction;
    if (code == "ArrowUp" || code == "KeyW") direction = SwipeDirection::Up;
    if (code == "ArrowDown" || code == "KeyS") direction = SwipeDirection::Down;
    if (code == "ArrowLeft" || code == "KeyA") direction = SwipeDirection::Left;
    if (code == "ArrowRight" || code == "KeyD") direction = SwipeDirection::Right;
    if (!direction) return EM_FALSE;
    page.Gesture();
    // A held key is one swipe; it is timed from the key's own moment.
    if (!event->repeat) page.mouseAndKeys->SwipeKey(*direction, event->timestamp / 1000.0);
    return EM_TRUE;  // arrows do not scroll the page
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
    Of(data).SetHidden(event->hidden);
    return EM_FALSE;
  }

  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* data) {
    Page& page = Of(data);
    if (page.mouseAndKeys) page.mouseAndKeys->FocusLost();
    return EM_FALSE;
  }

  static EM_BOOL OnContextLostEvent(int, const void*, void* data) {
    Of(data).OnContextLost();
    return EM_TRUE;  // cancelled: the browser may give the context back
  }

  static EM_BOOL OnContextRestoredEvent(int, const void*, void* data) {
    Of(data).OnContextRestored();
    return EM_TRUE;
  }

  static void OnFrame(void* data) { Of(data).Frame(emscripten_get_now()); }
};

extern "C" EMSCRIPTEN_KEEPALIVE const char* lashline_page_state(void* page) {
  WebHost::Page& p = *static_cast<WebHost::Page*>(page);
  p.stateText = p.State();
  return p.stateText.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void lashline_pin_scene_scale(void* page, float scale) {
  static_cast<WebHost::Page*>(page)->PinSceneScale(scale);
}

WebHost::WebHost() = default;
WebHost::~WebHost() = default;

Result<std::unique_ptr<WebHost>> WebHost::Create(const WebSettings& settings) {
  std::unique_ptr<WebHost> host(new WebHost());
  host->page_ = std::make_unique<Page>();
  Page& page = *host->page_;
  page.settings = settings;

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  // Multisampling the whole canvas costs a phone most where its pixels are
  // smallest: at two device pixels per CSS pixel and more, a phone's edges
  // are left as drawn. Desktops keep it.
  const bool densePhone = TouchScreenOnly() && emscripten_get_device_pixel_ratio() >= 2;
  attributes.antialias = densePhone ? EM_FALSE : EM_TRUE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  // The renderer draws with WebGL 2 alone; turning on every extension the
  // browser offers costs a query of each before the first frame.
  attributes.enableExtensionsByDefault = EM_FALSE;
  // The canvas takes its size first, so the context's buffers are made
  // once, at that size (a resize after would make them again).
  page.FollowCanvasSize();
  page.context = emscripten_webgl_create_context(page.canvas(), &attributes);
  // The page's shell knows this line and says it to the player in its own words.
  if (page.context <= 0) return Fail("this browser offers no WebGL 2");
  char differ[256] = {};
  EarlyContextDifference(attributes.alpha, attributes.depth, attributes.stencil,
                         attributes.antialias, attributes.premultipliedAlpha,
                         attributes.preserveDrawingBuffer,
                         attributes.powerPreference == EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE,
                         attributes.failIfMajorPerformanceCaveat, differ, sizeof differ);
  if (differ[0]) {
    page.contextProblem = std::string("web: the page made the WebGL context with other ") + differ +
                          " than the game asks for; the game draws on it as made";
  }
  emscripten_webgl_make_context_current(page.context);

  RendererSettings rendererSettings;
  rendererSettings.assetsRoot = settings.assetsRoot;
  auto renderer = Renderer::Create(rendererSettings);
  if (!renderer) return Fail("cannot start the renderer: " + renderer.error());
  page.renderer = std::move(renderer).value();

  void* data = &page;
  const char* canvas = page.canvas();
  ListenForCoalescedMoves(canvas);
  emscripten_set_touchstart_callback(canvas, data, EM_TRUE, &Page::OnTouch);
  emscripten_set_touchmove_callback(canvas, data, EM_TRUE, &Page::OnTouch);
  emscripten_set_touchend_callback(canvas, data, EM_TRUE, &Page::OnTouch);
  emscripten_set_touchcancel_callback(canvas, data, EM_TRUE, &Page::OnTouch);
  emscripten_set_mousedown_callback(canvas, data, EM_TRUE, &Page::OnMouse);
  // Moves and the release are heard on the whole window, so a drag that
  // leaves the canvas still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, &Page::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, &Page::OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, &Page::OnKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, &Page::OnBlur);
  emscripten_set_visibilitychange_callback(data, EM_TRUE, &Page::OnVisibility);
  emscripten_set_webglcontextlost_callback(canvas, data, EM_TRUE, &Page::OnContextLostEvent);
  emscripten_set_webglcontextrestored_callback(canvas, data, EM_TRUE,
                                               &Page::OnContextRestoredEvent);
  EmscriptenVisibilityChangeEvent visibility;
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
    page.hidden = visibility.hidden;
  }
  return host;
}

int WebHost::displayRefreshRate() const {
  return page_->refreshRate;
}

void WebHost::Attach(Scene& scene) {
  Host::Attach(scene);
  Page& page = *page_;
  page.scene = &scene;
  page.input = &scene.Module<Input>();
  page.mouseAndKeys = std::make_unique<DesktopTouchSource>(*page.input);
  page.touches = std::make_unique<BrowserTouchSource>(*page.input);
  // Events carry the page's clock (performance.now(), milliseconds); the
  // frame being run started at the animation frame's moment on that clock.
  page.input->SetSourceClock([p = &page] { return p->frameStartMs / 1000.0; });
  if (!page.contextProblem.empty()) {
    scene.log().Error(page.contextProblem);
    page.contextProblem.clear();
  }
  page.width = page.height = 0;  // hands the size to the new Input
  page.FollowCanvasSize();
  scene.Module<Haptics>().SetDevice(std::make_unique<VibrationDevice>());
  // Web Audio through OpenAL, opened at the first gesture (Gesture); a
  // scene attached after one gets it at once.
  Audio& audio = scene.Module<Audio>();
  audio.SetPaused(page.hidden);
  if (page.audioOpened) {
    audio.SetDevice(OpenAlDevice::Open(scene.log()));
    audio.Unlock();
  }
  emscripten_webgl_make_context_current(page.context);
  if (page.renderer) page.InstallRenderer();
  PublishState(&page);
}

int WebHost::Run(Scene& scene) {
  if (page_->scene != &scene) Attach(scene);
  // The first frame is drawn now rather than at the next animation frame,
  // which would come up to a frame's time later with nothing left to do
  // before it: the browser shows the picture at its next refresh either
  // way. The animation frame after it is then one frame long, as after a
  // hidden page, and the refresh rate is measured from the ones after.
  Page& page = *page_;
  page.Frame(emscripten_get_now());
  page.lastFrameMs = -1;
  // The browser calls OnFrame once per animation frame from now on, after
  // this has returned (nothing on the caller's stack survives that).
  emscripten_set_main_loop_arg(&Page::OnFrame, page_.get(), 0, EM_FALSE);
  return 0;
}

#else  // not the browser build

struct WebHost::Page {};
WebHost::WebHost() = default;
WebHost::~WebHost() = default;

Result<std::unique_ptr<WebHost>> WebHost::Create(const WebSettings&) {
  return Fail("the web host runs only in the browser build");
}
int WebHost::displayRefreshRate() const {
  return 60;
}
void WebHost::Attach(Scene& scene) {
  Host::Attach(scene);
}
int WebHost::Run(Scene&) {
  return 1;
}

#endif

}  // namespace engine
