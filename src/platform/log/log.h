// The engine's debug log: plain text lines, written to stderr and handed to every listener.
// The headless host traces each line through a listener; tests collect them with LogCapture.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tall {

using LogListener = std::function<void(std::string_view line)>;

// Writes `line` plus '\n' to stderr (unless silenced), then hands `line` to every listener.
void logLine(std::string_view line);
// Logs "error: " followed by `message`, so faults stand out in a trace among ordinary lines.
void logError(std::string_view message);

// Returns an id for removeLogListener. A listener added while a line is being delivered
// first hears the next line.
int addLogListener(LogListener listener);
// A listener may remove itself or another one from inside its call; a removed listener
// hears nothing more, not even the rest of the current line's delivery. Unknown ids are ignored.
void removeLogListener(int id);

// Stderr output is on by default; the trace mode and noisy tests turn it off.
void setLogToStderr(bool enabled);
bool logToStderr();

// Collects every logged line while it lives (tests). Optionally silences stderr meanwhile,
// restoring the previous setting when it ends.
class LogCapture {
 public:
  explicit LogCapture(bool silenceStderr = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  // Whether any captured line contains `text`.
  bool contains(std::string_view text) const;
  // How many captured lines contain `text`.
  int count(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  int listenerId_ = 0;
  bool silenced_ = false;
  bool previousStderr_ = true;
};

}  // namespace tall
