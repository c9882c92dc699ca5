// The trace writer: every observable event of a run as one JSON line.
//
// Approach: observers on the engine's own hooks (log sinks, dispatch
// observers, haptics and analytics observers, settings observers), so the
// game code stays unaware of the trace. Lines are ordered JSON objects with
// frame and game time first, flushed one by one, so a run that dies still
// leaves its trace up to that point. Payloads are written by their C++ type;
// a type the writer does not know is named, not dropped.
#include "app/trace_writer.h"

#include <any>
#include <cstdint>

#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "input/touch/finger_touch.h"
#include "platform/audio/audio.h"
#include "platform/haptics/haptics.h"
#include "platform/ioc/ioc.h"
#include "platform/publisher/publisher.h"
#include "platform/reflect/reflect.h"
#include "platform/settings/settings.h"

namespace {

nlohmann::ordered_json PayloadJson(const std::any& payload) {
  using nlohmann::ordered_json;
  if (!payload.has_value()) return nullptr;
  if (const auto* f = std::any_cast<float>(&payload)) return *f;
  if (const auto* d = std::any_cast<double>(&payload)) return *d;
  if (const auto* i = std::any_cast<int32_t>(&payload)) return *i;
  if (const auto* b = std::any_cast<bool>(&payload)) return *b;
  if (const auto* s = std::any_cast<std::string>(&payload)) return *s;
  if (const auto* model = std::any_cast<PrefabLoadModel>(&payload)) {
    return ordered_json{{"path", model->Path()}};
  }
  if (const auto* finger = std::any_cast<QuillfenTools::TouchInput::FingerTouch>(&payload)) {
    return ordered_json{
        {"id", finger->ID}, {"x", finger->ScreenPosition.x}, {"y", finger->ScreenPosition.y}};
  }
  if (const auto* dict = std::any_cast<std::shared_ptr<ModelDictionary>>(&payload)) {
    return ordered_json{{"dict", *dict ? (*dict)->Keys() : std::vector<std::string>()}};
  }
  return ordered_json{{"type", payload.type().name()}};
}

}  // namespace

TraceWriter::TraceWriter(engine::Scene& scene, std::ostream& out) : scene_(scene), out_(out) {
  logSink_ = scene.log().AddSink([this](engine::LogLevel level, std::string_view text) {
    auto line = Line("log");
    line["level"] = level == engine::LogLevel::Error ? "error" : "info";
    line["text"] = std::string(text);
    Write(line);
  });
  dispatchObserver_ =
      scene.Module<engine::ioc::DispatchObservers>().Add([this](const engine::ioc::EventRecord& r) {
        auto line = Line("dispatch");
        line["key"] = engine::ioc::KeyName(r.key(), scene_.Module<engine::TypeRegistry>());
        line["payload"] = PayloadJson(r.payload());
        Write(line);
      });
  hapticObserver_ = scene.Module<engine::Haptics>().AddObserver([this](engine::HapticKind kind) {
    auto line = Line("haptic");
    line["kind"] = std::string(engine::HapticKindName(kind));
    Write(line);
  });
  soundObserver_ = scene.Module<engine::Audio>().AddObserver(
      [this](std::string_view name, const engine::PlayParams&) {
        auto line = Line("sound");
        line["name"] = std::string(name);
        Write(line);
      });
  analyticsObserver_ = scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>().AddObserver(
      [this](Quillfen::SorbSDK::ProgressionEvent event, int32_t levelNumber) {
        auto line = Line("analytics");
        line["event"] = std::string(Quillfen::SorbSDK::ProgressionEventName(event));
        line["level"] = levelNumber;
        Write(line);
      });
}

TraceWriter::~TraceWriter() {
  scene_.log().RemoveSink(logSink_);
  if (auto* observers = scene_.FindModule<engine::ioc::DispatchObservers>())
    observers->Remove(dispatchObserver_);
  if (auto* haptics = scene_.FindModule<engine::Haptics>())
    haptics->RemoveObserver(hapticObserver_);
  if (auto* audio = scene_.FindModule<engine::Audio>()) audio->RemoveObserver(soundObserver_);
  if (auto* sdk = scene_.FindModule<Quillfen::SorbSDK::QuillfenSDKStartup>())
    sdk->RemoveObserver(analyticsObserver_);
  if (settings_ && scene_.FindModule<engine::Settings>() == settings_)
    settings_->RemoveObserver(settingsObserver_);
  out_.flush();
}

void TraceWriter::WatchSettings(engine::Settings& settings) {
  if (settings_) settings_->RemoveObserver(settingsObserver_);
  settings_ = &settings;
  settingsObserver_ =
      settings.AddObserver([this](const std::string& key, std::optional<int32_t> value) {
        auto line = Line("setting");
        line["key"] = key;
        line["value"] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
        Write(line);
      });
}

nlohmann::ordered_json TraceWriter::Line(const char* type) const {
  nlohmann::ordered_json line;
  line["frame"] = scene_.time().frameCount();
  line["time"] = scene_.time().time();
  line["type"] = type;
  return line;
}

void TraceWriter::Write(const nlohmann::ordered_json& line) {
  // Text from logs may hold bytes that are not UTF-8; keep them visible.
  out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out_.flush();
}
