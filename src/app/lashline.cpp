// Start-up of the executable, the same whichever host runs: what differs
// between the desktop and the browser is asked of the host or taken from
// player_platform.h.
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
#include "app/command_line.h"
#include "app/game_types.h"
#include "app/player_platform.h"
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

// Each step of the start-up is a function of its own, never folded into the
// one that calls it: the page's WebAssembly is compiled a function at a
// time, when the function is first called, so a step folded in would make
// every start pay for the code of the options it did not take (the bot,
// the view check, the trace, the headless host's pictures).
#define LASHLINE_START_STEP [[gnu::noinline]]

constexpr int kBadStart = 2;
constexpr const char* kStartScene = "Scenes/Main";
// The product's names, which the engine leaves to the application.
constexpr const char* kWindowTitle = "Lashline";
constexpr const char* kSettingsFolder = "lashline";  // under the XDG data folder

std::filesystem::path AssetsRoot(const CommandLine& options) {
  if (options.assetsDir) return *options.assetsDir;
  if (const char* env = std::getenv("LASHLINE_ASSETS"); env && *env) return env;
  return LASHLINE_DEFAULT_ASSETS;
}

/// The host the command line asks for, or null after telling `err` why not.
/// Without --headless it is the player's window (the page's canvas in the
/// browser); with no display to open it on, the message says how to play
/// headless instead.
LASHLINE_START_STEP std::unique_ptr<engine::Host> MakeHost(const CommandLine& options, int frames,
                                                           float frameTime, std::ostream& err) {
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
  PlayerWindowRequest window;
  window.title = kWindowTitle;
  window.width = options.width;
  window.height = options.height;
  if (options.framesGiven) window.maxFrames = options.frames;
  window.assetsRoot = AssetsRoot(options).string();
  auto host = OpenPlayerWindow(window);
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

/// The player's progress store (the settings file, or in the browser the
/// page's local storage), or the --settings file. A headless run without
/// --settings (a bot run, the benchmark, a replay) never touches the
/// player's progress: it starts from fresh values in memory, or from those a
/// replayed recording started from.
LASHLINE_START_STEP std::unique_ptr<engine::Settings> MakeSettings(
    engine::Scene& scene, const CommandLine& options, const std::filesystem::path& settingsPath,
    const std::optional<std::map<std::string, int32_t>>& recorded) {
  if (!options.settingsFile && options.headless) {
    return std::make_unique<engine::Settings>(
        scene, std::make_unique<engine::MemorySettingsStore>(
                   recorded.value_or(std::map<std::string, int32_t>{})));
  }
  if (!options.settingsFile) {
    return std::make_unique<engine::Settings>(scene, PlayerProgressStore(settingsPath));
  }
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
/// it goes in the reverse order (the view check, the recorder, the bot and
/// the trace before the scene, the scene before its host). It lives on the
/// heap: in the browser the frames run after RunLashline has returned (see
/// Host::framesRunAfterRun and Host::RunUntil); `out` and `err` are then the
/// process's own streams, which outlive the page's frames.
struct Session {
  Session(const CommandLine& options, std::filesystem::path settingsPath, std::ostream& out,
          std::ostream& err)
      : options(options), settingsPath(std::move(settingsPath)), out(out), err(err) {}

  const CommandLine options;
  const std::filesystem::path settingsPath;
  std::ostream& out;
  std::ostream& err;

  std::unique_ptr<engine::Host> host;
  engine::Scene scene;
  std::ofstream traceFile;
  std::unique_ptr<TraceWriter> trace;
  std::unique_ptr<StageRunner> runner;
  std::unique_ptr<SwipeBot> bot;
  std::unique_ptr<AnalyticsLink> analytics;
  std::unique_ptr<engine::TouchRecorder> recorder;
  std::unique_ptr<ViewCheck> viewCheck;
};

/// How long a replayed script runs on after its last event without
/// --frames: long enough to see where its last swipe led.
constexpr float kAfterScriptSeconds = 1;

/// The checks of the command line that need no scene; false after telling
/// `err` why the run cannot start.
LASHLINE_START_STEP bool CheckOptions(const CommandLine& options,
                                      const std::filesystem::path& settingsPath,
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
LASHLINE_START_STEP bool ReadTiming(const CommandLine& options, Timing& timing, std::ostream& err) {
  // A bad script stops the program before the game starts.
  std::optional<engine::TouchScript>& touches = timing.touches;
  // The script's quick swipes are laid out over frames of `seconds`.
  const auto load = [&](float seconds) {
    auto script = engine::TouchScript::Load(*options.touchesFile, seconds);
    if (!script) {
      err << "lashline: --touches: " << script.error() << "\n";
      return false;
    }
    touches = std::move(script).value();
    return true;
  };
  if (options.touchesFile && !load(options.frameTime)) return false;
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
    // Laid out again over the frames it will play in.
    if (frameTime != options.frameTime && !load(frameTime)) return false;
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
LASHLINE_START_STEP bool ReadForcedLevel(const CommandLine& options,
                                         const engine::TypeRegistry& types,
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
LASHLINE_START_STEP engine::GameObject* BuildStartScene(engine::Scene& scene,
                                                        const std::optional<ELevels>& forcedLevel,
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

/// The host, and the scene with the game's types and asset loaders; null
/// after telling `err` why not.
LASHLINE_START_STEP std::unique_ptr<Session> MakeSession(const CommandLine& options,
                                                         const std::filesystem::path& settingsPath,
                                                         const Timing& timing, std::ostream& out,
                                                         std::ostream& err) {
  auto session = std::make_unique<Session>(options, settingsPath, out, err);
  session->host = MakeHost(options, timing.frames, timing.frameTime, err);
  if (!session->host) return nullptr;
  engine::Scene& scene = session->scene;
  // Standard output carries the results; the log goes to standard error,
  // and only its errors unless asked for everything.
  scene.log().SetEchoInfo(options.verbose);
  RegisterGameTypes(scene.Module<engine::TypeRegistry>());
  RegisterGameAssetLoaders(scene.Module<engine::Resources>());
  return session;
}

/// Opens the --trace file (or standard output for "-"), brings up the
/// publisher SDK and hangs the trace writer on the scene; false after
/// telling `err` the file cannot be written.
LASHLINE_START_STEP bool OpenTrace(Session& session) {
  const CommandLine& options = session.options;
  engine::Scene& scene = session.scene;
  const bool traceToOut = options.traceFile && *options.traceFile == "-";
  if (options.traceFile && !traceToOut) {
    session.traceFile.open(*options.traceFile, std::ios::out | std::ios::trunc);
    if (!session.traceFile) {
      session.err << "lashline: cannot write the trace file '" << *options.traceFile << "'\n";
      return false;
    }
  }
  scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();  // the publisher SDK comes up first
  // Made after the scene, so it goes first and takes its observers off.
  if (session.traceFile.is_open())
    session.trace = std::make_unique<TraceWriter>(scene, session.traceFile);
  if (traceToOut) session.trace = std::make_unique<TraceWriter>(scene, session.out);
  return true;
}

/// Reads the settings into the scene; the values they started from, or
/// none after telling `err` that a replayed recording started from others.
LASHLINE_START_STEP std::optional<std::map<std::string, int32_t>> OpenSettings(
    Session& session, const Timing& timing) {
  const CommandLine& options = session.options;
  engine::Scene& scene = session.scene;
  const std::optional<std::map<std::string, int32_t>> recorded =
      timing.touches ? timing.touches->settings() : std::nullopt;
  engine::Settings& settings =
      scene.SetModule(MakeSettings(scene, options, session.settingsPath, recorded));
  // A recording replays its session only from the progress it started from.
  if (recorded && settings.values() != *recorded) {
    session.err << "lashline: --touches '" << *options.touchesFile
                << "' was recorded from the settings " << SettingsText(*recorded)
                << ", but the settings file '" << session.settingsPath.string() << "' holds "
                << SettingsText(settings.values())
                << (options.settingsFile ? "; leave out --settings to replay it\n"
                                         : "; replay it with --headless, which starts from them\n");
    return std::nullopt;
  }
  if (session.trace) session.trace->WatchSettings(settings);
  return settings.values();
}

/// Hands the scene to the host, with its sound, the pictures' size, the
/// touches to play and the recorder of the touches made.
LASHLINE_START_STEP void AttachHost(Session& session,
                                    const std::optional<engine::TouchScript>& touches,
                                    float frameTime,
                                    const std::map<std::string, int32_t>& startSettings) {
  const CommandLine& options = session.options;
  engine::Scene& scene = session.scene;
  engine::Host& host = *session.host;
  scene.Module<engine::Resources>().SetRoot(AssetsRoot(options));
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
  if (options.recordFile) {
    session.recorder = std::make_unique<engine::TouchRecorder>(scene);
    // The window's frames take what they take; only a headless run has a
    // frame time of its own to replay at.
    if (options.headless) session.recorder->SetFrameTime(frameTime);
    session.recorder->SetStartSettings(startSettings);
  }
}

LASHLINE_START_STEP void AddBot(Session& session) {
  const CommandLine& options = session.options;
  engine::Scene& scene = session.scene;
  std::ostream& out = session.out;
  StageRunner::Settings runnerSettings;
  runnerSettings.stages = options.levels.value_or(0);
  session.runner = std::make_unique<StageRunner>(scene, runnerSettings);
  session.runner->onStageEnd = [&out](const StageRunner::StageResult& result) {
    out << StageRunner::Describe(result) << "\n" << std::flush;
  };
  session.bot = std::make_unique<SwipeBot>(scene);
}

LASHLINE_START_STEP void AddViewCheck(Session& session) {
  const CommandLine& options = session.options;
  engine::Scene& scene = session.scene;
  std::ostream& out = session.out;
  ViewCheck::Settings checkSettings;
  if (options.width) checkSettings.screenWidth = static_cast<float>(*options.width);
  if (options.height) checkSettings.screenHeight = static_cast<float>(*options.height);
  session.viewCheck = std::make_unique<ViewCheck>(scene, checkSettings);
  session.viewCheck->onStage =
      [&out, check = session.viewCheck.get()](const ViewCheck::StageFigures& stage) {
        for (const std::string& line : check->Describe(stage)) out << line << "\n";
        out << std::flush;
      };
}

LASHLINE_START_STEP void AddAnalyticsLink(Session& session) {
  const CommandLine& options = session.options;
  engine::Scene& scene = session.scene;
  // A tool run without --settings keeps its queue in memory, off the player's files.
  std::optional<std::filesystem::path> queueFile;
  if (options.settingsFile || !options.headless)
    queueFile = AnalyticsLink::QueueFileBeside(session.settingsPath);
  session.analytics = std::make_unique<AnalyticsLink>(scene, *options.analyticsUrl, queueFile);
}

/// The bot and its stage runner, the view check and the analytics link: they
/// watch from the first stage load on, so they exist before the start scene
/// wakes.
LASHLINE_START_STEP void AddWatchers(Session& session) {
  const CommandLine& options = session.options;
  if (options.bot) AddBot(session);
  if (options.checkView) AddViewCheck(session);
  if (options.analyticsUrl) AddAnalyticsLink(session);
}

/// After the frames: the view check's verdict, the last analytics events,
/// the trace and the recording written out. Returns the exit status, raised
/// from `status` when an output could not be written in full.
LASHLINE_START_STEP int FinishRun(Session& session, int status) {
  const CommandLine& options = session.options;
  if (session.viewCheck) {
    session.viewCheck->Flush();
    const bool passed = session.viewCheck->passed();
    session.out << "view check: " << (passed ? "passed" : "FAILED") << "\n";
    if (!passed && status == 0) status = 1;
  }
  session.analytics.reset();  // the last events go out, and its log lines into the trace
  session.trace.reset();
  if (session.recorder) {
    std::ofstream record(*options.recordFile, std::ios::binary | std::ios::trunc);
    record << session.recorder->ScriptText();
    record.close();
    if (!record) {
      session.err << "lashline: the touches could not be written to '" << *options.recordFile
                  << "'\n";
      status = std::max(status, 1);
    }
  }
  if (session.traceFile.is_open()) {
    session.traceFile.close();
    if (session.traceFile.fail()) {
      session.err << "lashline: the trace file '" << *options.traceFile
                  << "' could not be written in full\n";
      status = std::max(status, 1);
    }
  }
  return status;
}

/// --levels: frames until the runner has played its stages (the headless
/// host runs a fixed number of frames, so Host::RunUntil stands in for it),
/// then the end of the run. Exit status 0 only if every stage was won; 0 at
/// once where the frames run after this returns (the browser), where the
/// session goes when its stages are over.
LASHLINE_START_STEP int PlayStages(std::unique_ptr<Session> owned) {
  // Shared with the end of the run, which may come after this has returned.
  const std::shared_ptr<Session> session = std::move(owned);
  engine::Scene& scene = session->scene;
  const int64_t firstFrame = scene.time().frameCount();
  const auto status = std::make_shared<int>(0);
  const StageRunner* runner = session->runner.get();
  const bool over = session->host->RunUntil(
      scene, session->options.frameTime, [runner] { return runner->finished(); },
      [session, firstFrame, status](double seconds) {
        Session& s = *session;
        if (s.options.bench) {
          const engine::Time& time = s.scene.time();
          const int64_t frames = time.frameCount() - firstFrame;
          s.out << "bench: " << frames << " frames (" << time.time() << " s of game time) in "
                << seconds << " s: " << static_cast<int64_t>(frames / std::max(seconds, 1e-9))
                << " simulated frames per second\n"
                << std::flush;
        }
        *status = FinishRun(s, s.runner->allWon() ? 0 : 1);
      });
  return over ? *status : 0;
}

/// Wakes the start scene and runs the frames; the exit status.
LASHLINE_START_STEP int RunSession(std::unique_ptr<Session> session, engine::GameObject& root) {
  engine::Scene& scene = session->scene;
  scene.Awaken(root);
  if (session->options.levels) return PlayStages(std::move(session));
  engine::Host& host = *session->host;
  if (host.framesRunAfterRun()) {
    // The browser calls the frames from now on, after this returns; the
    // session is the page's for as long as the page is open.
    return session.release()->host->Run(scene);
  }
  return FinishRun(*session, host.Run(scene));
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
  if (options.analyticsUrl) {
    if (std::string why = Quillfen::SorbSDK::Analytics::CheckCollectorUrl(*options.analyticsUrl);
        !why.empty()) {
      err << "lashline: --analytics " << why << "\n";
      return kBadStart;
    }
  }

  std::unique_ptr<Session> session = MakeSession(options, settingsPath, timing, out, err);
  if (!session) return kBadStart;
  std::optional<ELevels> forcedLevel;
  if (!ReadForcedLevel(options, session->scene.Module<engine::TypeRegistry>(), forcedLevel, err))
    return kBadStart;
  if (!OpenTrace(*session)) return kBadStart;
  const std::optional<std::map<std::string, int32_t>> startSettings =
      OpenSettings(*session, timing);
  if (!startSettings) return kBadStart;
  AttachHost(*session, timing.touches, timing.frameTime, *startSettings);
  engine::GameObject* root = BuildStartScene(session->scene, forcedLevel, err);
  if (!root) return kBadStart;
  AddWatchers(*session);
  return RunSession(std::move(session), *root);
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
