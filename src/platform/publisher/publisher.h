// publisher: the facade of the publisher's SDK, as far as the game uses it.
//
// The game reports level progression through the SDK's analytics manager:
//
//   QuillfenSDK::Analytics()->GetLevel(3).ProgressionStart();
//
// QuillfenSDK::Analytics() is the SDK's one static entry point; it is empty
// until the SDK's start-up object sets it. The start-up object here is a
// scene module (scene.Module<QuillfenSDKStartup>()): it creates the default
// back-end, which tells its observers (the trace) of each event and then
// writes an ordinary log line ("analytics level 3 start"), publishes it as
// QuillfenSDK::Analytics(), and clears that again when it goes (if it is
// still its own). A level record stays valid as long as its manager.
//
// Connected to a collector (ConnectCollector), the back-end also hands each
// event to the delivery (analytics_delivery.h) with the level template in
// play and the game time; the delivery's notes become log lines, and a
// delivery unable to send at all (no libcurl) one error line.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/publisher/analytics_delivery.h"
#include "platform/scene/scene.h"

namespace Quillfen::SorbSDK {

namespace Analytics {

/// The SDK's record of one level; each call reports one event and returns the record.
class ILevel {
 public:
  virtual ~ILevel() = default;
  virtual int32_t levelNumber() const = 0;
  virtual ILevel& ProgressionStart() = 0;
  virtual ILevel& ProgressionComplete() = 0;
  virtual ILevel& ProgressionFailed() = 0;
};

class AnalyticsManager {
 public:
  virtual ~AnalyticsManager() = default;
  /// The record of level `levelNumber` (one-based), created on first use.
  virtual ILevel& GetLevel(int32_t levelNumber) = 0;
};

}  // namespace Analytics

class QuillfenSDK {
 public:
  /// The analytics manager, or null before the start-up object has run.
  static ::Quillfen::SorbSDK::Analytics::AnalyticsManager* Analytics();
  static void SetAnalytics(::Quillfen::SorbSDK::Analytics::AnalyticsManager* manager);
};

enum class ProgressionEvent { Start, Complete, Failed };
/// "start", "complete", "failed".
std::string_view ProgressionEventName(ProgressionEvent event);

/// The SDK's start-up object: scene.Module<QuillfenSDKStartup>().
class QuillfenSDKStartup {
 public:
  using Observer = std::function<void(ProgressionEvent event, int32_t levelNumber)>;

  explicit QuillfenSDKStartup(engine::Scene& scene);
  ~QuillfenSDKStartup();
  QuillfenSDKStartup(const QuillfenSDKStartup&) = delete;
  QuillfenSDKStartup& operator=(const QuillfenSDKStartup&) = delete;

  ::Quillfen::SorbSDK::Analytics::AnalyticsManager& analytics();

  int AddObserver(Observer observer);
  void RemoveObserver(int id);

  /// From now on every event also goes to `delivery`; `levelTemplate` names
  /// the level template in play ("" when none). Replaces an earlier one.
  void ConnectCollector(std::unique_ptr<Analytics::EventSink> delivery,
                        std::function<std::string()> levelTemplate);
  /// Ends the delivery (which may wait for the collector, see its
  /// settings) and logs what it had to say. Also done, without the log
  /// lines, when the start-up object goes.
  void DisconnectCollector();

 private:
  class Backend;
  std::unique_ptr<Backend> backend_;
};

}  // namespace Quillfen::SorbSDK
