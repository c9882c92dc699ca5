// The headless host: frames as fast as possible, pictures on request.
//
// Pictures are the only reason a headless run touches GL. The offscreen
// context and the renderer are made when Run starts, after the start-up,
// and only if pictures were asked for, so the plain headless run needs no
// GL driver at all. Frames are rendered only when a picture is due; the
// renderer keeps no state between frames that would make a skipped frame
// show. A picture that cannot be made or written is an error line and a
// failed exit status, never a crash; the frames still run to the end, so
// the rest of the run (a trace, say) is not lost.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/host/host.h"
#include "platform/render/render.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace engine {

namespace {
constexpr int kMaxPictureSide = 8192;  // pixels, as the offscreen context allows
}  // namespace

#if defined(__EMSCRIPTEN__)

namespace {

// A run handed to the browser: it owns what the frames use and lets go of
// it, itself last, once the run is done. Nothing here touches the host that
// started it, which `finished` may end.
struct SlicedRun {
  Scene* scene = nullptr;
  float frameTime = 0;
  std::function<bool()> done;
  std::function<void(double)> finished;
  double workSeconds = 0;

  // In the page a clock read is a call out to JavaScript, about a hundredth
  // of a simulated frame; a slice reads it every few frames (a quarter of a
  // millisecond of frames) and once at its end.
  static constexpr int kFramesPerClockRead = 8;

  static void Slice(void* data) {
    auto* run = static_cast<SlicedRun*>(data);
    const auto start = std::chrono::steady_clock::now();
    auto spent = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool over = run->done();
    for (int frames = 1; !over; ++frames) {
      run->scene->Tick(run->frameTime);
      over = run->done();
      if (frames % kFramesPerClockRead == 0 && spent() >= Host::kSliceSeconds) break;
    }
    run->workSeconds += spent();
    if (!over) return;
    emscripten_cancel_main_loop();
    run->finished(run->workSeconds);
    delete run;
  }
};

}  // namespace

bool Host::RunUntil(Scene& scene, float frameTime, const std::function<bool()>& done,
                    const std::function<void(double seconds)>& finished) {
  auto* run = new SlicedRun{&scene, frameTime, done, finished};
  // Called again as soon as the browser has had its turn (not once per
  // animation frame, which a hidden tab would stop).
  emscripten_set_main_loop_arg(&SlicedRun::Slice, run, 0, EM_FALSE);
  emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 1);
  return false;
}

#else

bool Host::RunUntil(Scene& scene, float frameTime, const std::function<bool()>& done,
                    const std::function<void(double seconds)>& finished) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) scene.Tick(frameTime);
  finished(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return true;
}

#endif

std::string PictureSettings::Check() const {
  if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) {
    return "picture size must be 1..8192 pixels on each side, got " + std::to_string(width) + "x" +
           std::to_string(height);
  }
  if (everyFrames < 0) {
    return "pictures every K frames needs K of 1 or more, got " + std::to_string(everyFrames);
  }
  if (everyFrames > 0 && sequenceDir.empty()) return "pictures every K frames need a folder";
  return {};
}

std::string HeadlessSettings::Check() const {
  if (frames < 0) return "frames must be 0 or more, got " + std::to_string(frames);
  if (!(frameTime > 0) || !std::isfinite(frameTime)) {
    return "frame time must be a positive number of seconds, got " + std::to_string(frameTime);
  }
  if (displayRefreshRate <= 0) {
    return "display refresh rate must be positive, got " + std::to_string(displayRefreshRate);
  }
  return pictures.Check();
}

Result<std::unique_ptr<HeadlessHost>> HeadlessHost::Create(const HeadlessSettings& settings) {
  if (std::string fault = settings.Check(); !fault.empty()) return Fail(std::move(fault));
  return std::unique_ptr<HeadlessHost>(new HeadlessHost(settings));
}

int HeadlessHost::Run(Scene& scene) {
  const PictureSettings& pictures = settings_.pictures;
  std::unique_ptr<HeadlessContext> context;
  std::unique_ptr<Renderer> renderer;
  bool failed = false;
  if (pictures.wanted()) {
    std::string error;
    if (auto made = HeadlessContext::Create({pictures.width, pictures.height, 4})) {
      context = std::move(made).value();
      RendererSettings rendererSettings;
      rendererSettings.assetsRoot = pictures.assetsRoot;
      if (auto started = Renderer::Create(rendererSettings)) {
        renderer = std::move(started).value();
      } else {
        error = started.error();
      }
    } else {
      error = made.error();
    }
    if (!renderer) {
      scene.log().Error("headless pictures: no offscreen renderer: " + error);
      failed = true;
      context.reset();
    } else {
      // The interface measures its text (shrink to fit) while the frame is
      // built, before the first picture is drawn: it needs the font now.
      Overlay& overlay = scene.Module<Overlay>();
      if (!overlay.font()) overlay.SetFont(renderer->font());
    }
    if (renderer && pictures.everyFrames > 0) {
      std::error_code ec;
      std::filesystem::create_directories(pictures.sequenceDir, ec);
      if (ec) {
        scene.log().Error("headless pictures: cannot make the folder '" + pictures.sequenceDir +
                          "': " + ec.message());
        failed = true;
      }
    }
  }
  auto take = [&](const std::string& path) {
    if (!renderer) return;
    context->RenderFrame(*renderer, scene);
    std::string error;
    if (context->SavePng(path, error)) {
      ++picturesWritten_;
    } else {
      scene.log().Error("headless pictures: " + error);
      failed = true;
    }
  };

  for (int i = 0; i < settings_.frames; ++i) {
    scene.Tick(settings_.frameTime);
    ++framesRun_;
    if (pictures.everyFrames > 0 && framesRun_ % pictures.everyFrames == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06d.png", framesRun_);
      take((std::filesystem::path(pictures.sequenceDir) / name).string());
    }
  }
  if (!pictures.screenshotPath.empty()) take(pictures.screenshotPath);
  if (context) context->MakeCurrent();  // the renderer goes while its context is current
  renderer.reset();
  context.reset();
  return failed ? 1 : 0;
}

}  // namespace engine
