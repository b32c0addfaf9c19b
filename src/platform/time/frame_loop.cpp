#include "platform/time/frame_loop.h"

#include <algorithm>

namespace tall {

int FrameLoop::addHook(FramePhase phase, Hook hook) {
  int id = nextId_++;
  hooks_.push_back({id, phase, std::move(hook)});
  // The phase's copy has room for all its hooks from now on.
  const auto count = std::count_if(hooks_.begin(), hooks_.end(), [phase](const Entry& e) { return e.phase == phase; });
  due_[static_cast<size_t>(phase)].reserve(static_cast<size_t>(count));
  return id;
}

void FrameLoop::removeHook(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Entry& e) { return e.id == id; }),
               hooks_.end());
}

void FrameLoop::run(FramePhase phase) {
  // A copy, so that a hook may add or remove hooks while the phase runs. The copy's room is kept
  // for the next frame; the hooks' captures are small enough to live inside their std::function.
  std::vector<Hook>& due = due_[static_cast<size_t>(phase)];
  due.clear();
  for (const Entry& e : hooks_) {
    if (e.phase == phase) due.push_back(e.hook);
  }
  for (Hook& h : due) h();
  due.clear();
}

void FrameLoop::runFrame(float unscaledDelta) {
  clock_->beginFrame(unscaledDelta);
  run(FramePhase::BeginFrame);
  world_->runFirstFrames();

  fixedAccumulator_ += clock_->deltaTime_;
  fixedStepsLastFrame_ = 0;
  const double fixed = clock_->fixedDeltaTime_;
  // The small slack keeps a frame of exactly one fixed step from losing it to rounding.
  while (fixedAccumulator_ + 1e-9 >= fixed) {
    fixedAccumulator_ -= fixed;
    clock_->fixedTime_ += fixed;
    clock_->inFixedStep_ = true;
    run(FramePhase::FixedStep);
    clock_->inFixedStep_ = false;
    ++fixedStepsLastFrame_;
  }
  if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;

  world_->runFirstFrames();
  world_->tick();
  run(FramePhase::AfterTicks);
  world_->lateTick();
  run(FramePhase::AfterLateTicks);
  run(FramePhase::Draw);
  run(FramePhase::EndOfFrame);
  world_->flushDestroyed();
  run(FramePhase::AfterDestroys);
}

}  // namespace tall
