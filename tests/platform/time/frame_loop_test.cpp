/*
 * Runs a FrameLoop by hand, one runFrame call with a chosen length at a time, and checks the order
 * of its phases and the times its Clock reports. Hooks and a recording component write into one
 * shared list, so work done by the loop's hooks and by the world's components can be compared in
 * sequence. Other tests cover fixed steps under time scaling, very long frames and hooks that
 * remove themselves.
 */
#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

// The log pointer must be set right after addComponent, before the first frame calls any of these.
struct PhaseRecorder : Component {
  std::vector<std::string>* log;
  void onFirstFrame() override { log->push_back("first"); }
  void onTick() override { log->push_back("tick"); }
  void onLateTick() override { log->push_back("late"); }
};

struct FrameLoopTest : ::testing::Test {
  std::vector<std::string> log;
  World world;
  Clock clock;
  FrameLoop loop{world, clock};

  void hookAll() {
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::BeginFrame, "begin"},      {FramePhase::FixedStep, "fixed"},
        {FramePhase::AfterTicks, "routines"},   {FramePhase::AfterLateTicks, "tweens"},
        {FramePhase::Draw, "draw"},             {FramePhase::EndOfFrame, "endOfFrame"},
        {FramePhase::AfterDestroys, "loads"}};
    // Each hook keeps its own copy of the name and appends to the fixture's list when its phase
    // runs.
    for (auto [phase, name] : phases) loop.addHook(phase, [this, name = std::string(name)] { log.push_back(name); });
  }
};

TEST_F(FrameLoopTest, PhasesRunInTheDocumentedOrder) {
  hookAll();
  world.spawnObject("o").addComponent<PhaseRecorder>().log = &log;
  // A frame as long as one fixed step makes exactly one step due, so "fixed" appears once.
  clock.setFixedDeltaTime(0.02f);
  loop.runFrame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "first", "fixed", "tick", "routines", "late", "tweens", "draw",
                                           "endOfFrame", "loads"}));
}

TEST_F(FrameLoopTest, FixedStepsFollowScaledTime) {
  int steps = 0;
  loop.addHook(FramePhase::FixedStep, [&] {
    ++steps;
    EXPECT_FLOAT_EQ(clock.deltaTime(), 0.02f) << "inside a fixed step, deltaTime is the fixed step";
  });
  clock.setFixedDeltaTime(0.02f);
  // Sixty frames of 1/60 s make one second, which holds 1 / 0.02 = 50 fixed steps. At half speed
  // the same frames pass 0.5 s of game time and give 25.
  for (int i = 0; i < 60; ++i) loop.runFrame(1.0f / 60.0f);
  EXPECT_EQ(steps, 50);
  EXPECT_NEAR(clock.time(), 1.0f, 1e-5f);
  EXPECT_NEAR(clock.deltaTime(), 1.0f / 60.0f, 1e-7f);

  steps = 0;
  clock.setTimeScale(0.0f);
  for (int i = 0; i < 60; ++i) loop.runFrame(1.0f / 60.0f);
  EXPECT_EQ(steps, 0) << "a time scale of 0 stands play still";
  EXPECT_NEAR(clock.time(), 1.0f, 1e-5f);
  EXPECT_EQ(clock.deltaTime(), 0.0f);
  // Unscaled time ran on through the second spent at scale 0, so it stands at 2 while the game
  // time is still 1.
  EXPECT_NEAR(clock.unscaledTime(), 2.0, 1e-4);

  clock.setTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) loop.runFrame(1.0f / 60.0f);
  EXPECT_EQ(steps, 25);
  EXPECT_NEAR(clock.time(), 1.5f, 1e-5f);
}

TEST_F(FrameLoopTest, LongFramesAreClampedToTheMaximumDelta) {
  loop.runFrame(5.0f);
  EXPECT_NEAR(clock.deltaTime(), clock.maximumDeltaTime(), 1e-6f);
  EXPECT_EQ(clock.frameCount(), 1);
}

TEST_F(FrameLoopTest, HooksMayBeRemovedWhileTheirPhaseRuns) {
  int id = 0;
  int runs = 0;
  // The hook captures id by reference, as the value is known only once addHook has returned,
  // before the first frame runs.
  id = loop.addHook(FramePhase::Draw, [&] {
    ++runs;
    loop.removeHook(id);
  });
  loop.runFrame(0.016f);
  loop.runFrame(0.016f);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tall
