// The publisher SDK's facade with its default back-end: a level record per
// level number, kept by the manager, each event told to the observers and
// then written as a log line. The static entry point is set and cleared by
// the start-up object only.
#include "platform/publisher/publisher.h"

#include <string>

namespace Quillfen::SorbSDK {

namespace {
// Not owned. Null until a start-up object sets it and again after that object is gone, so callers
// must allow for null.
Analytics::AnalyticsManager* gAnalytics = nullptr;  // the SDK's static entry point
}

Analytics::AnalyticsManager* QuillfenSDK::Analytics() {
  return gAnalytics;
}
void QuillfenSDK::SetAnalytics(Analytics::AnalyticsManager* manager) {
  gAnalytics = manager;
}

namespace Analytics {
std::string CheckCollectorUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos ||
      (url.substr(0, scheme) != "http" && url.substr(0, scheme) != "https"))
    return "needs an http:// or https:// address, got '" + url + "'";
  const size_t hostStart = scheme + 3;
  const size_t path = url.find('/', hostStart);
  if (path == std::string::npos || path == hostStart)
    return "needs a host and the collector's path (http://HOST:PORT/events/GAMEKEY), got '" + url +
           "'";
  for (char c : url) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // without the cast.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
      return "holds a space or a control character: '" + url + "'";
  }
  return {};
}
}  // namespace Analytics

// These names also go out as the event's kind and into the queue file, where Load accepts only
// "start", "complete" and "failed".
std::string_view ProgressionEventName(ProgressionEvent event) {
  switch (event) {
    case ProgressionEvent::Start:
      return "start";
    case ProgressionEvent::Complete:
      return "complete";
    case ProgressionEvent::Failed:
      return "failed";
  }
  return "unknown";
}

// The default back-end: a log line and the observers per event.
class QuillfenSDKStartup::Backend final : public Analytics::AnalyticsManager {
 public:
  explicit Backend(engine::Scene& scene) : scene_(scene), log_(scene.log()) {}

  // Makes the record at the first request. Nothing erases from levels_, so the reference stays
  // good as long as the back-end lives.
  Analytics::ILevel& GetLevel(int32_t levelNumber) override {
    auto& slot = levels_[levelNumber];
    if (!slot) slot = std::make_unique<Level>(*this, levelNumber);
    return *slot;
  }

  void Report(ProgressionEvent event, int32_t levelNumber) {
    // An observer may add or remove observers while it is called. The count taken here keeps new
    // ones from hearing this event, and the second test in the loop stops it at the end of a list
    // that has shrunk.
    const size_t count = observers_.size();
    for (size_t i = 0; i < count && i < observers_.size(); ++i) {
      // A copy, since a change to observers_ during the call could destroy the function while it
      // runs.
      Observer observer = observers_[i].observer;
      if (observer) observer(event, levelNumber);
    }
    log_.Info("analytics level " + std::to_string(levelNumber) + " " +
              std::string(ProgressionEventName(event)));
    if (delivery_) {
      delivery_->Push(ProgressionEventName(event), levelNumber,
                      levelTemplate_ ? levelTemplate_() : std::string(), scene_.time().time());
      // Notes from the background are picked up when an event is reported, so they may reach the
      // log well after they were made.
      LogNotes();
    }
  }

  void LogNotes() {
    if (!delivery_) return;
    for (const std::string& note : delivery_->TakeNotes()) log_.Info(note);
  }

  // Null while no collector is connected; Report then stops after the log line.
  std::unique_ptr<Analytics::EventSink> delivery_;
  std::function<std::string()> levelTemplate_;

  engine::Log& log() { return log_; }

  struct Entry {
    int id;
    Observer observer;
  };
  std::vector<Entry> observers_;
  // Only counts up, so an id kept after its removal never matches a later observer.
  int nextId_ = 1;

 private:
  class Level final : public Analytics::ILevel {
   public:
    Level(Backend& backend, int32_t number) : backend_(backend), number_(number) {}
    int32_t levelNumber() const override { return number_; }
    ILevel& ProgressionStart() override { return Report(ProgressionEvent::Start); }
    ILevel& ProgressionComplete() override { return Report(ProgressionEvent::Complete); }
    ILevel& ProgressionFailed() override { return Report(ProgressionEvent::Failed); }

   private:
    ILevel& Report(ProgressionEvent event) {
      backend_.Report(event, number_);
      // Returned so that calls can be chained.
      return *this;
    }
    Backend& backend_;
    int32_t number_;
  };

  engine::Scene& scene_;
  // Belongs to the scene, which must outlive this object.
  engine::Log& log_;
  std::map<int32_t, std::unique_ptr<Level>> levels_;
};

QuillfenSDKStartup::QuillfenSDKStartup(engine::Scene& scene)
    : backend_(std::make_unique<Backend>(scene)) {
  QuillfenSDK::SetAnalytics(backend_.get());
}

QuillfenSDKStartup::~QuillfenSDKStartup() {
  // Another start-up object may have put its own manager there since; that one is left alone.
  if (QuillfenSDK::Analytics() == backend_.get()) QuillfenSDK::SetAnalytics(nullptr);
}

void QuillfenSDKStartup::ConnectCollector(std::unique_ptr<Analytics::EventSink> delivery,
                                          std::function<std::string()> levelTemplate) {
  // The earlier delivery is closed and its last notes logged before anything about the new one. A
  // null `delivery` therefore just disconnects.
  DisconnectCollector();
  if (delivery) {
    // Only reported: the delivery is connected all the same, so its events are still queued.
    if (const std::string why = delivery->unableToSend(); !why.empty()) backend_->log().Error(why);
  }
  backend_->delivery_ = std::move(delivery);
  backend_->levelTemplate_ = std::move(levelTemplate);
  backend_->LogNotes();
}

void QuillfenSDKStartup::DisconnectCollector() {
  if (!backend_->delivery_) return;
  // Moved out first, so delivery_ is already null during Close, which can block for the exit wait.
  std::unique_ptr<Analytics::EventSink> delivery = std::move(backend_->delivery_);
  backend_->levelTemplate_ = nullptr;
  delivery->Close();  // waits for the last batches
  // Read after Close, so that notes from the last batches are included. LogNotes would find no
  // delivery_ by now.
  for (const std::string& note : delivery->TakeNotes()) backend_->log().Info(note);
}

Analytics::AnalyticsManager& QuillfenSDKStartup::analytics() {
  return *backend_;
}

int QuillfenSDKStartup::AddObserver(Observer observer) {
  int id = backend_->nextId_++;
  backend_->observers_.push_back({id, std::move(observer)});
  return id;
}

void QuillfenSDKStartup::RemoveObserver(int id) {
  // An unknown id removes nothing.
  std::erase_if(backend_->observers_, [id](const Backend::Entry& e) { return e.id == id; });
}

}  // namespace Quillfen::SorbSDK
