/*
 * Turns progression calls into numbered JSON lines and sends each to a local file, an uploader or
 * both. Events that come before initialize wait in a queue; initialize creates the uploader if
 * needed and drains the queue, and later events go straight to deliver. Listeners hear each call
 * at once, whether or not it is queued. The configuration and any custom uploader belong before
 * initialize, which picks its uploader only once.
 */
#include "platform/analytics/analytics.h"

#include "platform/analytics/http_uploader.h"
#include "platform/analytics/line_files.h"
#include "platform/log/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace tall {

const char* progressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  // Reached only by a value outside the enum, which then reads as a start.
  return "start";
}

std::string CollectorUrl::origin() const { return scheme + "://" + host + ":" + std::to_string(port); }

std::optional<CollectorUrl> parseCollectorUrl(std::string_view text, std::string& error) {
  CollectorUrl url;
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos) {
    error = "expected http://host[:port][/path], found '" + std::string(text) + "'";
    return std::nullopt;
  }
  url.scheme = std::string(text.substr(0, sep));
  if (url.scheme != "http" && url.scheme != "https") {
    error = "only http and https collectors are supported, found scheme '" + url.scheme + "'";
    return std::nullopt;
  }
  std::string_view rest = text.substr(sep + 3);
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      error = "the collector URL holds a space or a control character";
      return std::nullopt;
    }
  }
  const size_t slash = rest.find('/');
  // With no slash the position is npos, and substr then takes all that is left.
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  // Only the part before the first slash is searched, so an @ in the path is accepted.
  if (authority.find('@') != std::string_view::npos) {
    error = "the collector URL must not carry a user name or password";
    return std::nullopt;
  }
  url.port = url.scheme == "https" ? 443 : 80;
  const size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    int value = 0;
    // At most five digits are allowed, so the sum below stays under 100000 and cannot overflow an
    // int for an accepted length.
    bool ok = !port.empty() && port.size() <= 5;
    for (char c : port) {
      if (c < '0' || c > '9') ok = false;
      else value = value * 10 + (c - '0');
    }
    if (!ok || value < 1 || value > 65535) {
      error = "the collector's port must be a number from 1 to 65535, found '" + std::string(port) + "'";
      return std::nullopt;
    }
    url.port = value;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) {
    error = "the collector URL has no host";
    return std::nullopt;
  }
  url.host = std::string(authority);
  return url;
}

namespace {

std::string systemWallClock() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  // The milliseconds within the current second: a count of 1234567 leaves 567.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return buf;
}

std::string randomSessionId() {
  std::random_device device;
  char buf[33];
  // Each round writes 8 hex digits and a terminator, which the next round overwrites. The last one
  // starts at 24 and ends exactly at the buffer's 33 bytes.
  for (int i = 0; i < 4; ++i) std::snprintf(buf + 8 * i, 9, "%08x", static_cast<unsigned>(device()));
  return buf;
}

}  // namespace

Analytics::Analytics() {
  config_.wallClock = systemWallClock;
  config_.sessionId = randomSessionId();
}

Analytics::~Analytics() {
  // Stop the uploader first: what it still holds is in its pending file already.
  uploader_.reset();
  // Events remain here only if initialize never ran, as it empties the queue and nothing is queued
  // after it.
  if (queued_.empty()) return;
  // Never started (a run that began at a level): keep the events rather than lose them.
  std::vector<std::string> lines;
  for (const Event& e : queued_) lines.push_back(lineOf(e));
  std::string error;
  if (!config_.ndjsonPath.empty()) appendLines(config_.ndjsonPath, lines, config_.maxFileBytes, error);
  if (config_.collector && !config_.pendingPath.empty()) {
    appendLines(config_.pendingPath, lines, config_.maxFileBytes, error);
  }
}

