// Start-up of the executable, host-neutral apart from the host's creation.
//
// Order matters for the trace: the trace writer hangs on the log before the
// settings file is read (so a corrupt file's line is traced), and on the
// settings once they exist. The start scene is built with waking held back
// when --level must reach its context view before that view comes alive,
// since the whole start-up runs inside the view's Awake.
#include "app/lashline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/analytics_link.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include "app/command_line.h"
#include "app/game_types.h"
#include "app/stage_runner.h"
#include "app/swipe_bot.h"
#include "app/trace_writer.h"
#include "app/view_check.h"
#include "core/main_context_view.h"
#include "platform/host/host.h"
#include "platform/input/input.h"
#include "platform/publisher/publisher.h"
#include "platform/reflect/reflect.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "services/sound_service.h"

#ifndef LASHLINE_DEFAULT_ASSETS
#define LASHLINE_DEFAULT_ASSETS "assets"
#endif

namespace {

constexpr int kBadStart = 2;
constexpr const char* kStartScene = "Scenes/Main";
// The product's names, which the engine leaves to the application.
constexpr const char* kWindowTitle = "Lashline";
constexpr const char* kSettingsFolder = "lashline";  // under the XDG data folder
#if defined(__EMSCRIPTEN__)
constexpr const char* kLocalStorageKey = "lashline.settings";  // the browser's item
#endif

std::filesystem::path AssetsRoot(const CommandLine& options) {
  if (options.assetsDir) return *options.assetsDir;
  if (const char* env = std::getenv("LASHLINE_ASSETS"); env && *env) return env;
  return LASHLINE_DEFAULT_ASSETS;
}

/// The host the command line asks for, or null after telling `err` why not.
/// Without --headless it is the desktop window; with no display to open it
/// on, the message says how to play headless instead.
std::unique_ptr<engine::Host> MakeHost(const CommandLine& options, int frames, float frameTime,
                                       std::ostream& err) {
  const bool pictures = options.screenshotFile || options.screenshotDir;
  if (options.headless) {
    engine::HeadlessSettings settings;
    settings.frames = frames;
    settings.frameTime = frameTime;
    if (options.screenshotFile) settings.pictures.screenshotPath = *options.screenshotFile;
    if (options.screenshotDir) {
      settings.pictures.everyFrames = options.screenshotEvery;
      settings.pictures.sequenceDir = *options.screenshotDir;
    }
    if (options.width) settings.pictures.width = *options.width;
    if (options.height) settings.pictures.height = *options.height;
    settings.pictures.assetsRoot = AssetsRoot(options).string();
    auto host = engine::HeadlessHost::Create(settings);
    if (!host) {
      err << "lashline: " << host.error() << "\n";
      return nullptr;
    }
    return std::move(host).value();
  }
  if (pictures) {
    err << "lashline: --screenshot and --screenshot-every take pictures of a headless run; add "
           "--headless\n";
    return nullptr;
  }
#if defined(__EMSCRIPTEN__)
  // In the browser build the window is the page's canvas.
  engine::WebSettings web;
  web.assetsRoot = AssetsRoot(options).string();
  auto page = engine::WebHost::Create(web);
  if (!page) {
    err << "lashline: " << page.error() << "\n";
    return nullptr;
  }
  return std::move(page).value();
#endif
  engine::DesktopSettings settings;
  settings.title = kWindowTitle;
  if (options.width) settings.width = *options.width;
  if (options.height) settings.height = *options.height;
  if (options.framesGiven) settings.maxFrames = options.frames;
  settings.assetsRoot = AssetsRoot(options).string();
  auto host = engine::DesktopHost::Create(settings);
  if (host) return std::move(host).value();
  const engine::WindowFailure& failure = host.error();
  if (!failure.noDisplay) {
    err << "lashline: " << failure.message << "\n";
    return nullptr;
  }
  err << "lashline: cannot open the game window: " << failure.message << ".\n"
      << "Play headless instead (no window; the bot plays, pictures show what happened):\n"
      << "  lashline --headless --bot --frames 1200 --screenshot-every 60 shots\n"
      << "or run it on a machine with a display, or under a virtual one:\n"
      << "  xvfb-run -a -s \"-noreset -screen 0 1280x1024x24\" lashline\n";
  return nullptr;
}

/// --levels: frames until the runner has played its stages (the headless
/// host runs a fixed number of frames, so this loop stands in for it).
/// Exit status 0 only if every stage was won.
int PlayStages(engine::Scene& scene, const StageRunner& runner, const CommandLine& options,
               std::ostream& out) {
  const auto wallStart = std::chrono::steady_clock::now();
  const int64_t firstFrame = scene.time().frameCount();
  while (!runner.finished()) scene.Tick(options.frameTime);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  if (options.bench) {
    const int64_t frames = scene.time().frameCount() - firstFrame;
    out << "bench: " << frames << " frames (" << scene.time().time() << " s of game time) in "
        << wall.count() << " s: " << static_cast<int64_t>(frames / std::max(wall.count(), 1e-9))
        << " simulated frames per second\n";
  }
  return runner.allWon() ? 0 : 1;
}

/// The settings file, or in the browser the page's local storage. A
/// headless run without --settings (a bot run, the benchmark, a replay)
/// never touches the player's progress: it starts from fresh values in
/// memory, or from those a replayed recording started from.
std::unique_ptr<engine::Settings> MakeSettings(
    engine::Scene& scene, const CommandLine& options, const std::filesystem::path& settingsPath,
    const std::optional<std::map<std::string, int32_t>>& recorded) {
  if (!options.settingsFile && options.headless) {
    return std::make_unique<engine::Settings>(
        scene, std::make_unique<engine::MemorySettingsStore>(
                   recorded.value_or(std::map<std::string, int32_t>{})));
  }
#if defined(__EMSCRIPTEN__)
  if (!options.settingsFile) {
    return std::make_unique<engine::Settings>(
        scene, std::make_unique<engine::LocalStorageSettingsStore>(engine::MakeLocalStorage(),
                                                                   std::string(kLocalStorageKey)));
  }
#endif
  return std::make_unique<engine::Settings>(
      scene, std::make_unique<engine::FileSettingsStore>(settingsPath));
}

std::string SettingsText(const std::map<std::string, int32_t>& values) {
  return nlohmann::json(values).dump();
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && ca == cb;
}

/// Whether `path` is `folder` or lies inside it (links resolved as far as
/// they exist).
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return false;
  return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

/// Why the explicit --settings file cannot be used (it would be written
/// over an input of the run, or in a folder that is not there); empty when
/// it can.
std::string SettingsFileFault(const CommandLine& options) {
  namespace fs = std::filesystem;
  if (!options.settingsFile) return {};
  const fs::path file = *options.settingsFile;
  const std::string named = "--settings '" + file.string() + "'";
  if (options.touchesFile && SameFile(file, *options.touchesFile))
    return named + " is the --touches file; it would be overwritten";
  if (Inside(file, AssetsRoot(options)))
    return named + " is inside the assets folder " + AssetsRoot(options).string() +
           "; it would be overwritten";
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return named + ": there is no folder " + folder.string() + " (make it, or name another file)";
  return {};
}

/// Why an output of the run would write over one of its inputs before it is
/// read; empty when none does. `settings` is null when the run reads none.
std::string OutputOverInput(const CommandLine& options, const std::filesystem::path* settings) {
  std::vector<std::pair<std::string, std::filesystem::path>> inputs;
  if (settings) inputs.push_back({"the settings file", *settings});
  if (options.touchesFile) inputs.push_back({"the --touches file", *options.touchesFile});
  std::vector<std::pair<std::string, std::string>> outputs;
  if (options.traceFile) outputs.push_back({"--trace", *options.traceFile});
  if (options.screenshotFile) outputs.push_back({"--screenshot", *options.screenshotFile});
  if (options.recordFile) outputs.push_back({"--record", *options.recordFile});
  for (const auto& [option, output] : outputs) {
    for (const auto& [what, input] : inputs) {
      if (SameFile(output, input))
        return option + " '" + output + "' is " + what + "; it would be overwritten";
    }
  }
  if (options.screenshotDir) {
    for (const auto& [what, input] : inputs) {
      const bool inside =
          input.filename().string().starts_with("frame_") &&
          SameFile(input.parent_path().empty() ? "." : input.parent_path(), *options.screenshotDir);
      if (SameFile(*options.screenshotDir, input) || inside)
        return "--screenshot-every folder '" + *options.screenshotDir + "' holds " + what +
               "; it would be overwritten";
    }
  }
  return {};
}

// The members of ELevels that name a level template: None and End are
// markers, not levels (a forced None or End would give a stage that cannot
// be played).
bool IsLevelTemplate(int32_t value) {
  return value != static_cast<int32_t>(ELevels::None) &&
         value != static_cast<int32_t>(ELevels::End);
}

std::string LevelList(const engine::EnumInfo& info) {
  std::string list;
  for (const auto& [name, value] : info.members) {
    if (IsLevelTemplate(value)) list += (list.empty() ? "" : ", ") + name;
  }
  return list;
}

/// Everything a run keeps while its frames run, in the order it is made;
/// it goes in the reverse order (the bot and the trace before the scene,
/// the scene before its host). It lives on the heap: in the browser the
/// frames run after RunLashline has returned (see below).
struct Session {
  std::unique_ptr<engine::Host> host;
  engine::Scene scene;
  std::ofstream traceFile;
  std::unique_ptr<TraceWriter> trace;
  std::unique_ptr<StageRunner> runner;
  std::unique_ptr<SwipeBot> bot;
  std::unique_ptr<AnalyticsLink> analytics;
};

/// How long a replayed script runs on after its last event without
/// --frames: long enough to see where its last swipe led.
constexpr float kAfterScriptSeconds = 1;

#if defined(__EMSCRIPTEN__)
/// --levels in the browser (the page's ?bench): the stages are played a
/// slice of frames at a time, each slice at most kSliceSeconds of work,
/// and the browser gets the page back between slices, so the tab stays
/// responsive however many stages are asked for. The benchmark's time is
/// the time inside the slices.
struct SlicedStages {
  static constexpr double kSliceSeconds = 0.012;

