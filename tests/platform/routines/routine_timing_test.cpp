// When routines resume: the first step, timed waits, end of frame, conditions, and their order.
#include "routine_fixture.h"

#include <cmath>
#include <limits>

namespace tall {
namespace {

Routine stepsThenWaits(RoutineTest& t, std::string name, float seconds) {
  t.note(name + " first");
  co_await WaitSeconds{seconds};
  t.note(name + " resumed");
}

// The co_return makes this a coroutine although it has no wait.
Routine noWait(RoutineTest& t) {
  t.note("ran");
  co_return;
}

TEST_F(RoutineTest, FirstStepRunsBeforeStartReturns) {
  Host& host = spawnHost("host");
  RoutineId id = routines.start(host, stepsThenWaits(*this, "r", 1.0f));
  EXPECT_EQ(log, (std::vector<std::string>{"r first@0"}));
  EXPECT_TRUE(routines.running(id));
  EXPECT_EQ(routines.count(), 1u);

  RoutineId done = routines.start(host, noWait(*this));
  EXPECT_EQ(log.back(), "ran@0");
  EXPECT_TRUE(done) << "a routine that ended within its first step still got an id";
  EXPECT_FALSE(routines.running(done));
  EXPECT_EQ(routines.count(), 1u) << "a routine that never waits leaves nothing behind";
}

// Neither a deactivated object nor one that was created but not spawned can own a routine. Calling
// a routine function does not run its body, start does, so a refused start leaves even the "first"
// note unwritten and returns an id that tests false.
TEST_F(RoutineTest, StartOnAnObjectThatIsNotActiveRunsNothing) {
  SceneObject& asleep = world.spawnObject("asleep");
  Host& sleeper = asleep.addComponent<Host>();
  asleep.setActive(false);
  SceneObject& unborn = world.createObject("unborn");
  Host& notYet = unborn.addComponent<Host>();

  EXPECT_FALSE(routines.start(sleeper, stepsThenWaits(*this, "a", 0.1f)));
  EXPECT_FALSE(routines.start(notYet, stepsThenWaits(*this, "b", 0.1f)));
  step(10);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(routines.count(), 0u);
}

struct TimedCase {
  const char* name;
  float dt;
  float seconds;
  float timeScale;
  int framesBeforeStart;
  // Counted from the clock's frame 0, so the frames run before the start are included.
  int64_t expectedFrame;
};

TEST_F(RoutineTest, WaitSecondsResumesOnTheFirstFrameAtOrPastItsTime) {
  // The expected frame is the wait divided by the scaled frame time, rounded up, plus the frames
  // before the start. 1.6 s at 0.15 s gives 10.67, so 11; 1.5 s at half scale is 180 frames of
  // 1/120 s; the start after 30 frames gives 30 + 90 = 120. Waits that are zero, negative or NaN
  // take one frame, even with time frozen.
  const TimedCase cases[] = {
      {"1.5 s at 60 fps", 1.0f / 60.0f, 1.5f, 1.0f, 0, 90},
      {"1.5 s at 0.15 s frames", 0.15f, 1.5f, 1.0f, 0, 10},
      {"1.6 s at 0.15 s frames rounds up to a whole frame", 0.15f, 1.6f, 1.0f, 0, 11},
      {"started mid-run", 1.0f / 60.0f, 1.5f, 1.0f, 30, 120},
      {"half time scale doubles the frames", 1.0f / 60.0f, 1.5f, 0.5f, 0, 180},
      {"zero wait: next frame", 1.0f / 60.0f, 0.0f, 1.0f, 5, 6},
      {"negative wait: next frame", 1.0f / 60.0f, -2.0f, 1.0f, 0, 1},
      {"NaN wait: next frame", 1.0f / 60.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0, 1},
      {"zero wait while time stands still", 1.0f / 60.0f, 0.0f, 0.0f, 0, 1},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world and clock for each case, so frame counts start at 0 and no time scale carries
    // over.
    World w;
    Clock k;
    FrameLoop l(w, k);
    RoutineScheduler s(l);
    k.setTimeScale(c.timeScale);
    Host& host = w.spawnObject("host").addComponent<Host>();
    for (int i = 0; i < c.framesBeforeStart; ++i) l.runFrame(c.dt);

    const double startTime = k.timeExact();
    int64_t resumedAt = -1;
    double resumedTime = 0.0;
    auto body = [](Clock& clock, float seconds, int64_t& frame, double& time) -> Routine {
      co_await WaitSeconds{seconds};
      frame = clock.frameCount();
      time = clock.timeExact();
    };
    s.start(host, body(k, c.seconds, resumedAt, resumedTime));
    // The cap of 400 lies well above the longest case, 180 frames. A routine that never resumes
    // leaves resumedAt at -1 and fails the check instead of hanging the test.
    for (int i = 0; i < 400 && resumedAt < 0; ++i) l.runFrame(c.dt);

    EXPECT_EQ(resumedAt, c.expectedFrame);
    // Also false for NaN. A zero wait must skip the bounds below: it resumes a frame after the
    // start, so the time one frame earlier equals the start time and is not less than it.
    if (c.seconds > 0.0f) {
      EXPECT_GE(resumedTime, startTime + c.seconds);
      EXPECT_LT(resumedTime - k.deltaTime(), startTime + c.seconds) << "resumed a frame late";
    }
  }
}

TEST_F(RoutineTest, TimeScaleZeroStandsTimedWaitsStill) {
  Host& host = spawnHost("host");
  routines.start(host, stepsThenWaits(*this, "r", 1.0f));
  step(30);
  clock.setTimeScale(0.0f);
  // These 600 frames still advance the frame count, though not the game time. The wait has used
  // 0.5 s by frame 30 and needs 30 more frames after the freeze, hence 30 + 600 + 30 = 660.
  step(600);
  EXPECT_EQ(log.size(), 1u) << "no game time has passed while frozen";
  clock.setTimeScale(1.0f);
  step(29);
  EXPECT_EQ(log.size(), 1u);
  step(1);
  EXPECT_EQ(log.back(), "r resumed@660");
}

TEST_F(RoutineTest, ManyTimedWaitsResumeOnTheirFramesInStartOrderWhileOthersAreStopped) {
  // Waits of scattered lengths, a third of them stopped while waiting: every other one must come back
  // on its own frame, and the ones sharing a frame in the order they were started.
  dt = 0.05f;
  Host& host = spawnHost("host");
  constexpr int kCount = 2000;
  std::vector<float> seconds(kCount);
  std::vector<RoutineId> ids(kCount);
  std::vector<std::pair<int64_t, int>> resumed;  // (frame, index)
  auto body = [](Clock& clock, float s, int index, std::vector<std::pair<int64_t, int>>& out) -> Routine {
    co_await WaitSeconds{s};
    out.emplace_back(clock.frameCount(), index);
  };
  // A fixed seed and unsigned arithmetic, which wraps, give the same waits on every run.
  uint32_t state = 12345;
  for (int i = 0; i < kCount; ++i) {
    state = state * 1664525u + 1013904223u;
    // The shift drops the low bits, which repeat with short periods in a generator of this kind.
    seconds[i] = 0.05f * static_cast<float>(1 + (state >> 8) % 100);  // 1 to 100 frames
    ids[i] = routines.start(host, body(clock, seconds[i], i, resumed));
  }
  step(3);
  // Some of these waits were short enough to be over within the first three frames; stopping their
  // stale ids must do nothing.
  for (int i = 0; i < kCount; i += 3) routines.stop(ids[i]);
  step(100);

  std::vector<std::pair<int64_t, int>> expected;
  // Frames outside and start index inside give the order the scheduler must produce. 103 is the 3
  // + 100 frames stepped above.
  for (int64_t f = 1; f <= 103; ++f) {
    for (int i = 0; i < kCount; ++i) {
      // Frames are whole multiples of dt here; the first frame whose time reaches the wait.
      const double time = static_cast<double>(f) * static_cast<double>(dt);
      const double before = static_cast<double>(f - 1) * static_cast<double>(dt);
      // A stopped routine still counts if it resumed in frames 1 to 3, before the stop.
      const bool stoppedFirst = i % 3 == 0 && f > 3;
      // Compares times rather than counting steps, because the wait was rounded to float. 0.05f *
      // 3 rounds to slightly more than three exact steps of dt, so that wait is over in frame 4,
      // not 3.
      if (time >= seconds[i] && before < seconds[i] && !stoppedFirst) expected.emplace_back(f, i);
    }
  }
  EXPECT_EQ(resumed, expected);
  EXPECT_EQ(routines.count(), 0u);
}

// Notes before it waits, so the given number of notes falls on successive frames and the last wait
// resumes to nothing.
Routine zeroWaits(RoutineTest& t, std::string name, int times) {
  for (int i = 0; i < times; ++i) {
    t.note(name);
    co_await WaitSeconds{0.0f};
  }
}

TEST_F(RoutineTest, ZeroWaitNeverResumesInTheFrameItBeganIn) {
  Host& host = spawnHost("host");
  routines.start(host, zeroWaits(*this, "loop", 3));
  // Started from a tick, before the routine phase of that same frame.
  host.tick = [&] {
    // The tick comes before the routine phase, so this wait begins and then meets that phase
    // within frame 2. It must let it pass and resume in frame 3.
    if (frame() == 2) routines.start(host, zeroWaits(*this, "from tick", 2));
  };
  step(4);
  EXPECT_EQ(log, (std::vector<std::string>{"loop@0", "loop@1", "from tick@2", "loop@2", "from tick@3"}));
}

Routine phaseWalk(RoutineTest& t) {
  t.note("started");
  co_await WaitSeconds{0.0f};
  t.note("timed");
  co_await WaitEndOfFrame{};
  t.note("end");
  co_await WaitEndOfFrame{};
  t.note("end again");
}

// The log fixes the order within a frame: tick, timed waits, late tick, draw, end of frame. The
// second end-of-frame wait begins in that last phase and must not be met by it again, so it
// resumes in frame 3.
TEST_F(RoutineTest, WaitsResumeInTheirPhasesOfTheFrame) {
  Host& host = spawnHost("host");
  host.tick = [&] {
    note("tick");
    if (frame() == 1) routines.start(host, phaseWalk(*this));
  };
  host.lateTick = [&] { note("late"); };
  loop.addHook(FramePhase::Draw, [&] { note("draw"); });
  step(4);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "tick@1", "started@1", "late@1", "draw@1",                 //
                     "tick@2", "timed@2", "late@2", "draw@2", "end@2",          // the same frame's end
                     "tick@3", "late@3", "draw@3", "end again@3",               // a whole frame later
                     "tick@4", "late@4", "draw@4"}));
}

