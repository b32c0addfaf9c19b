#include "web_analytics.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace tall {

namespace {

// The page keeps the lines it has not delivered in localStorage, written at once on every change,
// so that a reload, a closed tab or a collector that is down loses none of them: the next visit
// sends what the last one left. They go in batches, oldest first, with fetch (keepalive, so a batch
// under way survives the page); a line leaves the store only when the collector has accepted it.
// A failed post waits, doubling from 0.5 s up to 30 s, and the same batch goes again. More than
// 5000 undelivered lines drop the oldest, as the desktop's pending file does. When the page is
// hidden or goes away, the wait is cut short and what is left is posted at once.
EM_JS(void, tall_web_analytics_start, (const char* url), {
  const kKey = 'tallorder.analytics';
  const kMax = 5000;
  const a = Module.tallAnalytics = {url: UTF8ToString(url), queue: [], busy: false, wait: 500, timer: 0};
  try {
    const saved = JSON.parse(window.localStorage.getItem(kKey) || '[]');
    if (Array.isArray(saved)) a.queue = saved.filter(function(l) { return typeof l === 'string'; }).slice(-kMax);
  } catch (e) {
    console.warn('tallorder: the analytics events kept from the last visit could not be read:', e);
  }
  a.store = function() {
    try {
      if (a.queue.length > 0) window.localStorage.setItem(kKey, JSON.stringify(a.queue));
      else window.localStorage.removeItem(kKey);
    } catch (e) {
      // Full or switched off: the lines still go out while the page lives.
    }
  };
  a.send = function() {
    if (a.busy || a.timer || a.queue.length === 0) return;
    const count = Math.min(50, a.queue.length);
    const batch = a.queue.slice(0, count);
    a.busy = true;
    fetch(a.url, {'method': 'POST', 'body': batch.join('\n') + '\n', 'keepalive': true,
                  'headers': {'Content-Type': 'application/x-ndjson'}})
        .then(function(r) { if (!r.ok) throw new Error('HTTP ' + r.status); })
        .then(function() {
          // Lines dropped past the cap meanwhile were the oldest: remove only what is still there.
          let sent = 0;
          while (sent < batch.length && a.queue[0] === batch[sent]) { a.queue.shift(); ++sent; }
          a.store();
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
  a.add = function(line) {
    a.queue.push(line);
    if (a.queue.length > kMax) a.queue.splice(0, a.queue.length - kMax);
    a.store();
    a.send();
  };
  a.flush = function() {
    if (a.timer) {
      clearTimeout(a.timer);
      a.timer = 0;
    }
    a.send();
  };
  document.addEventListener('visibilitychange', function() { if (document.visibilityState === 'hidden') a.flush(); });
  window.addEventListener('pagehide', a.flush);
  a.send();
});

EM_JS(void, tall_web_analytics_enqueue, (const char* line), { Module.tallAnalytics.add(UTF8ToString(line)); });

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
