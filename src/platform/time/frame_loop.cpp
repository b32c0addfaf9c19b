#include "platform/time/frame_loop.h"

#include <algorithm>

namespace tall {

int FrameLoop::addHook(FramePhase phase, Hook hook) {
  int id = nextId_++;
  hooks_.push_back(std::make_unique<Entry>(Entry{id, phase, std::move(hook)}));
  return id;
}

void FrameLoop::removeHook(int id) {
  for (auto& e : hooks_) {
    if (e->id == id) e->removed = true;
  }
  pruneDue_ = true;
  if (running_ == 0) prune();
}

void FrameLoop::prune() {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [](const auto& e) { return e->removed; }), hooks_.end());
  pruneDue_ = false;
}

void FrameLoop::run(FramePhase phase) {
  // Indexed, not iterated: a hook may add hooks (they wait for the next run of the phase).
  ++running_;
  const size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *hooks_[i];
    if (e.phase == phase && !e.removed) e.hook();
  }
  if (--running_ == 0 && pruneDue_) prune();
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
