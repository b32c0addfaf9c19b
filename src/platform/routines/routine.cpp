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

coro::coroutine_handle<> NestedAwaiter::await_suspend(Routine::Handle outer) {
  Routine::promise_type& p = inner.handle_.promise();
  p.scheduler = outer.promise().scheduler;
  p.slot = outer.promise().slot;
  p.outer = outer;
  p.scheduler->setLeaf(p.slot, inner.handle_);
  // Symmetric transfer: the inner routine's first step runs now, without growing the stack.
  return inner.handle_;
}

coro::coroutine_handle<> FinalAwaiter::await_suspend(Routine::Handle h) noexcept {
  Routine::promise_type& p = h.promise();
  if (!p.outer) return coro::noop_coroutine();
  // The outer routine goes on at once, in the same phase; its await then destroys this frame.
  p.scheduler->setLeaf(p.slot, p.outer);
  return p.outer;
}

}  // namespace detail

}  // namespace tall
