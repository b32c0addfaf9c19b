// The analytics service: takes the build version, initialise requests and progression events and
// delivers them without ever blocking a frame, as NDJSON lines on disk and to an HTTP collector.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tall {

enum class ProgressionStatus { Start, Complete, Fail };
// "start", "complete", "fail".
const char* progressionStatusName(ProgressionStatus status);

// Where a collector listens: http or https, a host, a port and a path.
struct CollectorUrl {
  std::string scheme;  // "http" or "https"
  std::string host;
  int port = 0;
  std::string path;  // begins with '/'
  // "scheme://host:port", for clients and for log lines (the path may carry a key: never logged).
  std::string origin() const;
  // The whole URL again, as origin() and path.
  std::string text() const { return origin() + path; }
};
// Parses "http://host[:port][/path]" (or https). Nothing, with `error` saying what is wrong, for any
// other scheme, user info, an empty host, a bad port or spaces.
std::optional<CollectorUrl> parseCollectorUrl(std::string_view text, std::string& error);

// Takes the NDJSON lines that should reach the collector and delivers them in its own time; the
// native one posts them from a background thread, the web page's with fetch. Never blocks.
class AnalyticsUploader {
 public:
  virtual ~AnalyticsUploader() = default;
  // One NDJSON line, without its newline, after every line given before it.
  virtual void enqueue(std::string line) = 0;
  // What the uploader has to say to the debug log since the last call (the engine logs it on the
  // main thread: the log is not thread-safe).
  virtual std::vector<std::string> takeNotes() { return {}; }
};

struct AnalyticsConfig {
  // Every event is appended here as one JSON line; empty keeps no file.
  std::string ndjsonPath;
  // The collector; none sends nothing over the network.
  std::optional<CollectorUrl> collector;
  // Events not yet accepted by the collector, kept across runs; empty: ndjsonPath + ".pending".
  std::string pendingPath;
  // The NDJSON file is set aside as "<file>.1" (replacing the last one) once it would pass this.
  uint64_t maxFileBytes = 1u << 20;
  // Undelivered events beyond this many are dropped, oldest first, so that a dead collector
  // never fills the disk.
  size_t maxPendingEvents = 5000;
  size_t batchSize = 50;
  // Waits after a failed post: the first, doubled after each further failure up to the last.
  double retryFirstSeconds = 0.5;
  double retryMaxSeconds = 30.0;
  // Seconds allowed to connect, and to read the answer of, one post.
  double postTimeoutSeconds = 5.0;
  // At shutdown, how long a post in flight may still take before it is cut off.
  double shutdownGraceSeconds = 0.5;
  // The wall-clock time written into each line ("2026-12-25T13:42:17.123Z"); the system clock
  // unless a test sets one.
  std::function<std::string()> wallClock;
  // The play session written into each line; a fresh random one unless set.
  std::string sessionId;
};

// What the game asked of the service, as the trace shows it.
struct AnalyticsCall {
  std::string event;   // "buildVersion", "initialize", or the status of a progression event
  std::string value;   // the build version, or the progression label
};

class Analytics {
 public:
  Analytics();
  // Lines still queued because the service never started are written to the NDJSON file and kept
  // for the collector (the next run sends them); the uploader stops without waiting for an answer.
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Before the first initialise. A host may put its own uploader in (the web page's); otherwise a
  // collector in the config gets the native one, where the build has an HTTP client.
  void configure(AnalyticsConfig config);
  void setUploader(std::unique_ptr<AnalyticsUploader> uploader);

  void setBuildVersion(std::string version);
  // The first call starts delivery, writing the events queued until then; later calls do nothing more.
  void initialize();
  bool isInitialized() const { return initialized_; }
  // Queued until the service is initialised, then written and sent, in order.
  void progression(ProgressionStatus status, std::string label);

  // Logs what the uploader had to say; the engine calls it once a frame.
  void pump();

  // Hears every call as it is made (the trace). Returns an id for removeListener.
  int addListener(std::function<void(const AnalyticsCall&)> listener);
  void removeListener(int id);

  const std::optional<CollectorUrl>& collector() const { return config_.collector; }
  const std::string& sessionId() const { return config_.sessionId; }
  const std::string& buildVersion() const { return build_; }
  size_t queuedEvents() const { return queued_.size(); }

 private:
  struct Event {
    std::string time;
    ProgressionStatus status;
    std::string label;
    uint64_t seq;
  };
  std::string lineOf(const Event& e) const;
  void deliver(const Event& e);
  void announce(const AnalyticsCall& call);

  AnalyticsConfig config_;
  std::unique_ptr<AnalyticsUploader> uploader_;
  std::string build_;
  bool initialized_ = false;
  bool warnedFile_ = false;
  uint64_t nextSeq_ = 1;
  std::deque<Event> queued_;
  struct Listener {
    int id;
    std::function<void(const AnalyticsCall&)> fn;
  };
  std::vector<Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace tall
