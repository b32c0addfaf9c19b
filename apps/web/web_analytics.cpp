#include "web_analytics.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace tall {

namespace {

// The page keeps the lines it has not delivered (a tab has no disk of its own for them) and
// posts them in batches, oldest first; a failed post waits, doubling from 0.5 s up to 30 s, and
// the same batch goes again. More than 5000 undelivered lines drop the oldest. When the page is
// hidden or closed whatever is left goes in one beacon, which the browser delivers after the page.
EM_JS(void, tall_web_analytics_start, (const char* url), {
  const a = Module.tallAnalytics = {url: UTF8ToString(url), queue: [], busy: false, wait: 500, timer: 0};
  a.send = function() {
    if (a.busy || a.timer || a.queue.length === 0) return;
    const count = Math.min(50, a.queue.length);
    const body = a.queue.slice(0, count).join('\n') + '\n';
    a.busy = true;
    fetch(a.url, {method: 'POST', body: body, keepalive: true, headers: {'Content-Type': 'application/x-ndjson'}})
        .then(function(r) { if (!r.ok) throw new Error('HTTP ' + r.status); })
        .then(function() {
          a.queue.splice(0, count);
          a.wait = 500;
          a.busy = false;
          a.send();
        })
        .catch(function() {
          a.busy = false;
          a.timer = setTimeout(function() { a.timer = 0; a.send(); }, a.wait);
          a.wait = Math.min(a.wait * 2, 30000);
        });
  };
  a.beacon = function() {
    if (a.queue.length === 0 || !navigator.sendBeacon) return;
    const body = new Blob([a.queue.join('\n') + '\n'], {type: 'application/x-ndjson'});
    if (navigator.sendBeacon(a.url, body)) a.queue.length = 0;
  };
  document.addEventListener('visibilitychange', function() { if (document.visibilityState === 'hidden') a.beacon(); });
  window.addEventListener('pagehide', a.beacon);
});

EM_JS(void, tall_web_analytics_enqueue, (const char* line), {
  const a = Module.tallAnalytics;
  a.queue.push(UTF8ToString(line));
  if (a.queue.length > 5000) a.queue.splice(0, a.queue.length - 5000);
  a.send();
});

class WebUploader final : public AnalyticsUploader {
 public:
  explicit WebUploader(const std::string& url) { tall_web_analytics_start(url.c_str()); }
  void enqueue(std::string line) override { tall_web_analytics_enqueue(line.c_str()); }
};

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* engine) {
  static_cast<Engine*>(engine)->social.setGameShown(!event->hidden);
  return EM_FALSE;
}

}  // namespace

void installWebAnalytics(Engine& engine) {
  if (const std::optional<CollectorUrl>& collector = engine.analytics.collector()) {
    engine.analytics.setUploader(std::make_unique<WebUploader>(collector->text()));
  }
  emscripten_set_visibilitychange_callback(&engine, EM_FALSE, onVisibility);
}

void removeWebAnalytics() { emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr); }

}  // namespace tall
