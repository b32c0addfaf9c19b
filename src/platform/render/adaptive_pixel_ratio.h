// How many drawing-buffer pixels a host draws per screen point: the device's full ratio (at most
// 3) while frames keep to their budget, lower (never under 1.5) while they run over it.
#pragma once

namespace tall {

inline constexpr double kMaxPixelRatio = 3.0;
inline constexpr double kMinAdaptivePixelRatio = 1.5;

// Fed the time between frames, it steps the ratio down by kPixelRatioStep after a run of slow
// frames and back up after a longer run with headroom; a step up that turns out too much is tried
// again only after twice the wait, so the ratio settles instead of swinging. Frames longer than
// kStallSeconds (a tab in the background, a stall) say nothing about drawing and are ignored.
class AdaptivePixelRatio {
 public:
  static constexpr double kBudgetSeconds = 1.0 / 60.0;
  static constexpr double kPixelRatioStep = 0.25;
  static constexpr double kStallSeconds = 0.25;
  static constexpr int kSlowFramesToDrop = 30;
  static constexpr int kQuickFramesToRaise = 180;

  // The ratio to draw at on a screen that offers `deviceRatio` pixels per point.
  double ratio(double deviceRatio) const;
  // One frame that took `seconds`; true when ratio() changed.
  bool addFrame(double seconds, double deviceRatio);

 private:
  double scale_ = 1.0;  // of the device's ratio (capped), from the floor's share up to 1
  double average_ = kBudgetSeconds;
  int slow_ = 0;
  int quick_ = 0;
  int raiseWait_ = kQuickFramesToRaise;
  int sinceRaise_ = -1;  // frames since the last step up; -1 when none is on trial
};

}  // namespace tall
