/*
 * Checks when tweens on plain values start, write, loop and end, by stepping whole frames and
 * comparing values held by the test. A frame is a sixtieth of a second, so a duration of 0.5 is 30
 * frames, and checks often sit one frame before an end and on it. The tweens read and write the
 * test's locals through references, so those locals must live as long as a tween can still run.
 * Final values are mostly compared exactly, while values along the way get a tolerance.
 */
#include "tween_fixture.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tall {
namespace {

using TweenTiming = TweenFixture;

TEST_F(TweenTiming, FloatReachesTheExactTargetOnTheFrameItsDurationEnds) {
  float v = 2.0f;
  Tween t = floatTo(v, 10.0f, 0.5f);  // 30 frames
  // One frame short of the end, a straight line from 2 would only be at about 9.73, so the 9.9
  // bound below also needs the default curve to slow towards its target.
  frames(29);
  EXPECT_LT(v, 10.0f);
  EXPECT_GT(v, 9.9f);
  EXPECT_TRUE(t.isActive());
  frames(1);
  EXPECT_EQ(v, 10.0f);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(tweens.activeCount(), 0);
  v = 3.0f;
  frames(5);
  EXPECT_EQ(v, 3.0f) << "a completed tween writes nothing more";
}

TEST_F(TweenTiming, EaseShapesTheMiddle) {
  float linear = 0.0f, outBack = 0.0f, byDefault = 0.0f;
  floatTo(linear, 10.0f, 0.5f).setEase(Ease::Linear);
  floatTo(outBack, 10.0f, 0.5f).setEase(Ease::OutBack);
  floatTo(byDefault, 10.0f, 0.5f);
  frames(15);
  EXPECT_NEAR(linear, 5.0f, 1e-3f);
  EXPECT_NEAR(byDefault, 7.5f, 1e-3f) << "no curve set: the default curve";
  float highest = outBack;
  for (int i = 0; i < 15; ++i) {
    frames(1);
    highest = std::max(highest, outBack);
  }
  EXPECT_GT(highest, 10.5f) << "OutBack overshoots before it settles";
  EXPECT_EQ(outBack, 10.0f);
  EXPECT_EQ(linear, 10.0f);
}

TEST_F(TweenTiming, DelayWaitsAndTheStartValueIsReadWhenTheTweenStarts) {
  float v = 0.0f;
  int updates = 0;
  floatTo(v, 10.0f, 0.5f).setEase(Ease::Linear).setDelay(0.25f).onUpdate([&] { ++updates; });
  frames(10);
  v = 4.0f;  // the game moves the value while the tween waits
  frames(4);
  EXPECT_EQ(v, 4.0f) << "nothing is written during the delay";
  EXPECT_EQ(updates, 0);
  // Fourteen of the 15 delay frames have passed. One more ends the delay and 15 cover half of the
  // 30 frame duration, giving 4 + (10 - 4) / 2 = 7; a start value read at creation would give 5.
  frames(1 + 15);  // the delay ends, then half the duration
  EXPECT_NEAR(v, 7.0f, 1e-3f) << "half way from the value at the start, not at creation";
  frames(14);
  EXPECT_LT(v, 10.0f);
  frames(1);
  EXPECT_EQ(v, 10.0f) << "ends after delay plus duration";
}

TEST_F(TweenTiming, ZeroOrInvalidDurationCompletesOnTheFirstUpdate) {
  // With no length, the loop count still decides the final value: two yoyo plays end back on the
  // start, 1, while the endless yoyo ends on the target, 8.
  struct Case {
    float duration;
    int loops;
    LoopType type;
    float expected;
  };
  // An endless loop of no length must end rather than spin the frame for ever.
  const Case cases[] = {{0.0f, 1, LoopType::Restart, 8.0f},
                        {-1.0f, 1, LoopType::Restart, 8.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 1, LoopType::Restart, 8.0f},
                        {0.0f, -1, LoopType::Yoyo, 8.0f},
                        {0.0f, 2, LoopType::Yoyo, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duration " << c.duration << " loops " << c.loops);
    float v = 1.0f;
    int completed = 0;
    floatTo(v, 8.0f, c.duration).setLoops(c.loops, c.type).onComplete([&] { ++completed; });
    frames(1);
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(completed, 1);
    // A further frame must not report completion again.
    frames(1);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(TweenTiming, ZeroDurationAfterADelayCompletesWhenTheDelayEnds) {
  float v = 1.0f;
  int completed = 0;
  floatTo(v, 0.0f, 0.0f).setDelay(0.5f).onComplete([&] { ++completed; });
  // The delay is 30 frames, so frame 29 still shows the untouched start value.
  frames(29);
  EXPECT_EQ(v, 1.0f);
  frames(1);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(completed, 1);
}

// An even yoyo count ends on the start value and an odd one on the target. A count of 0 behaves as
// a single play, hence its 15 frames.
struct LoopCase {
  int count;
  LoopType type;
  int framesToComplete;  // plays of 15 frames each
  float finalValue;
};

TEST_F(TweenTiming, LoopsReplayAndEndWhereTheirCountLeavesThem) {
  const LoopCase cases[] = {
      {1, LoopType::Restart, 15, 10.0f}, {3, LoopType::Restart, 45, 10.0f}, {2, LoopType::Yoyo, 30, 0.0f},
      {3, LoopType::Yoyo, 45, 10.0f},    {6, LoopType::Yoyo, 90, 0.0f},     {0, LoopType::Restart, 15, 10.0f},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << (c.type == LoopType::Yoyo ? " yoyo" : " restart"));
    float v = 0.0f;
    int completed = 0;
    // The setter and the callback refer to this iteration's locals, so the tween has to end before
    // the next case begins.
    Tween t = floatTo(v, 10.0f, 0.25f).setEase(Ease::Linear).setLoops(c.count, c.type).onComplete([&] {
      ++completed;
    });
    frames(c.framesToComplete - 1);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(completed, 0);
    frames(1);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(v, c.finalValue);
  }
}

TEST_F(TweenTiming, RestartJumpsBackAndYoyoTurnsAround) {
  float restart = 0.0f, yoyo = 0.0f;
  floatTo(restart, 10.0f, 0.25f).setEase(Ease::Linear).setLoops(-1, LoopType::Restart);
  floatTo(yoyo, 10.0f, 0.25f).setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo);
  frames(15 + 3);  // one play and a fifth into the second
  EXPECT_NEAR(restart, 2.0f, 1e-3f);
  EXPECT_NEAR(yoyo, 8.0f, 1e-3f);
  // Forty whole plays is an even number, so the yoyo is again on its way back at 8; an odd number
  // would leave it at 2.
  frames(15 * 40);
  EXPECT_NEAR(restart, 2.0f, 1e-2f) << "an endless loop keeps its phase";
  EXPECT_NEAR(yoyo, 8.0f, 1e-2f);
  EXPECT_EQ(tweens.activeCount(), 2);
}

TEST_F(TweenTiming, KillStopsWhereItIsAndKillCompleteJumpsToTheEnd) {
  float a = 0.0f, b = 0.0f, c = 0.0f;
  int completedA = 0, completedB = 0, completedC = 0;
  Tween ta = floatTo(a, 10.0f, 1.0f).onComplete([&] { ++completedA; });
  Tween tb = floatTo(b, 10.0f, 1.0f).setLoops(-1, LoopType::Yoyo).onComplete([&] { ++completedB; });
  Tween tc = floatTo(c, 10.0f, 1.0f).setLoops(4, LoopType::Yoyo).setDelay(5.0f).onComplete([&] { ++completedC; });
  // At 10 of 60 frames a and b are in their first play, and c is far from the end of its five
  // second delay.
  frames(10);
  float stoppedAt = a;
  ta.kill();
  tb.kill(true);
  c = 3.0f;
  tc.kill(true);  // still waiting: its start value is read now, and an even yoyo ends on it
  frames(10);
  EXPECT_EQ(a, stoppedAt);
  EXPECT_EQ(completedA, 0);
  EXPECT_EQ(b, 10.0f);
  EXPECT_EQ(completedB, 1);
  EXPECT_EQ(c, 3.0f);
  EXPECT_EQ(completedC, 1);
  EXPECT_EQ(tweens.activeCount(), 0);
  tb.kill(true);
  EXPECT_EQ(completedB, 1) << "a second kill of an ended tween does nothing";
}

TEST_F(TweenTiming, TimeScaleZeroFreezesAndUnscaledTweensKeepGoing) {
  float scaled = 0.0f, unscaled = 0.0f;
  floatTo(scaled, 10.0f, 0.5f).setEase(Ease::Linear);
  floatTo(unscaled, 10.0f, 0.5f).setEase(Ease::Linear).setUnscaled();
  frames(6);
  clock.setTimeScale(0.0f);
  float frozenAt = scaled;
  // Longer than the 24 frames the unscaled tween still needs. The scaled one has used 6 of its 30,
  // so it finishes 24 frames after the scale returns to 1.
  frames(100);
  EXPECT_EQ(scaled, frozenAt);
  EXPECT_EQ(unscaled, 10.0f) << "an unscaled tween runs on real time";
  clock.setTimeScale(1.0f);
  frames(24);
  EXPECT_EQ(scaled, 10.0f);
}

TEST_F(TweenTiming, HalfTimeScaleTakesTwiceAsLong) {
  float v = 0.0f;
  // Each frame now advances game time by 1/120 of a second, so half a second takes 60 frames.
  clock.setTimeScale(0.5f);
  floatTo(v, 1.0f, 0.5f);
  frames(59);
  EXPECT_LT(v, 1.0f);
  frames(1);
  EXPECT_EQ(v, 1.0f);
}

TEST_F(TweenTiming, Vector2TweensSideBySideThroughGettersAndSetters) {
  // Two windows tweened at once; a snap back in the middle is overwritten by the next steps.
  Vector2 horizontal{-2.0f, 2.0f}, vertical{0.0f, 3.0f};
  auto window = [this](Vector2& w, Vector2 target) {
    return tweens.tweenVector2([&w] { return w; }, [&w](Vector2 v) { w = v; }, target, 0.25f);
  };
  window(horizontal, {-0.5f, 0.5f});
  window(vertical, {1.0f, 2.0f});
  frames(5);
  EXPECT_GT(horizontal.x, -2.0f);
  EXPECT_LT(horizontal.x, -0.5f);
  // Steps are worked out from the start value stored earlier, not from the current one, so this
  // write neither shifts the path nor delays the end at frame 15.
  horizontal = {-2.0f, 2.0f};
  frames(10);
  EXPECT_EQ(horizontal, Vector2(-0.5f, 0.5f));
  EXPECT_EQ(vertical, Vector2(1.0f, 2.0f));
}

}  // namespace
}  // namespace tall
