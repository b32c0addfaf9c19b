// One frame, in this order:
//   1. the clock advances; input is read (begin-frame hooks)
//   2. first frames of components that became active since the last frame
//   3. fixed steps (physics) with their callbacks, as many as the scaled time asks for
//   4. first frames again (for components that physics callbacks activated), frame ticks
//   5. routines whose timed waits are over or whose conditions hold
//   6. late frame ticks
//   7. tweens
//   8. drawing
//   9. routines waiting for the end of the frame
//  10. pending destroys, then pending scene loads
#pragma once

#include "platform/core/world.h"
#include "platform/time/clock.h"

#include <functional>
#include <vector>

namespace tall {

enum class FramePhase { BeginFrame, FixedStep, AfterTicks, AfterLateTicks, Draw, EndOfFrame, AfterDestroys };

class FrameLoop {
 public:
  FrameLoop(World& world, Clock& clock) : world_(&world), clock_(&clock) {}

  using Hook = std::function<void()>;
  // Hooks run in the order they were added within their phase. Returns an id for removeHook.
  int addHook(FramePhase phase, Hook hook);
  void removeHook(int id);

  // Runs one frame of `unscaledDelta` seconds.
  void runFrame(float unscaledDelta);
  // Fixed steps taken in the last frame.
  int fixedStepsLastFrame() const { return fixedStepsLastFrame_; }

  World& world() const { return *world_; }
  Clock& clock() const { return *clock_; }

 private:
  struct Entry {
    int id;
    FramePhase phase;
    Hook hook;
  };
  void run(FramePhase phase);

  World* world_;
  Clock* clock_;
  std::vector<Entry> hooks_;
  // Each phase's copy of its hooks, kept between frames so that running a phase allocates nothing.
  std::vector<Hook> due_[static_cast<size_t>(FramePhase::AfterDestroys) + 1];
  int nextId_ = 1;
  double fixedAccumulator_ = 0.0;
  int fixedStepsLastFrame_ = 0;
};

}  // namespace tall
