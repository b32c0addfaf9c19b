// How routines end: nested awaits, stops from inside, owners destroyed or deactivated, and ids.
#include "routine_fixture.h"

#include <memory>
#include <stdexcept>

namespace tall {
namespace {

// Leaves three traces a test can check: a note in the first step, a note after the wait, and the
// guard's increment when the frame goes, resumed or not. The name is taken by value so that the
// frame keeps its own copy across the wait; destroyed is a reference, so the caller's int must
// outlive the frame.
Routine guardedWait(RoutineTest& t, std::string name, float seconds, int& destroyed) {
  FrameGuard guard{&destroyed};
  t.note(name + " first");
  co_await WaitSeconds{seconds};
  t.note(name + " resumed");
}

// The co_return makes this a coroutine although it never suspends, so awaiting it covers an inner
// routine that is over within its first step.
Routine noStep(RoutineTest& t) {
  t.note("no wait");
  co_return;
}

// Logs 0 in its first step and 1 a frame later, when the single zero wait between them is over.
Routine zeroWaitTwice(RoutineTest& t, std::string name) {
  t.note(name + " 0");
  co_await WaitSeconds{0.0f};
  t.note(name + " 1");
}

// --- nested routines ----------------------------------------------------------------------

Routine inner(RoutineTest& t, int& destroyed) {
  FrameGuard guard{&destroyed};
  t.note("inner first");
  // At the fixture's 1/60 s per frame, 0.5 s is up in frame 30.
  co_await WaitSeconds{0.5f};
  t.note("inner end");
}

// Carries no guard, so a chain of outer, middle and inner adds two to destroyed, not three.
Routine middle(RoutineTest& t, int& destroyed) {
  t.note("middle first");
  co_await inner(t, destroyed);
  t.note("middle after inner");
  // Begun in the routine phase of frame 30, this wait is over at the end of that same frame, so
  // the rest of the chain logs frame 30 as well.
  co_await WaitEndOfFrame{};
  t.note("middle end");
}

Routine outer(RoutineTest& t, int& destroyed) {
  FrameGuard guard{&destroyed};
  t.note("outer first");
  co_await middle(t, destroyed);
  t.note("outer after middle");
  co_await noStep(t);
  t.note("outer end");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItAndResumesWhenItEnds) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  RoutineId id = routines.start(host, outer(*this, destroyed));
  EXPECT_EQ(log, (std::vector<std::string>{"outer first@0", "middle first@0", "inner first@0"}))
      << "the nested routines' first steps run at once too";
  step(30);
  EXPECT_EQ(log, (std::vector<std::string>{"outer first@0", "middle first@0", "inner first@0", "inner end@30",
                                           "middle after inner@30", "middle end@30", "outer after middle@30",
                                           "no wait@30", "outer end@30"}))
      << "each outer routine goes on in the phase its inner one ended in";
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(routines.running(id));
  EXPECT_EQ(routines.count(), 0u);
}

TEST_F(RoutineTest, StoppingAnOuterRoutineEndsTheOneItAwaits) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  RoutineId id = routines.start(host, outer(*this, destroyed));
  // Ten frames are about 0.17 s, so inner is still inside its 0.5 s wait, with middle and outer
  // suspended on it.
  step(10);
  routines.stop(id);
  // Checked before another frame runs: the nested frames are already destroyed when stop returns,
  // not at the next routine phase.
  EXPECT_EQ(destroyed, 2) << "both guarded frames are gone";
  // Runs past frame 30, where inner would have resumed; the log must still hold just the three
  // first-step notes.
  step(60);
  EXPECT_EQ(log.size(), 3u) << "nothing resumed after the stop";
}

// --- stops from inside --------------------------------------------------------------------

Routine stopsAllOfItsOwner(RoutineTest& t, Component& owner, int& destroyed) {
  FrameGuard guard{&destroyed};
  co_await WaitSeconds{0.1f};
  t.routines.stopAll(owner);
  t.note("after stopAll");  // a routine that stops itself runs on to its next wait
  // The stop takes effect at this wait: the frame is destroyed here and the note below is not
  // reached.
  co_await WaitSeconds{0.1f};
  t.note("stopper resumed");
}

