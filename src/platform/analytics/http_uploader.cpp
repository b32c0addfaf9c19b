#include "platform/analytics/http_uploader.h"

#if TALL_HAS_HTTPLIB

#include "platform/analytics/line_files.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tall {

namespace {

using Clock = std::chrono::steady_clock;

// Algorithm (the worker thread):
// 1. Take the lines the game queued; append them to the pending file and the pending list.
// 2. Past the cap, drop the oldest pending lines (and say so once per drop).
// 3. Post up to a batch of the oldest pending lines. A 2xx answer removes them from the list
//    and the file; anything else waits, from retryFirst doubling up to retryMax, and tries the
//    same batch again. Lines posted are never removed before the collector took them, and each
//    carries its session and sequence number, so a collector can tell a repeat from a new event.
// 4. Sleep until there is something to do or the uploader stops.
class HttpUploader final : public AnalyticsUploader {
 public:
  explicit HttpUploader(const AnalyticsConfig& config)
      : config_(config), client_(config.collector->origin()) {
    const auto timeout = std::chrono::duration<double>(config_.postTimeoutSeconds);
    client_.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client_.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client_.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client_.set_keep_alive(true);
    worker_ = std::thread([this] { run(); });
  }

  ~HttpUploader() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    // A post in flight gets a moment to hear its answer, so that events the collector took are
    // not sent again by the next run; then it is cut off rather than left to its timeout, and
    // cut off again until the worker is out, as it may have begun a post just after.
    finishedWake_.wait_for(lock, std::chrono::duration<double>(config_.shutdownGraceSeconds),
                           [this] { return finished_; });
    while (!finished_) {
      client_.stop();
      finishedWake_.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    worker_.join();
  }

  void enqueue(std::string line) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_.push_back(std::move(line));
    }
    wake_.notify_all();
  }

  std::vector<std::string> takeNotes() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(notes_);
    return out;
  }

 private:
  void note(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.push_back(std::move(text));
  }

  void savePending() {
    std::string error;
    if (!rewriteLines(config_.pendingPath, pending_, error)) note(error);
  }

  // Moves the queued lines into the pending list and its file; false once stopping.
  bool takeIncoming() {
    std::vector<std::string> fresh;
    bool stopping = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fresh.swap(incoming_);
      stopping = stopping_;
    }
    if (!fresh.empty()) {
      pending_.insert(pending_.end(), fresh.begin(), fresh.end());
      if (pending_.size() > config_.maxPendingEvents) {
        const size_t drop = pending_.size() - config_.maxPendingEvents;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(drop));
        note("the collector is behind: dropped the " + std::to_string(drop) + " oldest undelivered events (kept " +
             std::to_string(pending_.size()) + ")");
        savePending();
      } else if (!config_.pendingPath.empty()) {
        std::string error;
        if (!appendLines(config_.pendingPath, fresh, UINT64_MAX, error)) note(error);
      }
    }
    return !stopping;
  }

  bool post(size_t count) {
    std::string body;
    for (size_t i = 0; i < count; ++i) body += pending_[i] + "\n";
    httplib::Result result = client_.Post(config_.collector->path.c_str(), body, "application/x-ndjson");
    return result && result->status >= 200 && result->status < 300;
  }

  void run() {
    if (!config_.pendingPath.empty()) pending_ = readLines(config_.pendingPath);  // left by an earlier run
    double wait = config_.retryFirstSeconds;
    Clock::time_point nextTry = Clock::now();
    bool down = false;
    while (takeIncoming()) {
      if (!pending_.empty() && Clock::now() >= nextTry) {
        const size_t count = std::min(config_.batchSize, pending_.size());
        if (post(count)) {
          pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
          savePending();
          if (down) note("the collector answers again; " + std::to_string(pending_.size()) + " events still to send");
          down = false;
          wait = config_.retryFirstSeconds;
          continue;
        }
        if (!down) {
          note("the collector at " + config_.collector->origin() + " did not take the events; " +
               std::to_string(pending_.size()) + " kept on disk for a retry");
        }
        down = true;
        nextTry = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
        wait = std::min(wait * 2.0, config_.retryMaxSeconds);
      }
      std::unique_lock<std::mutex> lock(mutex_);
      auto ready = [this] { return stopping_ || !incoming_.empty(); };
      if (pending_.empty()) {
        wake_.wait(lock, ready);
      } else {
        wake_.wait_until(lock, nextTry, ready);
      }
    }
    // Stopping: whatever came in last is on disk for the next run (takeIncoming saved it).
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    finishedWake_.notify_all();
  }

  const AnalyticsConfig config_;
  httplib::Client client_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> incoming_;
  std::vector<std::string> notes_;
  bool stopping_ = false;
  bool finished_ = false;
  std::condition_variable finishedWake_;
  // The worker's own: lines not yet taken by the collector, oldest first, mirrored in the file.
  std::vector<std::string> pending_;
};

}  // namespace

std::unique_ptr<AnalyticsUploader> makeHttpUploader(const AnalyticsConfig& config) {
  if (!config.collector) return nullptr;
  return std::make_unique<HttpUploader>(config);
}

}  // namespace tall

#else

namespace tall {

std::unique_ptr<AnalyticsUploader> makeHttpUploader(const AnalyticsConfig&) { return nullptr; }

}  // namespace tall

#endif