  std::unique_ptr<Session> session;
  const StageRunner* runner = nullptr;
  bool bench = false;
  float frameTime = 1.0f / 60;
  std::ostream* out = nullptr;
  int64_t firstFrame = 0;
  double workSeconds = 0;

  static void Slice(void* data) {
    auto* run = static_cast<SlicedStages*>(data);
    engine::Scene& scene = run->session->scene;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> spent{0};
    while (!run->runner->finished() && spent.count() < kSliceSeconds) {
      scene.Tick(run->frameTime);
      spent = std::chrono::steady_clock::now() - start;
    }
    run->workSeconds += spent.count();
    if (!run->runner->finished()) return;
    emscripten_cancel_main_loop();
    if (run->bench) {
      const int64_t frames = scene.time().frameCount() - run->firstFrame;
      *run->out << "bench: " << frames << " frames (" << scene.time().time()
                << " s of game time) in " << run->workSeconds
                << " s: " << static_cast<int64_t>(frames / std::max(run->workSeconds, 1e-9))
                << " simulated frames per second\n"
                << std::flush;
    }
    delete run;
  }
};
#endif

/// The checks of the command line that need no scene; false after telling
/// `err` why the run cannot start.
bool CheckOptions(const CommandLine& options, const std::filesystem::path& settingsPath,
                  std::ostream& err) {
  if (options.levels && (!options.headless || options.screenshotFile || options.screenshotDir)) {
    err << "lashline: --levels plays headless and takes no pictures; add --headless, leave out "
           "--screenshot and --screenshot-every\n";
    return false;
  }
  if (std::string fault = SettingsFileFault(options); !fault.empty()) {
    err << "lashline: " << fault << "\n";
    return false;
  }
  const bool settingsOnDisk = options.settingsFile || !options.headless;
  if (std::string clash = OutputOverInput(options, settingsOnDisk ? &settingsPath : nullptr);
      !clash.empty()) {
    err << "lashline: " << clash << "\n";
    return false;
  }
  return true;
}

/// The touches a run plays and the frames it runs.
struct Timing {
  std::optional<engine::TouchScript> touches;
  float frameTime = 1.0f / 60;
  int frames = 0;
};

/// Reads the touch script and settles the frame time and count; false after
/// telling `err` why the run cannot start.
bool ReadTiming(const CommandLine& options, Timing& timing, std::ostream& err) {
  // A bad script stops the program before the game starts.
  std::optional<engine::TouchScript>& touches = timing.touches;
  if (options.touchesFile) {
    auto script = engine::TouchScript::Load(*options.touchesFile, options.frameTime);
    if (!script) {
      err << "lashline: --touches: " << script.error() << "\n";
      return false;
    }
    touches = std::move(script).value();
  }
  // A recording replays the session it was made in only at its frame time.
  float& frameTime = timing.frameTime;
  frameTime = options.frameTime;
  if (touches && touches->frameTime()) {
    if (options.frameTimeGiven && options.frameTime != *touches->frameTime()) {
      err << "lashline: --touches '" << *options.touchesFile << "' was recorded at --frame-time "
          << *touches->frameTime() << ", not the --frame-time " << options.frameTime
          << " given; leave out --frame-time to replay it\n";
      return false;
    }
    frameTime = *touches->frameTime();
    // Its quick swipes are laid out over the frames they will play in.
    if (frameTime != options.frameTime) {
      auto script = engine::TouchScript::Load(*options.touchesFile, frameTime);
      if (!script) {
        err << "lashline: --touches: " << script.error() << "\n";
        return false;
      }
      touches = std::move(script).value();
    }
  }
  int& frames = timing.frames;
  frames = options.frames;
  if (touches && !options.framesGiven) {
    // In doubles: a tiny frame time makes the second after a great many frames.
    const double after = std::ceil(kAfterScriptSeconds / double(frameTime));
    frames = static_cast<int>(std::min<double>(double(touches->lastFrame()) + 1 + after,
                                               double(engine::TouchScript::kMaxFrame)));
  }
  return true;
}

/// The level --level names, checked against the registered ELevels; false
/// after telling `err` which levels there are.
bool ReadForcedLevel(const CommandLine& options, const engine::TypeRegistry& types,
                     std::optional<ELevels>& forcedLevel, std::ostream& err) {
  if (!options.level) return true;
  const engine::EnumInfo* levels = types.FindEnum("ELevels");
  int32_t value = 0;
  if (!levels || !levels->ValueOf(*options.level, value) || !IsLevelTemplate(value)) {
    err << "lashline: --level '" << *options.level << "' is not a level (one of "
        << (levels ? LevelList(*levels) : std::string()) << ")\n";
    return false;
  }
  forcedLevel = static_cast<ELevels>(value);
  return true;
}

/// The start scene, built but not yet awake, with the forced level in place;
/// null after telling `err` why it cannot be built.
engine::GameObject* BuildStartScene(engine::Scene& scene, const std::optional<ELevels>& forcedLevel,
                                    std::ostream& err) {
  engine::Resources& resources = scene.Module<engine::Resources>();
  std::shared_ptr<const engine::Template> startScene = resources.LoadTemplate(kStartScene);
  if (!startScene) {
    err << "lashline: cannot read the start scene "
        << (resources.root() / (std::string(kStartScene) + ".json")) << "\n";
    return nullptr;
  }
  engine::GameObject* root = nullptr;
  {
    // Nothing wakes until the forced level is in place.
    engine::Scene::Construction holdBack(scene);
    root = resources.Instantiate(*startScene, nullptr);
  }
  if (!root) {
    err << "lashline: cannot build the start scene " << kStartScene << " (see the log)\n";
    return nullptr;
  }
  if (forcedLevel) {
    MainContextView* contextView = root->GetComponent<MainContextView>();
    if (!contextView) {
      err << "lashline: --level needs a MainContextView on the root of " << kStartScene << "\n";
      return nullptr;
    }
    contextView->debug = true;
    contextView->level = *forcedLevel;
  }
  return root;
}

int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLineResult parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    err << "lashline: " << parsed.error << "\n" << Usage();
    return kBadStart;
  }
  const CommandLine& options = parsed.options;
  if (options.help) {
    out << Usage();
    return 0;
  }
  const std::filesystem::path settingsPath = options.settingsFile
                                                 ? std::filesystem::path(*options.settingsFile)
                                                 : engine::DefaultSettingsPath(kSettingsFolder);
  if (!CheckOptions(options, settingsPath, err)) return kBadStart;

  Timing timing;
  if (!ReadTiming(options, timing, err)) return kBadStart;
  std::optional<engine::TouchScript>& touches = timing.touches;
  const float frameTime = timing.frameTime;
  const int frames = timing.frames;

  if (options.analyticsUrl) {
    if (std::string why = Quillfen::SorbSDK::Analytics::CheckCollectorUrl(*options.analyticsUrl);
        !why.empty()) {
      err << "lashline: --analytics " << why << "\n";
      return kBadStart;
    }
  }
  auto session = std::make_unique<Session>();
  session->host = MakeHost(options, frames, frameTime, err);
  if (!session->host) return kBadStart;
  engine::Host& host = *session->host;
  engine::Scene& scene = session->scene;
  // Standard output carries the results; the log goes to standard error,
  // and only its errors unless asked for everything.
  scene.log().SetEchoInfo(options.verbose);
  engine::TypeRegistry& types = scene.Module<engine::TypeRegistry>();
  RegisterGameTypes(types);
  RegisterGameAssetLoaders(scene.Module<engine::Resources>());

  std::optional<ELevels> forcedLevel;
  if (!ReadForcedLevel(options, types, forcedLevel, err)) return kBadStart;

  std::ofstream& traceFile = session->traceFile;
  const bool traceToOut = options.traceFile && *options.traceFile == "-";
  if (options.traceFile && !traceToOut) {
    traceFile.open(*options.traceFile, std::ios::out | std::ios::trunc);
    if (!traceFile) {
      err << "lashline: cannot write the trace file '" << *options.traceFile << "'\n";
      return kBadStart;
    }
  }
  scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();  // the publisher SDK comes up first
  // Declared after the scene, so it goes first and takes its observers off.
  std::unique_ptr<TraceWriter>& trace = session->trace;
  if (traceFile.is_open()) trace = std::make_unique<TraceWriter>(scene, traceFile);
  if (traceToOut) trace = std::make_unique<TraceWriter>(scene, out);

  const std::optional<std::map<std::string, int32_t>> recordedSettings =
      touches ? touches->settings() : std::nullopt;
  engine::Settings& settings =
      scene.SetModule(MakeSettings(scene, options, settingsPath, recordedSettings));
  // A recording replays its session only from the progress it started from.
  if (recordedSettings && settings.values() != *recordedSettings) {
    err << "lashline: --touches '" << *options.touchesFile << "' was recorded from the settings "
        << SettingsText(*recordedSettings) << ", but the settings file '" << settingsPath.string()
        << "' holds " << SettingsText(settings.values())
        << (options.settingsFile ? "; leave out --settings to replay it\n"
                                 : "; replay it with --headless, which starts from them\n");
    return kBadStart;
  }
  const std::map<std::string, int32_t> startSettings = settings.values();
  if (trace) trace->WatchSettings(settings);

  engine::Resources& resources = scene.Module<engine::Resources>();
  resources.SetRoot(AssetsRoot(options));
  host.Attach(scene);
  // Sound listens to the game from outside; its switch lives in the settings.
  scene.SetModule(std::make_unique<SoundService>(scene, options.mute));
  // Headless pictures have a size of their own: the interface is laid out
  // in it, whatever screen the touches assume.
  if (const auto size = host.pictureSize()) {
    scene.Module<engine::Ui>().SetViewportSize(size->first, size->second);
  }
  // Before the start-up, so the touch tracker is made for the script's screen;
  // the script's frame 0 is the first frame.
  if (touches) scene.Module<engine::Input>().Play(*touches);
  std::unique_ptr<engine::TouchRecorder> recorder;
  if (options.recordFile) {
    recorder = std::make_unique<engine::TouchRecorder>(scene);
    // The window's frames take what they take; only a headless run has a
    // frame time of its own to replay at.
    if (options.headless) recorder->SetFrameTime(frameTime);
    recorder->SetStartSettings(startSettings);
  }

  engine::GameObject* root = BuildStartScene(scene, forcedLevel, err);
  if (!root) return kBadStart;
  // The bot and its stage runner watch from the first stage load on, so
  // they exist before the start scene wakes; they go before the scene.
  std::unique_ptr<StageRunner>& runner = session->runner;
  std::unique_ptr<SwipeBot>& bot = session->bot;
  if (options.bot) {
    StageRunner::Settings runnerSettings;
    runnerSettings.stages = options.levels.value_or(0);
    runner = std::make_unique<StageRunner>(scene, runnerSettings);
    runner->onStageEnd = [&out](const StageRunner::StageResult& result) {
      out << StageRunner::Describe(result) << "\n" << std::flush;
    };
    bot = std::make_unique<SwipeBot>(scene);
  }
  std::unique_ptr<ViewCheck> viewCheck;
  if (options.checkView) {
    ViewCheck::Settings checkSettings;
    if (options.width) checkSettings.screenWidth = static_cast<float>(*options.width);
    if (options.height) checkSettings.screenHeight = static_cast<float>(*options.height);
    viewCheck = std::make_unique<ViewCheck>(scene, checkSettings);
    viewCheck->onStage = [&out, check = viewCheck.get()](const ViewCheck::StageFigures& stage) {
      for (const std::string& line : check->Describe(stage)) out << line << "\n";
      out << std::flush;
    };
  }
  if (options.analyticsUrl) {
    // A tool run without --settings keeps its queue in memory, off the player's files.
    std::optional<std::filesystem::path> queueFile;
    if (options.settingsFile || !options.headless)
      queueFile = AnalyticsLink::QueueFileBeside(settingsPath);
    session->analytics = std::make_unique<AnalyticsLink>(scene, *options.analyticsUrl, queueFile);
  }
  scene.Awaken(*root);

