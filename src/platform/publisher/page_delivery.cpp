// Problem: in the page there is no thread to send from, and a phone's page
// may be hidden or killed at any moment. Approach: the queue lives in the
// page's JavaScript and its localStorage item (the same JSON object as the
// native queue file); events go out with fetch(..., {keepalive: true}) as
// plain text (a simple request: no preflight), a failure backs off, the
// browser's "online" event retries at once, and when the page is hidden the
// front of the queue also goes by navigator.sendBeacon. A beacon's delivery
// is never known, so its events stay queued until a fetch is answered: at
// least once, made exactly once by the collector.
#include "platform/publisher/analytics_delivery.h"

#if defined(__EMSCRIPTEN__)

#include <emscripten/emscripten.h>

namespace Quillfen::SorbSDK::Analytics {

namespace {

// clang-format off
EM_JS(void, AnalyticsPageOpen, (const char* url, const char* storageKey, int batchSize), {
  var a = {url: UTF8ToString(url), key: UTF8ToString(storageKey), batch: batchSize,
           queue: [], high: 0, low: 0, next: 1, busy: false, failures: 0, timer: 0};
  var MAX_EVENTS = 2000;
  function rand32() { var b = new Uint32Array(1); crypto.getRandomValues(b); return b[0] | 0; }
  function hex32(n) { return ('00000000' + (n >>> 0).toString(16)).slice(-8); }
  try {
    var stored = JSON.parse(window.localStorage.getItem(a.key) || 'null');
    if (stored && Number.isInteger(stored.install_high) && Number.isInteger(stored.install_low) &&
        Number.isInteger(stored.next_sequence) && stored.next_sequence >= 1 &&
        Array.isArray(stored.events) && (stored.install_high | stored.install_low) !== 0) {
      a.high = stored.install_high | 0;
      a.low = stored.install_low | 0;
      a.next = stored.next_sequence;
      a.queue = stored.events.filter(function (e) {
        return e && Number.isInteger(e.seq) && e.seq < a.next && typeof e.kind === 'string';
      }).slice(-MAX_EVENTS);
    }
  } catch (e) {}
  if ((a.high | a.low) === 0) { a.high = rand32(); a.low = rand32() || 1; a.next = 1; a.queue = []; }
  a.install = hex32(a.high) + hex32(a.low);
  a.session = hex32(rand32()) + hex32(rand32());
  function save() {
    try {
      window.localStorage.setItem(a.key, JSON.stringify({install_high: a.high, install_low: a.low,
                                                         next_sequence: a.next, events: a.queue}));
    } catch (e) {}
  }
  function body(events) {
    return JSON.stringify({events: events.map(function (e) {
      return {install: a.install, session: e.session, seq: e.seq, kind: e.kind, level: e.level,
              template: e.template, time: e.time};
    })});
  }
  function acknowledge(last) {
    while (a.queue.length && a.queue[0].seq <= last) a.queue.shift();
    save();
  }
  function later() {
    a.failures++;
    a.timer = setTimeout(send, Math.min(30000, 250 * Math.pow(2, Math.min(a.failures - 1, 16))));
  }
  function send() {
    a.timer = 0;
    if (a.busy || !a.queue.length) return;
    a.busy = true;
    var batch = a.queue.slice(0, a.batch);
    var last = batch[batch.length - 1].seq;
    fetch(a.url, {method: 'POST', body: body(batch), keepalive: true, mode: 'cors',
                  headers: {'Content-Type': 'text/plain'}}).then(function (reply) {
      a.busy = false;
      var refused = reply.status >= 400 && reply.status < 500 && reply.status !== 408 &&
                    reply.status !== 429;
      if (reply.ok || refused) {
        if (refused) console.error('analytics: the collector refused ' + batch.length +
                                   ' events with HTTP ' + reply.status);
        a.failures = 0;
        acknowledge(last);
        if (a.queue.length) send();
      } else {
        later();
      }
    }, function () { a.busy = false; later(); });
  }
  function soon() {
    if (a.timer && a.failures === 0) return;
    if (a.timer) clearTimeout(a.timer);
    a.failures = 0;
    a.timer = setTimeout(send, 0);
  }
  window.addEventListener('online', soon);
  function beacon() {
    if (a.queue.length && navigator.sendBeacon)
      navigator.sendBeacon(a.url, new Blob([body(a.queue.slice(0, a.batch))], {type: 'text/plain'}));
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') beacon();
  });
  window.addEventListener('pagehide', beacon);
  a.push = function (kind, level, template, time) {
    a.queue.push({seq: a.next++, kind: kind, level: level, template: template, time: time,
                  session: a.session});
    if (a.queue.length > MAX_EVENTS) a.queue.shift();
    save();
    if (!a.timer && !a.busy) a.timer = setTimeout(send, 0);
  };
  window.lashlineAnalytics = a;
  if (a.queue.length) soon();
});

EM_JS(void, AnalyticsPagePush, (const char* kind, int level, const char* levelTemplate, double time), {
  if (window.lashlineAnalytics)
    window.lashlineAnalytics.push(UTF8ToString(kind), level, UTF8ToString(levelTemplate), time);
});
// clang-format on

class PageDelivery final : public EventSink {
 public:
  explicit PageDelivery(const CollectorSettings& settings) {
    AnalyticsPageOpen(settings.url.c_str(), settings.storageKey.c_str(),
                      static_cast<int>(settings.batchSize));
  }
  void Push(std::string_view kind, int32_t level, std::string levelTemplate,
            double gameTime) override {
    AnalyticsPagePush(std::string(kind).c_str(), level, levelTemplate.c_str(), gameTime);
  }
  std::vector<std::string> TakeNotes() override { return {}; }
};

}  // namespace

std::unique_ptr<EventSink> MakeCollectorDelivery(const CollectorSettings& settings) {
  return std::make_unique<PageDelivery>(settings);
}

}  // namespace Quillfen::SorbSDK::Analytics

#endif
