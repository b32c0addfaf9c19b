// Watching a content folder for edits (the desktop host's hot reload): inotify on Linux, else a
// scan of modification times; a burst of writes is reported once, when it has settled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tall {

class FileWatcher {
 public:
  enum class Mode { Auto, Notify, Poll };
  // Watches every file below `root`, folders made later included. Auto takes inotify where the
  // system has it and polls otherwise; null with `error` when `root` is not a folder.
  static std::unique_ptr<FileWatcher> open(const std::string& root, Mode mode, std::string& error);
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // True once for each burst of changes, `settleSeconds` after its last change (an editor saves
  // in several steps; a reload in the middle would read half a file). `now` is any clock, seconds.
  bool changed(double now);
  Mode mode() const { return mode_; }
  // Between scans of modification times, when polling.
  static constexpr double kPollSeconds = 0.25;
  static constexpr double kSettleSeconds = 0.2;

 private:
  FileWatcher() = default;
  bool sawChange(double now);
  void watchTree(const std::string& dir);
  std::map<std::string, std::pair<int64_t, uintmax_t>> scan() const;

  std::string root_;
  Mode mode_ = Mode::Poll;
  int fd_ = -1;
  std::map<int, std::string> watches_;  // inotify watch descriptor -> folder
  std::map<std::string, std::pair<int64_t, uintmax_t>> snapshot_;  // path -> mtime (ns), size
  double nextPoll_ = 0.0;
  double lastChange_ = -1.0;  // < 0: nothing waiting
};

}  // namespace tall
