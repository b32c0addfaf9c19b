// A timed routine: a coroutine returning Routine that a component starts on the RoutineScheduler.
// It can await only the waits below or another Routine; anything else does not compile.
#pragma once

#include "platform/routines/coroutine_compat.h"

#include <cstdint>
#include <functional>

namespace tall {

class RoutineScheduler;

// Resumes once `seconds` of scaled game time have passed: on the first frame whose game time is at
// least the time of the wait plus `seconds`. A time scale of 0 stands it still. A wait of 0 or less
// (or NaN) resumes in the routine phase of the next frame.
struct WaitSeconds {
  float seconds = 0.0f;
};

// Resumes in the end-of-frame phase, after drawing: the same frame's when awaited before that phase,
// the next frame's when awaited inside it.
struct WaitEndOfFrame {};

// Checked in the routine phase of every frame after the one the wait began in; resumes at the first
// check where the condition holds (an empty condition always holds). The condition must not throw.
struct WaitUntil {
  std::function<bool()> condition;
};

// WaitUntil with the condition negated: resumes at the first check where it no longer holds.
struct WaitWhile {
  std::function<bool()> condition;
};

// Names a started routine. A default id names none; an id of an ended routine never names another.
struct RoutineId {
  uint32_t slot = 0;
  uint32_t generation = 0;

  explicit operator bool() const { return generation != 0; }
  friend bool operator==(RoutineId a, RoutineId b) { return a.slot == b.slot && a.generation == b.generation; }
};

namespace detail {
struct SecondsAwaiter;
struct EndOfFrameAwaiter;
struct ConditionAwaiter;
struct NestedAwaiter;
struct FinalAwaiter;
}  // namespace detail

// The coroutine type. Calling a routine function runs nothing yet: start it on the scheduler, or
// `co_await` it from another routine, which runs it as a nested routine and resumes when it ends.
// Parameters live in the routine's frame: take them by value, since a reference to a temporary (a
// string literal passed as `const std::string&`) dangles once the routine first waits.
// An exception escaping a routine body terminates the program: the engine runs without them.
class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // False once moved from (started or awaited).
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  friend class RoutineScheduler;
  friend struct detail::NestedAwaiter;

  explicit Routine(Handle handle) : handle_(handle) {}
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

  Handle handle_;
};

namespace detail {

struct SecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct EndOfFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct ConditionAwaiter {
  std::function<bool()> condition;
  bool holdsWhen;  // the value of the condition that ends the wait
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Owns the awaited routine for as long as the await lasts, so destroying the outer frame while it
// waits destroys the inner one too.
//
// Control passes between nested frames through the scheduler (RoutineScheduler::transferTo), not by
// returning a handle from await_suspend: clang lowers that symmetric transfer to a guaranteed tail
// call, which WebAssembly without the tail-call feature cannot compile, and which older phone
// browsers could not run anyway.
struct NestedAwaiter {
  Routine inner;
  bool await_ready() const noexcept { return !inner.valid(); }
  void await_suspend(Routine::Handle outer);
  void await_resume() const noexcept {}
};

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace detail

struct Routine::promise_type {
  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  coro::suspend_always initial_suspend() const noexcept { return {}; }
  detail::FinalAwaiter final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void unhandled_exception() const noexcept;
  // Frames come from pools of a few sizes that keep what they are given back, so that a routine
  // started while the game runs (a branch's check, a delay) settles into no allocation.
  static void* operator new(std::size_t size);
  static void operator delete(void* frame, std::size_t size) noexcept;

  detail::SecondsAwaiter await_transform(WaitSeconds wait) const { return {wait.seconds}; }
  detail::EndOfFrameAwaiter await_transform(WaitEndOfFrame) const { return {}; }
  detail::ConditionAwaiter await_transform(WaitUntil wait) const { return {std::move(wait.condition), true}; }
  detail::ConditionAwaiter await_transform(WaitWhile wait) const { return {std::move(wait.condition), false}; }
  detail::NestedAwaiter await_transform(Routine&& inner) const { return {std::move(inner)}; }

  // Set when the routine is started, or inherited from the routine that awaits it.
  RoutineScheduler* scheduler = nullptr;
  uint32_t slot = 0;
  // The routine awaiting this one, resumed when this one ends.
  coro::coroutine_handle<> outer;
};

}  // namespace tall
