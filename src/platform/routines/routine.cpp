#include "platform/routines/routine.h"

#include "platform/routines/routine_scheduler.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TALL_FRAME_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALL_FRAME_POOL_ASAN 1
#endif
#endif

namespace tall {

namespace {

// Frames are pooled by size in steps of 64 bytes up to 2 KiB; larger ones (rare) go to the heap.
// Under the address sanitizer every frame goes to the heap instead: its own quarantine catches a
// use after a routine ended, and the leak checker cannot follow a free list through poisoned frames.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kPooledClasses = 32;

#ifdef TALL_FRAME_POOL_ASAN
constexpr bool kHeapFramesOnly = true;
#else
constexpr bool kHeapFramesOnly = false;
#endif

struct FreeFrame {
  FreeFrame* next;
};

struct FramePool {
  std::mutex lock;
  FreeFrame* free[kPooledClasses] = {};
};

// A few frames of each size up to 1 KiB are made with the pool, so that even the first routine
// of a size begun while a level plays finds one.
constexpr std::size_t kPrefilledClasses = 16;
constexpr int kPrefilledFrames = 4;

FramePool& framePool() {
  static FramePool* pool = [] {
    auto* p = new FramePool;  // never destroyed: frames may be given back at exit
    for (std::size_t c = 0; c < kPrefilledClasses; ++c) {
      for (int i = 0; i < kPrefilledFrames; ++i) {
        p->free[c] = ::new (::operator new((c + 1) * kFrameStep)) FreeFrame{p->free[c]};
      }
    }
    return p;
  }();
  return *pool;
}

std::size_t frameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = frameClass(size);
  if (kHeapFramesOnly || c >= kPooledClasses) return ::operator new(size);
  FramePool& pool = framePool();
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    if (FreeFrame* f = pool.free[c]) {
      pool.free[c] = f->next;
      return f;
    }
  }
  return ::operator new((c + 1) * kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = frameClass(size);
  if (kHeapFramesOnly || c >= kPooledClasses) {
    ::operator delete(frame);
    return;
  }
  FramePool& pool = framePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  pool.free[c] = ::new (frame) FreeFrame{pool.free[c]};
}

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
