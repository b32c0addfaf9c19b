// Frames of a level allocate nothing from the heap once the level has warmed up: this binary
// replaces the global allocator with one that counts, and the count must stay at zero over the
// frames played. It is a binary of its own so that the counting allocator touches no other test.
#include "content/run_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* allocate(std::size_t n) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t n, std::align_val_t align) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace tall {
namespace {

// Counts from the start of each frame's simulation to its end: from a begin-frame hook (the
// engine's own, input among them, run before it) to the last phase's hook, so that the test's
// own steering between frames is not counted.
class FrameAllocations : public testing::RunTest {
 protected:
  void countFrames() {
    engine().loop.addHook(FramePhase::BeginFrame, [] { gCounting = true; });
    engine().loop.addHook(FramePhase::AfterDestroys, [this] {
      gCounting = false;
      const long n = gAllocations.exchange(0);
      if (n > worst_) {
        worst_ = n;
        worstFrame_ = engine().clock.frameCount();
      }
      total_ += n;
    });
  }
  long total_ = 0;
  long worst_ = 0;
  int64_t worstFrame_ = -1;
};

// Level1 from Play on, steered clear of every branch as a player does: after a second of warming
// up, 300 frames of running (the rope neck, the legs' ground rays and steps, the camera rig, the
// animators, physics) without one heap allocation.
TEST_F(FrameAllocations, ARunSteeredClearOfTheBranchesAllocatesNothingPerFrame) {
  startRun("Level1");
  for (int i = 0; i < 60; ++i) dodgeBranches();
  countFrames();
  for (int i = 0; i < 300; ++i) dodgeBranches();
  gCounting = false;
  EXPECT_EQ(player().Health(), 3) << "the run was meant to be clear of the branches";
  EXPECT_EQ(total_, 0) << "the most in one frame: " << worst_ << " in frame " << worstFrame_;
}

}  // namespace
}  // namespace tall
