#include "platform/routines/routine.h"

#include "platform/routines/routine_scheduler.h"

#include <cstdio>
#include <exception>

namespace tall {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.release();
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::promise_type::unhandled_exception() const noexcept {
  std::fputs("tall: an exception escaped a timed routine; the engine runs without exceptions, so the game stops here\n",
             stderr);
  std::terminate();
}

namespace detail {

void SecondsAwaiter::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->waitSeconds(h.promise().slot, h, seconds);
}

void EndOfFrameAwaiter::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->waitEndOfFrame(h.promise().slot, h);
}

void ConditionAwaiter::await_suspend(Routine::Handle h) {
  h.promise().scheduler->waitCondition(h.promise().slot, h, std::move(condition), holdsWhen);
}

void NestedAwaiter::await_suspend(Routine::Handle outer) {
  Routine::promise_type& p = inner.handle_.promise();
  p.scheduler = outer.promise().scheduler;
  p.slot = outer.promise().slot;
  p.outer = outer;
  // The inner routine's first step runs as soon as this frame has suspended, without growing the stack.
  p.scheduler->transferTo(p.slot, inner.handle_);
}

void FinalAwaiter::await_suspend(Routine::Handle h) noexcept {
  Routine::promise_type& p = h.promise();
  if (!p.outer) return;
  // The outer routine goes on at once, in the same phase; its await then destroys this frame.
  p.scheduler->transferTo(p.slot, p.outer);
}

}  // namespace detail

}  // namespace tall