// Fills the gaps in the given settings before they replace the old ones. An empty session id keeps
// the current one, so reconfiguring does not split a session, and "events.ndjson" gives the
// pending file "events.ndjson.pending". Both counts are raised to at least 1.
void Analytics::configure(AnalyticsConfig config) {
  if (!config.wallClock) config.wallClock = systemWallClock;
  if (config.sessionId.empty()) config.sessionId = config_.sessionId;
  if (config.pendingPath.empty() && !config.ndjsonPath.empty()) config.pendingPath = config.ndjsonPath + ".pending";
  config.batchSize = std::max<size_t>(1, config.batchSize);
  config.maxPendingEvents = std::max<size_t>(1, config.maxPendingEvents);
  config_ = std::move(config);
}

void Analytics::setUploader(std::unique_ptr<AnalyticsUploader> uploader) {
  uploader_ = std::move(uploader);
}

void Analytics::announce(const AnalyticsCall& call) {
  // A listener may remove itself while it hears the call.
  const std::vector<Listener> snapshot = listeners_;
  for (const Listener& l : snapshot) l.fn(call);
}

void Analytics::setBuildVersion(std::string version) {
  build_ = std::move(version);
  announce({"buildVersion", build_});
}

void Analytics::initialize() {
  announce({"initialize", ""});
  // Repeated calls are still announced, but the set-up below happens once.
  if (initialized_) return;
  initialized_ = true;
  // An uploader given through setUploader takes precedence over the HTTP one.
  if (!uploader_ && config_.collector) {
    uploader_ = makeHttpUploader(config_);
    if (uploader_) {
      logLine("analytics: sending events to the collector at " + config_.collector->origin());
    } else {
      logLine("analytics: this build has no HTTP client; events are kept in " + config_.ndjsonPath);
    }
  }
  while (!queued_.empty()) {
    // Delivered before it is popped, because deliver works on a reference to the queue's front;
    // the oldest event goes first.
    deliver(queued_.front());
    queued_.pop_front();
  }
}

void Analytics::progression(ProgressionStatus status, std::string label) {
  announce({progressionStatusName(status), label});
  // The label is moved here, so the announcement above has to come first. Time and sequence number
  // are fixed now, even if the event then waits in the queue.
  Event e{config_.wallClock(), status, std::move(label), nextSeq_++};
  if (!initialized_) {
    queued_.push_back(std::move(e));
    return;
  }
  deliver(e);
}

// Build and session are read when the line is written, so a queued event carries the values in
// force at delivery, not those at the time of the call.
std::string Analytics::lineOf(const Event& e) const {
  // Written field by field, in this order, with the one JSON type of the engine.
  auto text = [](const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  return "{\"time\":" + text(e.time) + ",\"build\":" + text(build_) + ",\"status\":" +
         text(progressionStatusName(e.status)) + ",\"label\":" + text(e.label) + ",\"session\":" +
         text(config_.sessionId) + ",\"seq\":" + text(e.seq) + "}";
}

void Analytics::deliver(const Event& e) {
  const std::string line = lineOf(e);
  if (!config_.ndjsonPath.empty()) {
    std::string error;
    if (appendLines(config_.ndjsonPath, {line}, config_.maxFileBytes, error)) {
      // A successful write re-arms the warning, so the next run of failures is logged again.
      warnedFile_ = false;
    } else if (!warnedFile_) {
      warnedFile_ = true;  // once per run of failures, not once per event
      logError("analytics: " + error);
    }
  }
  // Independent of the file: a failed write does not keep the event from the uploader.
  if (uploader_) uploader_->enqueue(line);
}

void Analytics::pump() {
  if (!uploader_) return;
  // Taking the notes from the uploader here means they reach the log only when pump is called.
  for (const std::string& note : uploader_->takeNotes()) logLine("analytics: " + note);
}

int Analytics::addListener(std::function<void(const AnalyticsCall&)> listener) {
  listeners_.push_back({nextListener_, std::move(listener)});
  // Ids only count up, so the id of a removed listener is not handed out again.
  return nextListener_++;
}

void Analytics::removeListener(int id) {
  // An unknown id matches nothing and leaves the list as it is.
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
                   listeners_.end());
}

}  // namespace tall
