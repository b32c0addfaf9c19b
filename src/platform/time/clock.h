// Game time, frame time and time scale. Game time is the sum of scaled frame times;
// a time scale of 0 stands play still (timed waits and tweens on game time stop too).
#pragma once

#include <cstdint>

namespace tall {

class Clock {
 public:
  // Starts a frame of `unscaledDelta` seconds (clamped to maximumDeltaTime()).
  void beginFrame(float unscaledDelta);

  // Scaled game time in seconds since the clock started, as of the current frame.
  float time() const { return static_cast<float>(time_); }
  double timeExact() const { return time_; }
  // Scaled duration of the current frame; inside a fixed step, the fixed step.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  double unscaledTime() const { return unscaledTime_; }
  int64_t frameCount() const { return frameCount_; }

  float timeScale() const { return timeScale_; }
  // Negative scales are treated as 0.
  void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }

  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 1e-4f ? dt : 1e-4f; }
  float maximumDeltaTime() const { return maximumDelta_; }
  void setMaximumDeltaTime(float dt) { maximumDelta_ = dt; }
  // Game time of the fixed steps taken so far.
  double fixedTime() const { return fixedTime_; }

 private:
  friend class FrameLoop;

  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double fixedTime_ = 0.0;
  float deltaTime_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  float timeScale_ = 1.0f;
  float fixedDeltaTime_ = 0.02f;
  float maximumDelta_ = 1.0f / 3.0f;
  int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace tall
