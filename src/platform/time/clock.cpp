/*
 * Clamps before scaling: by default a 2 s stall advances unscaled time by 1/3 s.
 */
#include "platform/time/clock.h"

#include <algorithm>

namespace tall {

void Clock::beginFrame(float unscaledDelta) {
  unscaledDelta_ = std::clamp(unscaledDelta, 0.0f, maximumDelta_);
  deltaTime_ = unscaledDelta_ * timeScale_;
  unscaledTime_ += unscaledDelta_;
  time_ += deltaTime_;
  ++frameCount_;
}

}  // namespace tall
