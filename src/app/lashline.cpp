// Start-up of the executable, host-neutral apart from the host's creation.
//
// Order matters for the trace: the trace writer hangs on the log before the
// settings file is read (so a corrupt file's line is traced), and on the
// settings once they exist. The start scene is built with waking held back
// when --level must reach its context view before that view comes alive,
// since the whole start-up runs inside the view's Awake.
#include "app/lashline.h"

#include <fstream>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/game_types.h"
#include "app/trace_writer.h"
#include "core/main_context_view.h"
#include "platform/host/host.h"
#include "platform/publisher/publisher.h"
#include "platform/reflect/reflect.h"
#include "platform/resources/resources.h"
#include "platform/settings/settings.h"

#ifndef LASHLINE_DEFAULT_ASSETS
#define LASHLINE_DEFAULT_ASSETS "assets"
#endif

namespace {

constexpr int kBadStart = 2;
constexpr const char* kStartScene = "Scenes/Main";

std::filesystem::path AssetsRoot(const CommandLine& options) {
  if (options.assetsDir) return *options.assetsDir;
  if (const char* env = std::getenv("LASHLINE_ASSETS"); env && *env) return env;
  return LASHLINE_DEFAULT_ASSETS;
}

std::string MemberList(const engine::EnumInfo& info) {
  std::string list;
  for (const auto& [name, value] : info.members) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

int RunLashline(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
  if (!options.headless) {
    err << "lashline: only the headless host is built so far; run with --headless\n" << Usage();
    return kBadStart;
  }

  engine::HeadlessSettings hostSettings;
  hostSettings.frames = options.frames;
  hostSettings.frameTime = options.frameTime;
  std::string hostError;
  std::unique_ptr<engine::Host> host = engine::HeadlessHost::Create(hostSettings, &hostError);
  if (!host) {
    err << "lashline: " << hostError << "\n";
    return kBadStart;
  }

  engine::Scene scene;
  engine::TypeRegistry& types = scene.Module<engine::TypeRegistry>();
  RegisterGameTypes(types);

  std::optional<ELevels> forcedLevel;
  if (options.level) {
    const engine::EnumInfo* levels = types.FindEnum("ELevels");
    int32_t value = 0;
    if (!levels || !levels->ValueOf(*options.level, value)) {
      err << "lashline: --level '" << *options.level << "' is not a level (one of "
          << (levels ? MemberList(*levels) : std::string()) << ")\n";
      return kBadStart;
    }
    forcedLevel = static_cast<ELevels>(value);
  }

  std::ofstream traceFile;
  if (options.traceFile) {
    traceFile.open(*options.traceFile, std::ios::out | std::ios::trunc);
    if (!traceFile) {
      err << "lashline: cannot write the trace file '" << *options.traceFile << "'\n";
      return kBadStart;
    }
  }
  scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();  // the publisher SDK comes up first
  // Declared after the scene, so it goes first and takes its observers off.
  std::unique_ptr<TraceWriter> trace;
  if (traceFile.is_open()) trace = std::make_unique<TraceWriter>(scene, traceFile);

  const std::filesystem::path settingsPath = options.settingsFile
                                                 ? std::filesystem::path(*options.settingsFile)
                                                 : engine::DefaultSettingsPath();
  engine::Settings& settings = scene.SetModule(std::make_unique<engine::Settings>(
      scene, std::make_unique<engine::FileSettingsStore>(settingsPath)));
  if (trace) trace->WatchSettings(settings);

  engine::Resources& resources = scene.Module<engine::Resources>();
  resources.SetRoot(AssetsRoot(options));
  host->Attach(scene);

  std::shared_ptr<const engine::Template> startScene = resources.LoadTemplate(kStartScene);
  if (!startScene) {
    err << "lashline: cannot read the start scene "
        << (resources.root() / (std::string(kStartScene) + ".json")) << "\n";
    return kBadStart;
  }
  engine::GameObject* root = nullptr;
  {
    // Nothing wakes until the forced level is in place.
    engine::Scene::Construction holdBack(scene);
    root = resources.Instantiate(*startScene, nullptr);
  }
  if (!root) {
    err << "lashline: cannot build the start scene " << kStartScene << " (see the log)\n";
    return kBadStart;
  }
  if (forcedLevel) {
    MainContextView* contextView = root->GetComponent<MainContextView>();
    if (!contextView) {
      err << "lashline: --level needs a MainContextView on the root of " << kStartScene << "\n";
      return kBadStart;
    }
    contextView->debug = true;
    contextView->level = *forcedLevel;
  }
  scene.Awaken(*root);

  const int status = host->Run(scene);
  trace.reset();
  return status;
}