// The stopper and "sibling after" are both due in frame 6 (0.1 s at 60 fps). The stopper was
// started earlier, so it resumes first, and its stopAll must keep a sibling already due in that
// phase from resuming.
TEST_F(RoutineTest, StopAllFromInsideARoutineEndsItAndItsSiblings) {
  Host& a = spawnHost("a");
  Host& b = spawnHost("b");
  int destroyed = 0;
  routines.start(a, guardedWait(*this, "sibling before", 0.5f, destroyed));
  routines.start(a, stopsAllOfItsOwner(*this, a, destroyed));
  routines.start(a, guardedWait(*this, "sibling after", 0.1f, destroyed));  // due in the same phase, after it
  RoutineId other = routines.start(b, guardedWait(*this, "other owner", 0.5f, destroyed));
  // Drops the four first-step notes, so the check below sees resumptions only.
  log.clear();
  step(60);
  EXPECT_EQ(log, (std::vector<std::string>{"after stopAll@6", "other owner resumed@30"}));
  // Three frames of owner a ended by the stop, plus the one of owner b that ran to its end.
  EXPECT_EQ(destroyed, 4);
  EXPECT_FALSE(routines.running(other)) << "it ended normally";
  EXPECT_EQ(routines.count(), 0u);
}

// Takes the id by reference because start has not returned it yet while the first step runs. The
// zero wait puts the read into frame 1, when the caller has assigned it; a copy would stay an
// empty id.
Routine stopsItself(RoutineTest& t, RoutineId& self, int& destroyed) {
  FrameGuard guard{&destroyed};
  co_await WaitSeconds{0.0f};
  t.routines.stop(self);
  t.note("after stop");
  co_await WaitEndOfFrame{};
  t.note("resumed");
}

TEST_F(RoutineTest, ARoutineCanStopItself) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  RoutineId self;
  self = routines.start(host, stopsItself(*this, self, destroyed));
  step(3);
  EXPECT_EQ(log, (std::vector<std::string>{"after stop@1"}));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(routines.running(self));
}

// Here the stop comes while start is still running the routine's first step, before the caller has
// an id. The routine must end as soon as it reaches its wait, so the id that start returns already
// names an ended one.
TEST_F(RoutineTest, StopAllInsideTheFirstStepEndsTheRoutineAtItsFirstWait) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  auto body = [](RoutineTest& t, Component& owner, int& d) -> Routine {
    FrameGuard guard{&d};
    t.routines.stopAll(owner);
    co_await WaitSeconds{0.0f};
    t.note("resumed");
  };
  RoutineId id = routines.start(host, body(*this, host, destroyed));
  EXPECT_FALSE(routines.running(id));
  EXPECT_EQ(destroyed, 1);
  step(2);
  EXPECT_TRUE(log.empty());
}

TEST_F(RoutineTest, AConditionMayStopItsOwnRoutine) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  auto body = [](RoutineTest& t, Component& owner, int& d) -> Routine {
    FrameGuard guard{&d};
    // The condition stops the routine and then returns true, which would normally resume it. The
    // stop has to win over the result, so the note below stays unwritten.
    co_await WaitUntil{[&t, &owner] {
      t.routines.stopAll(owner);
      return true;
    }};
    t.note("resumed");
  };
  routines.start(host, body(*this, host, destroyed));
  step(2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(routines.count(), 0u);
}

// The child stops its owner's routines while the parent is suspended on it. The child runs on to
// its second wait and ends there, and that must not count as a normal end that would resume the
// parent. Both guards fire.
TEST_F(RoutineTest, AnInnerRoutineStoppingAllEndsTheWholeChain) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  auto child = [](RoutineTest& t, Component& owner, int& d) -> Routine {
    FrameGuard guard{&d};
    co_await WaitSeconds{0.0f};
    t.routines.stopAll(owner);
    t.note("child after stopAll");
    co_await WaitSeconds{0.0f};
    t.note("child resumed");
  };
  // Takes the child's lambda as a parameter, so the parent's frame holds its own copy of it.
  auto parent = [](RoutineTest& t, Component& owner, int& d, auto makeChild) -> Routine {
    FrameGuard guard{&d};
    co_await makeChild(t, owner, d);
    t.note("parent resumed");
  };
  routines.start(host, parent(*this, host, destroyed, child));
  step(3);
  EXPECT_EQ(log, (std::vector<std::string>{"child after stopAll@1"}));
  EXPECT_EQ(destroyed, 2);
}

// --- routines that start routines ---------------------------------------------------------

Routine starter(RoutineTest& t, Component& other) {
  t.note("starter first");
  // The new routine's first step runs inside this call, so "started 0" is logged between the
  // starter's two notes. Its zero wait also begins before the starter's own, yet in frame 1 the
  // starter resumes first, because start order decides and not the order of the waits.
  t.routines.start(other, zeroWaitTwice(t, "started"));
  t.note("starter after start");
  co_await WaitSeconds{0.0f};
  t.note("starter resumed");
}

