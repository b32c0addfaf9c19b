#include "platform/render/adaptive_pixel_ratio.h"

#include <algorithm>

namespace tall {

namespace {

double capped(double deviceRatio) { return std::clamp(deviceRatio, 0.5, kMaxPixelRatio); }

// The lowest scale for that device: 1.5 pixels per point, or the device's own ratio when lower.
double floorScale(double deviceRatio) {
  const double full = capped(deviceRatio);
  return std::min(1.0, kMinAdaptivePixelRatio / full);
}

// A frame this much over or under the budget, averaged, counts as slow or as having headroom.
constexpr double kSlowFactor = 1.25;
constexpr double kQuickFactor = 1.1;
// How quickly the average follows the frames: about the last ten.
constexpr double kAverageWeight = 0.1;
// A step up that leads to a step down within this many frames was too much.
constexpr int kTrialFrames = 300;
constexpr int kLongestRaiseWait = 8 * AdaptivePixelRatio::kQuickFramesToRaise;

}  // namespace

double AdaptivePixelRatio::ratio(double deviceRatio) const {
  return capped(deviceRatio) * std::max(scale_, floorScale(deviceRatio));
}

bool AdaptivePixelRatio::addFrame(double seconds, double deviceRatio) {
  if (!(seconds > 0.0) || seconds > kStallSeconds) return false;
  average_ += (seconds - average_) * kAverageWeight;
  if (sinceRaise_ >= 0 && ++sinceRaise_ > kTrialFrames) sinceRaise_ = -1;  // the step up held

  const double before = ratio(deviceRatio);
  const double lowest = floorScale(deviceRatio);
  const double step = kPixelRatioStep / capped(deviceRatio);
  if (average_ > kBudgetSeconds * kSlowFactor) {
    quick_ = 0;
    if (++slow_ >= kSlowFramesToDrop && scale_ > lowest) {
      scale_ = std::max(lowest, scale_ - step);
      slow_ = 0;
      average_ = kBudgetSeconds;  // judge the new size on its own frames
      if (sinceRaise_ >= 0) raiseWait_ = std::min(kLongestRaiseWait, raiseWait_ * 2);
      sinceRaise_ = -1;
    }
  } else if (average_ < kBudgetSeconds * kQuickFactor) {
    slow_ = 0;
    if (++quick_ >= raiseWait_ && scale_ < 1.0) {
      scale_ = std::min(1.0, scale_ + step);
      quick_ = 0;
      sinceRaise_ = 0;
    }
  } else {
    slow_ = 0;
    quick_ = 0;
  }
  return ratio(deviceRatio) != before;
}

}  // namespace tall