#if defined(__EMSCRIPTEN__)
  if (options.levels) {
    auto* run = new SlicedStages();
    run->runner = runner.get();
    run->bench = options.bench;
    run->frameTime = options.frameTime;
    run->out = &out;
    run->firstFrame = scene.time().frameCount();
    run->session = std::move(session);
    // Called again as soon as the browser has had its turn (not once per
    // animation frame, which a hidden tab would stop).
    emscripten_set_main_loop_arg(&SlicedStages::Slice, run, 0, EM_FALSE);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 1);
    return 0;
  }
#endif
  if (host.framesRunAfterRun()) {
    // The browser calls the frames from now on, after this returns; the
    // session is the page's for as long as the page is open.
    return session.release()->host->Run(scene);
  }
  int status = options.levels ? PlayStages(scene, *runner, options, out) : host.Run(scene);
  if (viewCheck) {
    viewCheck->Flush();
    const bool passed = viewCheck->passed();
    out << "view check: " << (passed ? "passed" : "FAILED") << "\n";
    if (!passed && status == 0) status = 1;
  }
  session->analytics.reset();  // the last events go out, and its log lines into the trace
  trace.reset();
  if (recorder) {
    std::ofstream record(*options.recordFile, std::ios::binary | std::ios::trunc);
    record << recorder->ScriptText();
    record.close();
    if (!record) {
      err << "lashline: the touches could not be written to '" << *options.recordFile << "'\n";
      status = std::max(status, 1);
    }
  }
  if (traceFile.is_open()) {
    traceFile.close();
    if (traceFile.fail()) {
      err << "lashline: the trace file '" << *options.traceFile
          << "' could not be written in full\n";
      status = std::max(status, 1);
    }
  }
  return status;
}

}  // namespace

int RunLashline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int status = RunGame(args, out, err);
  // The results are lost when standard output cannot take them (a full
  // disk, a closed pipe): that is a failed run, said once.
  out.flush();
  if (!out) {
    err << "lashline: the results could not be written to standard output\n";
    status = std::max(status, 1);
  }
  return status;
}