TEST_F(RoutineTest, ARoutineMayStartAnother) {
  Host& a = spawnHost("a");
  Host& b = spawnHost("b");
  routines.start(a, starter(*this, b));
  step(3);
  EXPECT_EQ(log, (std::vector<std::string>{"starter first@0", "started 0@0", "starter after start@0",
                                           "starter resumed@1", "started 1@1"}))
      << "the started one's first step runs inside the starter; later both resume in start order";
}

// --- owners that go away ------------------------------------------------------------------

struct OwnerEndCase {
  const char* name;
  // Ends the owner in the way the case describes, picking what it needs from the parent, the
  // object and the component.
  std::function<void(RoutineTest&, SceneObject& parent, SceneObject& object, Host& host)> end;
};

TEST_F(RoutineTest, RoutinesEndWithTheirOwnersObjectWithoutResuming) {
  // Both routines must end in each case, and reactivation must not save them: the sixth case is
  // active again before any routine phase has seen it inactive. The last case runs a frame with
  // the component disabled, to show that the later deactivation is still noticed.
  const OwnerEndCase cases[] = {
      {"object destroyed", [](RoutineTest& t, SceneObject&, SceneObject& o, Host&) { t.world.destroy(o); }},
      {"component destroyed", [](RoutineTest& t, SceneObject&, SceneObject&, Host& h) { t.world.destroy(h); }},
      {"parent destroyed", [](RoutineTest& t, SceneObject& p, SceneObject&, Host&) { t.world.destroy(p); }},
      {"object deactivated", [](RoutineTest&, SceneObject&, SceneObject& o, Host&) { o.setActive(false); }},
      {"parent deactivated", [](RoutineTest&, SceneObject& p, SceneObject&, Host&) { p.setActive(false); }},
      {"deactivated and activated again before the next routine phase",
       [](RoutineTest&, SceneObject&, SceneObject& o, Host&) {
         o.setActive(false);
         o.setActive(true);
       }},
      {"component disabled, then its object deactivated",
       [](RoutineTest& t, SceneObject&, SceneObject& o, Host& h) {
         h.setEnabled(false);
         t.step();
         o.setActive(false);
       }},
  };
  for (const OwnerEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one clock and scheduler. Clearing the world removes the previous case's
    // objects, but the frame count runs on, which is why the expected first note is built from
    // frame().
    world.clear();
    log.clear();
    SceneObject& parent = world.spawnObject("parent");
    SceneObject& object = world.spawnObject("object", &parent.transform());
    Host& host = object.addComponent<Host>();
    int destroyed = 0;
    const std::string started = "r first@" + std::to_string(frame());
    RoutineId id = routines.start(host, guardedWait(*this, "r", 0.5f, destroyed));
    // The lambda is a temporary that is gone after this statement, while the routine's frame lives
    // on. What it needs is therefore passed as parameters, which the frame keeps; captures would
    // dangle at the first resume.
    RoutineId eof = routines.start(host, [](RoutineTest& t, int& d) -> Routine {
      FrameGuard guard{&d};
      while (true) co_await WaitEndOfFrame{};
      t.note("never");
    }(*this, destroyed));
    // Five frames leave the 0.5 s wait pending, while the end-of-frame loop has already resumed
    // several times, so the owner ends with both kinds of wait open.
    step(5);
    c.end(*this, parent, object, host);
    step(2);
    EXPECT_EQ(destroyed, 2) << "the frames are destroyed within a frame";
    EXPECT_FALSE(routines.running(id));
    EXPECT_FALSE(routines.running(eof));
    EXPECT_EQ(routines.count(), 0u);
    // Goes well past the 0.5 s deadline, so a late resume would show up in the log.
    step(60);
    EXPECT_EQ(log, (std::vector<std::string>{started}));
  }
}

TEST_F(RoutineTest, EndedOwnerEndsRoutinesThatAreNotDueYet) {
  // The routine phase only looks at due routines; the far-off ones must still end with their owner.
  Host& host = spawnHost("host");
  int destroyed = 0;
  RoutineId id = routines.start(host, guardedWait(*this, "far", 1e6f, destroyed));
  world.destroy(host.object());
  step(2);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(routines.running(id));
}

TEST_F(RoutineTest, DisablingOnlyTheComponentKeepsItsRoutinesRunning) {
  Host& host = spawnHost("host");
  auto body = [](RoutineTest& t) -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await WaitSeconds{0.1f};
      t.note("tick " + std::to_string(i));
    }
  };
  RoutineId id = routines.start(host, body(*this));
  step(2);
  // The component is disabled for frames 3 to 12, so ticks 0 and 1, due in frames 6 and 12, come
  // while it is off. Tick 2 in frame 18 comes after it is enabled again.
  host.setEnabled(false);
  step(10);
  EXPECT_TRUE(routines.running(id));
  host.setEnabled(true);
  step(20);
  EXPECT_EQ(log, (std::vector<std::string>{"tick 0@6", "tick 1@12", "tick 2@18"}));
}

