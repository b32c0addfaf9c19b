/*
 * Writes frame times as CSV rows through stdio, where a null file_ means that no file is open and
 * turns add and close into no-ops.
 */
#include "frame_time_log.h"

#include <cerrno>
#include <cstring>

namespace tall {

FrameTimeLog::~FrameTimeLog() {
  if (file_) std::fclose(file_);
}

bool FrameTimeLog::open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "--frame-times: cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  path_ = path;
  std::fputs("frame,frame_ms,sim_ms,draw_ms\n", file_);
  return true;
}

void FrameTimeLog::add(int64_t frame, double frameSeconds, double simSeconds, double drawSeconds) {
  if (!file_) return;
  // stdio's own buffer: no allocation per frame.
  std::fprintf(file_, "%lld,%.4f,%.4f,%.4f\n", static_cast<long long>(frame), frameSeconds * 1000.0,
               simSeconds * 1000.0, drawSeconds * 1000.0);
}

bool FrameTimeLog::close(std::string& error) {
  if (!file_) return true;
  // ferror must be read before fclose ends the stream: it tells of earlier failed writes, fclose
  // of a failed last flush. file_ is cleared either way, so the destructor won't close it again.
  const bool failed = std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed || !closed) {
    error = "--frame-times: writing '" + path_ + "' failed";
    return false;
  }
  return true;
}

}  // namespace tall
