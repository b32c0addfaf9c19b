/*
 * Checks when tweens call their callbacks and what those callbacks may do to the engine that is
 * running them. Tests start tweens through the fixture, step time with frames(n) and then read the
 * values and counters that the callbacks changed. They cover killing and starting tweens from
 * inside an update, handles that outlive their tween, and targets or owners destroyed midway. The
 * last test builds its own loop to pin down the engine's place in the frame and its removal.
 */
#include "tween_fixture.h"

#include <algorithm>
#include <vector>

namespace tall {
namespace {

using TweenCallbacksTest = TweenFixture;

TEST_F(TweenCallbacksTest, UpdateRunsEveryFrameAndCompleteOnceAfterTheFinalValue) {
  float v = 0.0f;
  std::vector<float> seen;
  float atComplete = -1.0f;
  int completed = 0;
  floatTo(v, 1.0f, 0.5f).onUpdate([&] { seen.push_back(v); }).onComplete([&] {
    ++completed;
    atComplete = v;
  });
  frames(40);
  // Half a second takes 30 of the 40 frames, so the last ten must add no further update.
  ASSERT_EQ(seen.size(), 30u);
  EXPECT_EQ(seen.back(), 1.0f) << "the last update sees the final value";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(atComplete, 1.0f);
}

TEST_F(TweenCallbacksTest, CompletionStartsTheNextTweenOfAChain) {
  // A title chain: a rock of the picture, then the bush, then the text.
  float a = 0.0f, b = 0.0f, c = 0.0f;
  floatTo(a, 1.0f, 0.25f).onComplete([&] {
    floatTo(b, 1.0f, 0.25f).onComplete([&] { floatTo(c, 1.0f, 0.25f); });
  });
  // Fifteen frames last 0.25 s, exactly one link of the chain.
  frames(15);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.0f) << "a tween started by a callback starts on the next frame";
  frames(15);
  EXPECT_EQ(b, 1.0f);
  frames(15);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenCallbacksTest, ATweenThatKillsItselfStopsWithoutCompleting) {
  float v = 0.0f;
  int completed = 0, updates = 0;
  // Declared first and captured by reference, because the handle exists only after floatTo
  // returns. The callback runs later, within frames(), when self is already set.
  Tween self;
  self = floatTo(v, 10.0f, 1.0f).onUpdate([&] {
    if (++updates == 5) self.kill();
  });
  self.onComplete([&] { ++completed; });
  frames(100);
  EXPECT_EQ(updates, 5);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(self.isActive());
  EXPECT_LT(v, 10.0f);
}

TEST_F(TweenCallbacksTest, KillCompleteFromItsOwnCallbacksFinishesOnce) {
  float v = 0.0f;
  int completed = 0, updates = 0;
  Tween self;
  // The first frame's update raises updates to 1 and kills with completion. That sets the final
  // value and causes one more update, which makes 2, and the kill inside it must not start over.
  // Completion then runs once, and its own kill changes nothing.
  self = floatTo(v, 10.0f, 1.0f)
             .onUpdate([&] {
               ++updates;
               self.kill(true);  // from the update and again from the final update it causes
             })
             .onComplete([&] {
               ++completed;
               self.kill(true);
             });
  frames(5);
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(updates, 2);
}

TEST_F(TweenCallbacksTest, CallbacksMayKillOthersAndStartManyTweensMidUpdate) {
  float victim = 0.0f, killer = 0.0f;
  int victimCompleted = 0;
  // Sized up front, so the references that the new tweens hold to its elements stay valid.
  std::vector<float> spawned(200, 0.0f);
  floatTo(killer, 1.0f, 0.1f).onComplete([&] {
    tweens.killAll();  // includes the victim, which comes later in this same update
    for (float& s : spawned) floatTo(s, 5.0f, 0.1f);  // grows the engine's storage while it iterates
  });
  floatTo(victim, 1.0f, 0.1f).onComplete([&] { ++victimCompleted; });
  // Six frames are 0.1 s, so killer and victim are due in the same update. The killer was started
  // first, and its callback removes the victim before the victim can complete. The 200 new tweens
  // begin on the next frame and need six more.
  frames(6);
  EXPECT_EQ(killer, 1.0f);
  EXPECT_EQ(victimCompleted, 0);
  EXPECT_EQ(tweens.activeCount(), 200);
  frames(6);
  for (float s : spawned) ASSERT_EQ(s, 5.0f);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenCallbacksTest, StaleHandlesAreHarmless) {
  // A default handle points at no tween: setters may be chained on it and kill called, all without
  // effect.
  Tween none;
  EXPECT_FALSE(none.isActive());
  none.setEase(Ease::Linear).setDelay(1.0f).onComplete([] {});
  none.kill(true);

  float a = 0.0f, b = 0.0f;
  Tween old = floatTo(a, 1.0f, 0.1f);
  frames(6);  // completed, and its slot freed for reuse
  Tween fresh = floatTo(b, 1.0f, 0.5f);
  EXPECT_FALSE(old.isActive());
  // Both handles may name the same slot, so equality has to tell the old use of it from the new
  // one.
  EXPECT_FALSE(old == fresh);
  old.kill();
  old.setDelay(10.0f);
  EXPECT_TRUE(fresh.isActive());
  frames(30);
  EXPECT_EQ(b, 1.0f) << "the stale handle did not touch the tween that took its slot";
}

struct Holder : Component {
  float value = 0.0f;
};

TEST_F(TweenCallbacksTest, AnOwnerDestroyedMidTweenStopsItSilently) {
  SceneObject& obj = world.spawnObject("holder");
  Holder& h = obj.addComponent<Holder>();
  Holder* raw = &h;
  int completed = 0, updates = 0;
  // The getter and setter hold a raw pointer, so the tween must not outlive the component. Passing
  // &h as the owner is what lets the engine drop the tween once the component is destroyed.
  Tween t = tweens.tweenFloat([raw] { return raw->value; }, [raw](float v) { raw->value = v; }, 1.0f, 0.5f, &h)
                .onUpdate([&] { ++updates; })
                .onComplete([&] { ++completed; });
  frames(5);
  world.destroy(h);
  frames(1);  // the component goes at the end of this frame
  int updatesBefore = updates;
  frames(60);  // a setter call now would write into freed memory
  EXPECT_EQ(updates, updatesBefore);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(tweens.activeCount(), 0);
}

// The doomed object has a scale tween, a shake and a move still waiting out its delay. All three
// must end without completing, so the only completion counted is that of the kept object.
TEST_F(TweenCallbacksTest, ADestroyedTransformStopsItsTweensSilentlyAndSparesOthers) {
  Transform& doomed = make("doomed");
  Transform& kept = make("kept");
  int completed = 0;
  Tween t = tweens.tweenLocalScale(doomed, 0.0f, 0.5f).onComplete([&] { ++completed; });
  tweens.shakeRotation(doomed, 0.5f, 10.0f).onComplete([&] { ++completed; });
  tweens.tweenPosition(doomed, {1, 2, 3}, 0.5f).setDelay(1.0f).onComplete([&] { ++completed; });
  tweens.tweenLocalPosition(kept, {0, 1, 0}, 0.5f).onComplete([&] { ++completed; });
  frames(10);
  world.destroy(doomed.object());
  frames(60);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(completed, 1) << "only the tween of the object that lives on completes";
  EXPECT_TRUE(Near(kept.localPosition(), {0, 1, 0}));
}

TEST_F(TweenCallbacksTest, KillAllOfATargetKillsOnlyItsTweens) {
  Transform& a = make("a");
  Transform& b = make("b");
  int completed = 0;
  tweens.tweenLocalScale(a, 2.0f, 0.5f).onComplete([&] { ++completed; });
  tweens.tweenLocalPosition(a, {1, 0, 0}, 0.5f).onComplete([&] { ++completed; });
  tweens.tweenLocalScale(b, 2.0f, 0.5f).onComplete([&] { ++completed; });
  frames(5);
  // Taken partway through the tween. The scale must still be exactly this 30 frames later, so the
  // kill neither finishes the tween nor puts the start value back.
  Vector3 stoppedAt = a.localScale();
  EXPECT_EQ(tweens.killAll(a), 2);
  EXPECT_EQ(tweens.activeCount(), 1);
  frames(30);
  EXPECT_EQ(a.localScale(), stoppedAt);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(b.localScale(), Vector3(2.0f));
  // Nothing of this target is left, so the count is 0 the second time.
  EXPECT_EQ(tweens.killAll(a), 0);
}

TEST(TweenEngineHook, TicksAfterLateTicksAndLeavesTheLoopWhenDestroyed) {
  World world;
  Clock clock;
  FrameLoop loop(world, clock);
  std::vector<const char*> order;
  struct Late : Component {
    std::vector<const char*>* order = nullptr;
    void onLateTick() override { order->push_back("late"); }
  };
  world.spawnObject("late").addComponent<Late>().order = &order;
  // Hooked up before the engine exists, yet "draw" must come after "tween", so the phase decides
  // the order and not the time of registration.
  loop.addHook(FramePhase::Draw, [&] { order.push_back("draw"); });
  float v = 0.0f;
  {
    TweenEngine tweens(loop);
    // Loops without end, so the tween cannot have finished by itself: if "tween" is missing from
    // the second frame, it is because the engine took its hook out of the loop when destroyed.
    tweens.tweenFloat([&] { return v; }, [&](float x) { v = x; order.push_back("tween"); }, 1.0f, 1.0f)
        .setLoops(-1);
    loop.runFrame(0.1f);
    EXPECT_EQ(order, (std::vector<const char*>{"late", "tween", "draw"}));
  }
  order.clear();
  loop.runFrame(0.1f);  // the engine is gone: its hook must not run
  EXPECT_EQ(order, (std::vector<const char*>{"late", "draw"}));
}

}  // namespace
}  // namespace tall
