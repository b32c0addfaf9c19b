#include "platform/log/log.h"

#include <cstdio>
#include <memory>

namespace tall {
namespace {

struct ListenerEntry {
  int id = 0;
  LogListener fn;
  bool removed = false;
};

struct LogState {
  // Entries are heap-allocated so that adding a listener during delivery never moves the
  // std::function that is running; removed entries are swept once no delivery is under way.
  std::vector<std::unique_ptr<ListenerEntry>> listeners;
  int nextId = 1;
  int deliveryDepth = 0;
  bool toStderr = true;
};

// Built on first use, so code that logs from a static initialiser still finds it.
LogState& state() {
  static LogState s;
  return s;
}

void sweepRemoved(LogState& s) {
  std::erase_if(s.listeners, [](const std::unique_ptr<ListenerEntry>& e) { return e->removed; });
}

}  // namespace

void logLine(std::string_view line) {
  LogState& s = state();
  if (s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  ++s.deliveryDepth;
  // Only the listeners present when the line arrived hear it.
  const size_t count = s.listeners.size();
  for (size_t i = 0; i < count; ++i) {
    ListenerEntry& entry = *s.listeners[i];
    if (!entry.removed) entry.fn(line);
  }
  if (--s.deliveryDepth == 0) sweepRemoved(s);
}

void logError(std::string_view message) {
  std::string line = "error: ";
  line += message;
  logLine(line);
}

int addLogListener(LogListener listener) {
  LogState& s = state();
  auto entry = std::make_unique<ListenerEntry>();
  entry->id = s.nextId++;
  entry->fn = std::move(listener);
  s.listeners.push_back(std::move(entry));
  return s.listeners.back()->id;
}

void removeLogListener(int id) {
  LogState& s = state();
  for (auto& entry : s.listeners) {
    if (entry->id == id) entry->removed = true;
  }
  if (s.deliveryDepth == 0) sweepRemoved(s);
}

void setLogToStderr(bool enabled) { state().toStderr = enabled; }
bool logToStderr() { return state().toStderr; }

LogCapture::LogCapture(bool silenceStderr) : silenced_(silenceStderr), previousStderr_(logToStderr()) {
  if (silenced_) setLogToStderr(false);
  listenerId_ = addLogListener([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
  removeLogListener(listenerId_);
  if (silenced_) setLogToStderr(previousStderr_);
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
  int n = 0;
  for (const std::string& line : lines_) {
    if (line.find(text) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace tall
