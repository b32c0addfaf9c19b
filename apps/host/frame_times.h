// The frame-time readout of the desktop host: milliseconds per frame averaged over the last
// second or so, so the number holds still long enough to read.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace tall {

class FrameTimes {
 public:
  static constexpr size_t kWindow = 60;

  // One frame: the whole frame (wall time since the last one) and the part spent drawing.
  void add(double frameSeconds, double drawSeconds);
  double averageFrameMs() const;
  double averageDrawMs() const;
  size_t count() const { return count_; }
  // "16.7 ms/frame (draw 2.1 ms), 43 draw calls".
  std::string text(int drawCalls) const;

 private:
  std::array<double, kWindow> frame_{};
  std::array<double, kWindow> draw_{};
  size_t next_ = 0;
  size_t count_ = 0;
};

}  // namespace tall