struct ConditionCase {
  const char* name;
  bool whileForm;     // WaitWhile instead of WaitUntil
  int flipAtFrame;    // the tick of this frame flips the flag; 0: flipped before the start
  int64_t expectedFrame;
};

TEST_F(RoutineTest, ConditionWaitsResumeOnTheFirstFrameTheyHold) {
  const ConditionCase cases[] = {
      {"until, holds from frame 5", false, 5, 5},
      {"while, stops holding from frame 5", true, 5, 5},
      {"until, holds already: the next check", false, 0, 1},
      {"while, does not hold already: the next check", true, 0, 1},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Clock k;
    FrameLoop l(w, k);
    RoutineScheduler s(l);
    Host& host = w.spawnObject("host").addComponent<Host>();
    // The flag starts as the value that keeps the routine waiting.
    bool flag = c.whileForm;
    // With 0 the flag is flipped here and not in the tick, where the first frame is already number
    // 1. The condition then holds before the start, yet the routine resumes in frame 1, since
    // start does not check it.
    if (c.flipAtFrame == 0) flag = !flag;
    // Ticks run before the routine phase, so a flip in frame 5 is seen by the check of that same
    // frame.
    host.tick = [&] {
      if (k.frameCount() == c.flipAtFrame) flag = !flag;
    };
    int64_t resumedAt = -1;
    auto body = [](Clock& clock, bool whileForm, bool& f, int64_t& at) -> Routine {
      if (whileForm) {
        // Reads the test's flag through the reference, so later flips are seen; a copy would keep
        // its first value.
        co_await WaitWhile{[&f] { return f; }};
      } else {
        co_await WaitUntil{[&f] { return f; }};
      }
      at = clock.frameCount();
    };
    s.start(host, body(k, c.whileForm, flag, resumedAt));
    for (int i = 0; i < 20; ++i) l.runFrame(1.0f / 60.0f);
    EXPECT_EQ(resumedAt, c.expectedFrame);
  }
}

