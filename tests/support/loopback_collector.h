// An analytics collector on the loopback interface, run by a test: it records the NDJSON lines
// posted to it, can refuse them (an HTTP error), or hold every request until released.
#pragma once

#if TALL_HAS_HTTPLIB

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tall::testing {

class LoopbackCollector {
 public:
  // Listens on a free port (or on `port`, to come back where an earlier one was).
  explicit LoopbackCollector(int port = 0) {
    server_.Post("/events", [this](const httplib::Request& req, httplib::Response& res) { onPost(req, res); });
    port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the server runs would be lost (and its thread never end).
    while (port_ > 0 && !server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackCollector() {
    release();
    server_.stop();
    thread_.join();
  }
  LoopbackCollector(const LoopbackCollector&) = delete;
  LoopbackCollector& operator=(const LoopbackCollector&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }

  // The next `n` posts get a 503 and are not recorded.
  void refuseNext(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = n;
  }
  // Every request from now on waits until release() (or the collector goes).
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }

  // Waits until `n` lines were recorded; false if that does not happen within `patience`
  // (a broken uploader; the tests do not time anything with it).
  bool waitForLines(size_t n, std::chrono::seconds patience = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return lines_.size() >= n; });
  }
  // Waits until a request is being held.
  bool waitForHeldRequest(std::chrono::seconds patience = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return held_ > 0; });
  }
  bool waitForRefusals(int n, std::chrono::seconds patience = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return refused_ >= n; });
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool stillHolding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_ && held_ > 0;
  }

 private:
  void onPost(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holding_; });
      --held_;
      res.status = 503;
      return;
    }
    if (refuse_ > 0) {
      --refuse_;
      ++refused_;
      changed_.notify_all();
      res.status = 503;
      return;
    }
    size_t start = 0;
    for (;;) {
      const size_t end = req.body.find('\n', start);
      if (end == std::string::npos) break;
      if (end > start) lines_.push_back(req.body.substr(start, end - start));
      start = end + 1;
    }
    changed_.notify_all();
    res.status = 204;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  int refuse_ = 0;
  int refused_ = 0;
  bool holding_ = false;
  int held_ = 0;
};

}  // namespace tall::testing

#endif
