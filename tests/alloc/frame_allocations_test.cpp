// Frames of a level allocate nothing from the heap once the level has warmed up: this binary
// replaces the global allocator with one that counts, and the count must stay at zero over the
// frames played. It is a binary of its own so that the counting allocator touches no other test.
//
// To see where a failing frame allocates, run it with TALL_ALLOC_TRACE=N: the first N allocations
// of the frames that count against the test print their call stacks to stderr
// (`addr2line -Cfe build/tests/tests_alloc` reads the offsets).
#include "alloc/allocation_count.h"
#include "autopilot/autopilot_fixture.h"

#include "flow/event_manager.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
long gTracesLeft = 0;
thread_local bool tTracing = false;

// The call stacks of one frame's allocations, kept (without allocating) until the frame is known to
// count: a frame in which content comes to life may allocate, and its stacks are dropped.
constexpr int kStackDepth = 32;
constexpr int kStacksPerFrame = 256;
struct Stack {
  void* frames[kStackDepth];
  int depth;
};
Stack gStacks[kStacksPerFrame];
int gStackCount = 0;

void count() {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gTracesLeft <= 0 || tTracing || gStackCount >= kStacksPerFrame) return;
  tTracing = true;
  Stack& s = gStacks[gStackCount++];
  s.depth = backtrace(s.frames, kStackDepth);
  tTracing = false;
}

// Prints the kept stacks of the frame just played (when it counts) and forgets them.
void flushStacks(bool counts) {
  for (int i = 0; counts && i < gStackCount && gTracesLeft > 0; ++i, --gTracesLeft) {
    static const char kHead[] = "--- heap allocation in a counted frame:\n";
    [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(gStacks[i].frames, gStacks[i].depth, STDERR_FILENO);
  }
  gStackCount = 0;
}

void* allocate(std::size_t n) {
  count();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t n, std::align_val_t align) {
  count();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  count();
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

void tall::alloc_test::beginCounting() {
  static bool tracing = [] {
    if (const char* n = std::getenv("TALL_ALLOC_TRACE")) {
      void* warm[1];
      backtrace(warm, 1);
      gTracesLeft = std::atol(n);
    }
    return true;
  }();
  (void)tracing;
  gAllocations = 0;
  gCounting = true;
}
long tall::alloc_test::endCounting() {
  gCounting = false;
  flushStacks(true);  // every allocation of a counted stretch counts against it
  return gAllocations.exchange(0);
}

namespace tall {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kWarmUp = 1.0f;       // seconds of the run before frames are counted
constexpr float kLevelLimit = 180.0f;  // game seconds: far longer than any level runs

// A level of the build list played by the autopilot from its start screen to the win. Each frame
// alone is counted (the autopilot's own looking between frames is not), from a second after Play:
// - the run, up to the frame that passes the finish line, must allocate nothing at all;
// - past it, the end level instantiates its walls and the pieces they break into, and content
//   comes to life (objects, meshes, subscriptions): frames in which a component came to life or
//   first became active may allocate, every other frame (walls passed, the dance, the win) must not.
class FrameAllocations : public testing::AutopilotTest {
 protected:
  void SetUp() override {
    AutopilotTest::SetUp();
    installGameSounds();  // as the game does: every sound a frame plays is there
    // The hub watcher's records of what fired are the test's, not the game's.
    hub.bookkeeping = [this](bool begins) {
      if (begins) {
        countingBeforeWatcher_ = gCounting.exchange(false);
      } else {
        gCounting = countingBeforeWatcher_;
      }
    };
    if (const char* n = std::getenv("TALL_ALLOC_TRACE")) {
      void* warm[1];
      backtrace(warm, 1);  // its first call loads the unwinder, which allocates
      gTracesLeft = std::atol(n);
      tracing_ = true;
    }
  }

  struct Count {
    long frames = 0, allocations = 0, worst = 0;
    float worstTime = -1.0f;
    void add(long n, float time) {
      ++frames;
      allocations += n;
      if (n > worst) {
        worst = n;
        worstTime = time;
      }
    }
  };

  void playToTheWin(const std::string& level) {
    const int index = engine().scenes.sceneIndex(level);
    ASSERT_GE(index, 0) << level << " is not in the build list";
    load(index);
    const auto over = [&] { return outcome().wins > 0 || outcome().losses > 0 || engine().scenes.activeSceneIndex() != index; };
    playUntil([&] { return outcome().starts > 0 || over(); }, 10.0f);
    ASSERT_EQ(outcome().starts, 1) << "the autopilot taps Play";
    const float warmedUp = engine().clock.time() + kWarmUp;
    playUntil([&] { return engine().clock.time() >= warmedUp || over(); }, kWarmUp + 1.0f);
    Count run, endLevel;
    long creationFrames = 0;
    playUntil(over, kLevelLimit, [&] {
      const bool pastFinish = outcome().finishLines > 0;
      const uint64_t woken = engine().world.componentsWoken();
      gAllocations = 0;
      gCounting = true;
      engine().runFrame(kFrame);
      gCounting = false;
      const long n = gAllocations.exchange(0);
      const bool inRun = !pastFinish && outcome().finishLines == 0;
      const bool creation = !inRun && engine().world.componentsWoken() != woken;
      if (n > 0 && tracing_ && !creation) {
        std::fprintf(stderr, "--- %ld allocations in the frame that ended at %.3f s (%s)\n", n, engine().clock.time(),
                     inRun ? "the run" : "the end level");
      }
      flushStacks(!creation);
      if (inRun) {
        run.add(n, engine().clock.time());
      } else if (creation) {
        ++creationFrames;
      } else {
        endLevel.add(n, engine().clock.time());
      }
    });
    EXPECT_EQ(outcome().wins, 1) << level << " was played to the win";
    EXPECT_GT(run.frames, 60 * 10) << "a whole run's frames were counted";
    EXPECT_GT(endLevel.frames, 60 * 3) << "the end level's frames were counted";
    EXPECT_LT(creationFrames, 30) << "content comes to life in a few frames of the end level, not in most";
    EXPECT_EQ(run.allocations, 0) << level << ": " << run.allocations << " allocations in " << run.frames
                                  << " frames of the run; the most in one frame: " << run.worst << " at " << run.worstTime << " s";
    EXPECT_EQ(endLevel.allocations, 0) << level << ": " << endLevel.allocations << " allocations in " << endLevel.frames
                                       << " frames of the end level; the most in one frame: " << endLevel.worst << " at "
                                       << endLevel.worstTime << " s";
  }

  bool tracing_ = false;
  bool countingBeforeWatcher_ = false;
};

// The whole run: the neck, the legs' ground rays and steps, the camera rig, the animators,
// physics, the tutorial hints, growing ivy and snake branches, hits, lions and fruit as they come,
// the finish line, the walls with gaps, the dance and the win.
TEST_F(FrameAllocations, Level1PlayedToTheWinAllocatesNothingPerFrameAfterItsFirstSecond) { playToTheWin("Level1"); }
TEST_F(FrameAllocations, Level2PlayedToTheWinAllocatesNothingPerFrameAfterItsFirstSecond) { playToTheWin("Level2"); }

}  // namespace
}  // namespace tall