// A wait without a condition function counts as fulfilled; it neither calls the empty function nor
// waits forever.
TEST_F(RoutineTest, EmptyConditionHoldsAtTheNextCheck) {
  Host& host = spawnHost("host");
  auto body = [](RoutineTest& t) -> Routine {
    co_await WaitUntil{};
    t.note("resumed");
  };
  routines.start(host, body(*this));
  step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"resumed@1"}));
}

// The kinds give waits of 0.2, 0.1, 0 and 0.15 s and a condition that holds at once, so with a
// frame of 0.25 s they are all over in frame 1.
Routine logAfter(RoutineTest& t, std::string name, int kind) {
  switch (kind) {
    case 0:
      co_await WaitSeconds{0.2f};
      break;
    case 1:
      co_await WaitSeconds{0.1f};
      break;
    case 2:
      co_await WaitUntil{[] { return true; }};
      break;
    case 3:
      co_await WaitSeconds{0.0f};
      break;
    default:
      co_await WaitSeconds{0.15f};
      break;
  }
  t.note(name);
}

TEST_F(RoutineTest, RoutinesResumedInOnePhaseRunInStartOrder) {
  dt = 0.25f;
  Host& a = spawnHost("a");
  Host& b = spawnHost("b");
  // Due at different times and waiting in different ways; all are due in frame 1.
  routines.start(a, logAfter(*this, "r0", 0));
  // By deadline, r3 (0 s) would come first and r0 (0.2 s) last of the timed ones. Start order must
  // win over that, over the kind of wait and over the two owners, who take turns here.
  routines.start(b, logAfter(*this, "r1", 1));
  routines.start(a, logAfter(*this, "r2", 2));
  routines.start(b, logAfter(*this, "r3", 3));
  routines.start(a, logAfter(*this, "r4", 4));
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"r0@1", "r1@1", "r2@1", "r3@1", "r4@1"}));
}

TEST_F(RoutineTest, EndOfFrameResumesInStartOrderWhateverOrderTheWaitsBegan) {
  Host& host = spawnHost("host");
  auto late = [](RoutineTest& t) -> Routine {
    co_await WaitSeconds{0.0f};
    co_await WaitEndOfFrame{};  // begins in frame 1's routine phase
    t.note("first started");
  };
  auto early = [](RoutineTest& t) -> Routine {
    co_await WaitEndOfFrame{};  // begins at once, before any frame
    t.note("second started");
  };
  // This one is started first but begins its end-of-frame wait second, so a queue kept in the
  // order the waits began would resume the two the wrong way round.
  routines.start(host, late(*this));
  routines.start(host, early(*this));
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"first started@1", "second started@1"}));
}

}  // namespace
}  // namespace tall
