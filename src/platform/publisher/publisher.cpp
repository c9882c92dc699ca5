// The publisher SDK's facade with its default back-end: a level record per
// level number, kept by the manager, each event told to the observers and
// then written as a log line. The static entry point is set and cleared by
// the start-up object only.
#include "platform/publisher/publisher.h"

#include <string>

namespace Quillfen::SorbSDK {

namespace {
Analytics::AnalyticsManager* gAnalytics = nullptr;  // the SDK's static entry point
}

Analytics::AnalyticsManager* QuillfenSDK::Analytics() {
  return gAnalytics;
}
void QuillfenSDK::SetAnalytics(Analytics::AnalyticsManager* manager) {
  gAnalytics = manager;
}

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
  explicit Backend(engine::Log& log) : log_(log) {}

  Analytics::ILevel& GetLevel(int32_t levelNumber) override {
    auto& slot = levels_[levelNumber];
    if (!slot) slot = std::make_unique<Level>(*this, levelNumber);
    return *slot;
  }

  void Report(ProgressionEvent event, int32_t levelNumber) {
    const size_t count = observers_.size();
    for (size_t i = 0; i < count && i < observers_.size(); ++i) {
      Observer observer = observers_[i].observer;
      if (observer) observer(event, levelNumber);
    }
    log_.Info("analytics level " + std::to_string(levelNumber) + " " +
              std::string(ProgressionEventName(event)));
  }

  struct Entry {
    int id;
    Observer observer;
  };
  std::vector<Entry> observers_;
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
      return *this;
    }
    Backend& backend_;
    int32_t number_;
  };

  engine::Log& log_;
  std::map<int32_t, std::unique_ptr<Level>> levels_;
};

QuillfenSDKStartup::QuillfenSDKStartup(engine::Scene& scene)
    : backend_(std::make_unique<Backend>(scene.log())) {
  QuillfenSDK::SetAnalytics(backend_.get());
}

QuillfenSDKStartup::~QuillfenSDKStartup() {
  if (QuillfenSDK::Analytics() == backend_.get()) QuillfenSDK::SetAnalytics(nullptr);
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
  std::erase_if(backend_->observers_, [id](const Backend::Entry& e) { return e.id == id; });
}

}  // namespace Quillfen::SorbSDK
