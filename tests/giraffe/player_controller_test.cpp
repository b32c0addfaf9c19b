/*
 * Drives a loaded level frame by frame with a simulated pointer and checks how the controller
 * steers the head and carries the giraffe along its run. Settings are written before loadLevel,
 * which builds the level from them; then a RunWatcher is attached where reports matter, the start
 * event is fired and frames are stepped. A frame lasts 0.125 s, so a drag of 8 pixels at
 * sensitivity 1 and factor 1 moves the head one unit. The giraffe starts at z -3 with the finish
 * line normally at z 7, so a speed of 8 covers one unit per frame and needs ten frames.
 */
#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "giraffe_fixture.h"

#include <functional>

namespace tall {
namespace {

using testing::expectNear;
using testing::GiraffeTest;
using testing::RunWatcher;
using testing::vec;

using Steering = GiraffeTest;

// The third case shows all three factors at work: a drag of (8, -4) at sensitivity 2 gives x = 8 *
// 2 * 0.125 = 2 and y = -4 * 2 * 0.125 = -1, while z takes the horizontal 8 again and also gets 2.
TEST_F(Steering, ADragMovesTheHeadByTheAxesTimesFactorsSensitivityAndFrameTime) {
  struct Case {
    Vector3 dims;
    float sensitivity;
    Vector2 drag;  // pixels moved in one frame
    Vector3 offset;
  };
  // With dt 0.125 and axes of one unit per pixel: offset = (dx*m.x, dy*m.y, dx*m.z) * s * 0.125.
  const Case cases[] = {
      {{1, 1, 0}, 1.0f, {8, 4}, {1.0f, 0.5f, 0.0f}},  // the defaults: x and y
      {{0, 1, 1}, 1.0f, {8, 4}, {0.0f, 0.5f, 1.0f}},  // the horizontal drag drives world z
      {{1, 1, 1}, 2.0f, {8, -4}, {2.0f, -1.0f, 2.0f}},
      {{0.5f, 0, 0}, 1.0f, {8, 4}, {0.5f, 0.0f, 0.0f}},
      {{1, 1, 0}, 0.5f, {-16, 8}, {-1.0f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dims (" + std::to_string(c.dims.x) + ", " + std::to_string(c.dims.y) + ", " +
                 std::to_string(c.dims.z) + ") sensitivity " + std::to_string(c.sensitivity));
    // Both windows are opened wide because the default horizontal one ends at 1 and would cut the
    // offset of 2 in the third case, hiding the product under test.
    playerFields["headClampXMinMax"] = {-100, 100};
    playerFields["headClampYMinMax"] = {-100, 100};
    controllerFields["mouseMovemementDimensions"] = vec(c.dims);
    controllerFields["inputSensivity"] = c.sensitivity;
    loadLevel();
    EventManager::StartGameEvent();
    const Vector3 start = head().position();
    // The press gets a frame of its own so that the next frame's axes hold nothing but the drag.
    press({100, 100});
    frame();
    expectNear(head().position(), start, "the press frame moves nothing");
    moveTo(Vector2(100, 100) + c.drag);
    frame();
    expectNear(head().position(), start + c.offset, "after one frame of drag");
  }
}

// Unclamped, 40 pixels would be 5 units and would show as a jump to the window's edge, so an
// unchanged position means that no steering took place.
TEST_F(Steering, InThePressFrameTheHeadStaysEvenWhenTheAxesReportMovement) {
  loadLevel();
  EventManager::StartGameEvent();
  const Vector3 start = head().position();
  press({100, 100});
  moveTo({140, 120});
  frame();
  // Guards the test itself: with axes at zero the head would stay still for the wrong reason.
  ASSERT_NE(engine().input.getAxis(kAxisMouseX), 0.0f) << "the axes did see the movement";
  expectNear(head().position(), start, "the press position is this frame's position");
}

// Steering is decided by comparing the pointer with its press point, not by the axes. Returning
// from 120 to 100 reports an axis of -20, which would take back the 2.5 units, yet the head keeps
// them. The following pixel adds 1 * 0.125 and gives 2.625.
TEST_F(Steering, APointerBackOnItsPressPointMovesNothingThatFrame) {
  // The first drag of 2.5 units needs more room than the default window of one unit.
  playerFields["headClampXMinMax"] = {-100, 100};
  loadLevel();
  EventManager::StartGameEvent();
  const Vector3 start = head().position();
  press({100, 100});
  frame();
  moveTo({120, 100});
  frame();
  expectNear(head().position(), start + Vector3(2.5f, 0, 0), "20 pixels right");
  moveTo({100, 100});
  frame();
  ASSERT_EQ(engine().input.getAxis(kAxisMouseX), -20.0f);
  expectNear(head().position(), start + Vector3(2.5f, 0, 0), "back on the press point: no move");
  moveTo({101, 100});
  frame();
  expectNear(head().position(), start + Vector3(2.625f, 0, 0), "one pixel away counts again");
}

// The clamp is part of the steering step, so it runs while the pointer is held away from its press
// point, even if the axes read zero. After the release neither part runs, and a head outside the
// window stays there.
TEST_F(Steering, WhileHeldAwayFromThePressTheHeadIsClampedEvenInFramesWithoutMovement) {
  loadLevel();
  EventManager::StartGameEvent();
  press({100, 100});
  frame();
  // Four pixels give 0.5 units, inside the window, and leave the pointer away from the press point
  // for the held frame below.
  moveTo({104, 100});
  frame();
  EXPECT_NEAR(headOffset().x, 0.5f, 1e-5f);

  // Puts the head past both upper edges behind the controller's back; x 3 has to come back to 1
  // and y 5 to 4.
  placeHead(Vector3(3.0f, 5.0f, 0.0f));
  frame();  // held, not moving
  expectNear(headOffset(), Vector3(1.0f, 4.0f, 0.0f), "a zero offset still clamps");

  placeHead(Vector3(3.0f, 5.0f, 0.0f));
  // The release happens at the pointer's last position, so no movement is mixed into the frame
  // that must not clamp.
  release({104, 100});
  frame();
  expectNear(headOffset(), Vector3(3.0f, 5.0f, 0.0f), "released: no steering, no clamping");
}

TEST_F(Steering, ALongDragNeverTakesTheHeadOutOfItsWindowAndTheDefaultsLeaveZAlone) {
  // A z offset of 5 lies far outside the horizontal window, so clamping z by mistake would pull it
  // to 1.
  headLocal = Vector3(0.0f, 3.0f, 5.0f);  // across the run, outside the horizontal window
  loadLevel();
  EventManager::StartGameEvent();
  press({0, 0});
  frame();
  for (int i = 1; i <= 8; ++i) {
    // Each step is 40 pixels on both axes, or 5 units, which overshoots the window from the first
    // drag frame on. The loop therefore checks that repeated pushes against the edge never leak
    // through.
    moveTo(Vector2(40.0f * static_cast<float>(i)));
    frame();
    const Vector3 o = headOffset();
    EXPECT_LE(o.x, 1.0f) << "frame " << i;
    EXPECT_LE(o.y, 4.0f) << "frame " << i;
    EXPECT_EQ(o.z, 5.0f) << "with factors (1, 1, 0) world z is neither driven nor clamped";
  }
  expectNear(headOffset(), Vector3(1.0f, 4.0f, 5.0f), "on the upper edges");
  // From (320, 320) this is a jump of -2320 pixels, or -290 units, which has to end on the
  // opposite edges in a single frame.
  moveTo({-2000, -2000});
  frame();
  expectNear(headOffset(), Vector3(-1.0f, 2.0f, 5.0f), "on the lower edges");
}

using TheRun = GiraffeTest;

// Ten frames bring the giraffe from z -3 to the line at 7, the remaining five to 12. The reports
// stop at the line while the run and the steering carry on, so code that ends reporting must not
// end movement as well.
TEST_F(TheRun, NotifyUIEveryRunningLateTickThenTheFinishLineOnceBeforeTheEndLevelWakes) {
  controllerFields["runSpeed"] = 8.0;  // one unit per frame; the finish line is 10 ahead
  loadLevel();
  // The watcher is attached before the start event so that the first frame's report is counted.
  RunWatcher w;
  EventManager::StartGameEvent();
  frames(15);

  ASSERT_EQ(w.progress().size(), 10u) << "one report per frame up to the finish line, none after";
  for (size_t i = 0; i < w.progress().size(); ++i) {
    // Frame n has covered n of 10 units, so entry 0 is 0.1 and entry 9 is 1.0.
    EXPECT_NEAR(w.progress()[i], 0.1f * static_cast<float>(i + 1), 1e-5f) << "frame " << i + 1;
  }
  EXPECT_GE(w.progress().back(), 1.0f);
  EXPECT_EQ(w.finishLinePasses(), 1);
  ASSERT_EQ(w.order().size(), 11u);
  EXPECT_EQ(w.order()[9], "NotifyUI");
  EXPECT_EQ(w.order()[10], "OnPassFinishLine") << "the last report, then the finish line";
  // This flag is the state seen when the event went out; the checks further down read the state
  // after the remaining frames. Together they fix the order: event first, end level second.
  EXPECT_FALSE(w.endLevelActiveAtFinish) << "OnPassFinishLine comes before the end level is active";
  EXPECT_FALSE(w.playingEndLevelAtFinish);

  EXPECT_TRUE(engine().world.find("EndLevel")->activeSelf());
  EXPECT_TRUE(controller().bIsEndLevel);
  EXPECT_TRUE(player().BIsPlayingEndLevel());
  EXPECT_NEAR(giraffe().position().z, 12.0f, 1e-4f) << "the run goes on past the finish line";

  // The giraffe still runs during these frames, so the head is compared by its offset from the
  // giraffe and not by its world position.
  const Vector3 before = headOffset();
  press({0, 0});
  frame();
  moveTo({4, 0});
  frame();
  EXPECT_NEAR(headOffset().x, before.x + 0.5f, 1e-5f) << "steering goes on in the end level";
  EXPECT_EQ(w.progress().size(), 10u);
}

// With speed 0 the value stays 0 for all four frames. Reporting on change would leave one entry
// instead of four.
TEST_F(TheRun, ProgressIsReportedEveryFrameAlsoWhenItDoesNotChange) {
  loadLevel();  // runSpeed 0
  RunWatcher w;
  EventManager::StartGameEvent();
  frames(4);
  EXPECT_EQ(w.progress(), (std::vector<float>{0, 0, 0, 0}));
}

// The direction is used without being normalized, in both the step and the measured run. The step
// is 4 * 2 * 0.125 = 1 unit per frame, while the run counts 20 units instead of 10. After ten
// frames the giraffe stands on the line at progress 0.5, and after twenty it is at z 17 with
// progress 1.
TEST_F(TheRun, ARunDirectionOfLengthTwoDoublesTheSpeedAndTheDistanceToRun) {
  controllerFields["runSpeed"] = 4.0;
  controllerFields["runDirection"] = {0, 0, 2};
  loadLevel();
  RunWatcher w;
  EventManager::StartGameEvent();
  frame();
  EXPECT_NEAR(giraffe().position().z, -2.0f, 1e-5f) << "4 x 2 units per second for 0.125 s";
  frames(9);
  EXPECT_NEAR(giraffe().position().z, finishLinePosition.z, 1e-4f);
  EXPECT_NEAR(w.progress().back(), 0.5f, 1e-5f) << "on the finish line, half the measured run is covered";
  EXPECT_EQ(w.finishLinePasses(), 0);
  frames(10);
  EXPECT_EQ(w.finishLinePasses(), 1) << "passed after twice the distance to the finish line";
  ASSERT_EQ(w.progress().size(), 20u);
  EXPECT_NEAR(w.progress().back(), 1.0f, 1e-5f);
  EXPECT_NEAR(giraffe().position().z, 17.0f, 1e-4f);
}

// The run step is one unit with three parts: moving the giraffe, steering and clamping the head,
// and reporting progress. Each of the four states must stop all of them, which is why every case
// checks body, head and reports.
TEST_F(TheRun, TheRunStepDoesNothingUntilStartedNorWhileDeadDancingOrDebugging) {
  struct Case {
    const char* name;
    bool start;
    std::function<void(Player&, PlayerController&)> setUp;
  };
  const Case cases[] = {
      {"before StartGame", false, nullptr},
      {"dead", true, [](Player& p, PlayerController&) { p.BIsAlive(false); }},
      {"dancing", true, [](Player& p, PlayerController&) { p.BCanDance(true); }},
      {"debug", true, [](Player&, PlayerController& c) { c.bIsDebug = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controllerFields["runSpeed"] = 8.0;
    loadLevel();
    RunWatcher w;
    // The state is set before the start event, so no frame of running can slip in between. The
    // first case has no setUp, and calling an empty std::function would throw.
    if (c.setUp) c.setUp(player(), controller());
    if (c.start) EventManager::StartGameEvent();
    const Vector3 body = giraffe().position();
    placeHead(Vector3(3.0f, 3.0f, 0.0f));  // outside the window: a clamp would show
    const Vector3 headOutside = head().position();
    press({0, 0});
    frame();
    moveTo({40, 40});
    frames(3);
    expectNear(giraffe().position(), body, "the giraffe stands still");
    expectNear(head().position(), headOutside, "the head neither follows nor is clamped");
    EXPECT_TRUE(w.progress().empty());
    // The pointer is let go and a frame is run so that the next case does not begin with a drag in
    // progress.
    release({40, 40});
    frame();
  }
}

TEST_F(TheRun, AfterWinOrLoseNothingMovesEvenWhileThePointerDrags) {
  // Both events are static functions with the same signature, so one loop can fire either through
  // a pointer and compare it to pick the trace name.
  for (auto* fire : {&EventManager::OnWinEvent, &EventManager::OnLoseEvent}) {
    SCOPED_TRACE(fire == &EventManager::OnWinEvent ? "OnWin" : "OnLose");
    controllerFields["runSpeed"] = 8.0;
    loadLevel();
    RunWatcher w;
    EventManager::StartGameEvent();
    // Two frames of real running come first, which proves that the run was under way before the
    // event stopped it.
    frames(2);
    ASSERT_EQ(w.progress().size(), 2u);
    fire();
    // The positions are taken after the event, so whatever its handlers do at once is not mistaken
    // for later movement.
    const Vector3 body = giraffe().position(), headAt = head().position();
    press({0, 0});
    frame();
    moveTo({40, 40});
    frames(3);
    expectNear(giraffe().position(), body, "the giraffe");
    expectNear(head().position(), headAt, "the head");
    EXPECT_EQ(w.progress().size(), 2u) << "no more progress reports";
    release({40, 40});
    frame();
  }
}

// The missing finish line is one fault at load and not a failure. Twenty frames take the giraffe
// from z -3 to 17, well past where the line would have been, and with nothing to pass the end
// level stays asleep.
TEST_F(TheRun, ALevelWithoutAFinishLineSaysSoAndRunsWithoutProgress) {
  withFinishLine = false;
  controllerFields["runSpeed"] = 8.0;
  LogCapture log(true);
  // The capture has to exist before loadLevel, because the fault is reported while the level
  // loads.
  FaultCapture faults;
  loadLevel();
  EXPECT_EQ(faults.count("PlayerController", "finishLine"), 1);
  RunWatcher w;
  EventManager::StartGameEvent();
  frames(20);
  EXPECT_NEAR(giraffe().position().z, 17.0f, 1e-4f) << "the giraffe still runs";
  EXPECT_TRUE(w.progress().empty());
  EXPECT_EQ(w.finishLinePasses(), 0);
  EXPECT_FALSE(engine().world.find("EndLevel")->activeSelf());
}

// The distance to run is zero here, so a plain division of covered by total would have no usable
// result. The progress is 1 instead, and the line counts as passed in that same frame, so the next
// two frames add no report.
TEST_F(TheRun, AFinishLineOnTheStartPointIsPassedInTheFirstFrameWithProgressOne) {
  finishLinePosition = giraffeStart;
  controllerFields["runSpeed"] = 8.0;
  loadLevel();
  RunWatcher w;
  EventManager::StartGameEvent();
  frames(3);
  EXPECT_EQ(w.progress(), (std::vector<float>{1.0f})) << "a run of length zero is covered at once, never NaN";
  EXPECT_EQ(w.finishLinePasses(), 1);
}

}  // namespace
}  // namespace tall