TEST_F(RoutineTest, ARoutineStartedAfterReactivationRunsWhileTheOldOnesEnd) {
  SceneObject& object = world.spawnObject("object");
  Host& host = object.addComponent<Host>();
  int destroyed = 0;
  RoutineId old = routines.start(host, guardedWait(*this, "old", 0.1f, destroyed));
  object.setActive(false);
  object.setActive(true);
  RoutineId fresh = routines.start(host, guardedWait(*this, "fresh", 0.1f, destroyed));
  // No frame has run since the deactivation, yet the old id already counts as ended, although its
  // owner is active again.
  EXPECT_FALSE(routines.running(old));
  EXPECT_TRUE(routines.running(fresh));
  step(6);
  EXPECT_EQ(log, (std::vector<std::string>{"old first@0", "fresh first@0", "fresh resumed@6"}));
  // One frame ended with the deactivation, the other by running to its end in frame 6.
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsAtItsWait) {
  SceneObject& object = world.spawnObject("object");
  Host& host = object.addComponent<Host>();
  int destroyed = 0;
  auto body = [](RoutineTest& t, SceneObject& o, int& d) -> Routine {
    FrameGuard guard{&d};
    co_await WaitSeconds{0.0f};
    o.setActive(false);
    t.note("deactivated");
    // Active again before the next wait, but the deactivation has already ended the routine; it
    // just runs on to that wait, as after a stop.
    o.setActive(true);
    co_await WaitSeconds{0.0f};
    t.note("resumed");
  };
  routines.start(host, body(*this, object, destroyed));
  step(3);
  EXPECT_EQ(log, (std::vector<std::string>{"deactivated@1"}));
  EXPECT_EQ(destroyed, 1);
}

// --- ids and the scheduler's own end ------------------------------------------------------

TEST_F(RoutineTest, AnEndedRoutinesIdNeverNamesALaterOne) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  // A zero wait, so this routine is over after the single step below and its id is stale before
  // the second one starts.
  RoutineId first = routines.start(host, guardedWait(*this, "first", 0.0f, destroyed));
  step();
  RoutineId second = routines.start(host, guardedWait(*this, "second", 1.0f, destroyed));
  EXPECT_FALSE(first == second);
  EXPECT_FALSE(routines.running(first));
  routines.stop(first);
  EXPECT_TRUE(routines.running(second)) << "stopping a stale id stops nothing";
  // A default id names no routine, so stopping it must leave the running one alone too.
  routines.stop(RoutineId{});
  EXPECT_TRUE(routines.running(second));
  // Its guard counts into this test's local: it must end before the local does.
  routines.stop(second);
}

TEST_F(RoutineTest, DestroyingTheSchedulerDestroysWaitingFramesAndLeavesTheLoop) {
  Host& host = spawnHost("host");
  int destroyed = 0;
  // A second scheduler on the fixture's loop, held by pointer so that the test can destroy it
  // while the loop lives on.
  auto own = std::make_unique<RoutineScheduler>(loop);
  auto waiting = [](int& d) -> Routine {
    FrameGuard guard{&d};
    co_await WaitSeconds{10.0f};
  };
  own->start(host, waiting(destroyed));
  own->start(host, [](int& d) -> Routine {
    FrameGuard guard{&d};
    co_await WaitEndOfFrame{};
  }(destroyed));
  own.reset();
  // One frame was in a timed wait and one in an end-of-frame wait; the scheduler's destructor must
  // free both kinds.
  EXPECT_EQ(destroyed, 2);
  step(2);  // its hooks are gone: under the sanitizers, a call into the freed scheduler would fail here
}

TEST(RoutineDeathTest, AnExceptionEscapingARoutineStopsTheGame) {
  World world;
  Clock clock;
  FrameLoop loop(world, clock);
  RoutineScheduler routines(loop);
  Host& host = world.spawnObject("host").addComponent<Host>();
  auto throws = []() -> Routine {
    // Moves the throw out of start and into frame 1, so that it happens inside the runFrame call
    // that the death check runs.
    co_await WaitSeconds{0.0f};
    throw std::runtime_error("boom");
  };
  routines.start(host, throws());
  EXPECT_DEATH_IF_SUPPORTED(loop.runFrame(0.02f), "exception escaped a timed routine");
}

}  // namespace
}  // namespace tall
