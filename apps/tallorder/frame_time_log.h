// Each frame's times, written as they come to a CSV file (`tallorder play --frame-times FILE`),
// for studying frame pacing: one line per frame, the whole frame and its simulation and drawing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tall {

class FrameTimeLog {
 public:
  FrameTimeLog() = default;
  ~FrameTimeLog();
  FrameTimeLog(const FrameTimeLog&) = delete;
  FrameTimeLog& operator=(const FrameTimeLog&) = delete;

  // Creates (or replaces) the file and writes its header; false with `error` naming the file.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  // One frame, in seconds: the wall time since the previous frame, the simulation, the drawing.
  void add(int64_t frame, double frameSeconds, double simSeconds, double drawSeconds);
  // Flushes and closes; false with `error` when the disk refused some of it.
  bool close(std::string& error);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace tall
