/*
 * Keeps the latest 60 frame and draw times in two rings that share one write position, and
 * averages them on request.
 */
#include "host/frame_times.h"

#include <cstdio>

namespace tall {

// From the 61st call on, the oldest pair is overwritten and count_ stays at 60.
void FrameTimes::add(double frameSeconds, double drawSeconds) {
  frame_[next_] = frameSeconds;
  draw_[next_] = drawSeconds;
  next_ = (next_ + 1) % kWindow;
  if (count_ < kWindow) ++count_;
}

namespace {
// Until the ring is full, only its first `count` slots hold times. Seconds become milliseconds:
// 0.016 and 0.018 average to 17.0.
double averageMs(const std::array<double, FrameTimes::kWindow>& values, size_t count) {
  if (count == 0) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i) sum += values[i];
  return sum / static_cast<double>(count) * 1000.0;
}
}  // namespace

double FrameTimes::averageFrameMs() const { return averageMs(frame_, count_); }
double FrameTimes::averageDrawMs() const { return averageMs(draw_, count_); }

std::string FrameTimes::text(int drawCalls) const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.1f ms/frame (draw %.1f ms), %d draw calls", averageFrameMs(), averageDrawMs(),
                drawCalls);
  return buf;
}

}  // namespace tall
