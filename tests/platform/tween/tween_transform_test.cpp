/*
 * Checks tweens and shakes that drive a transform's position, rotation and scale, in world and
 * local space. The tests step whole frames and read the transform back, wrapping angles to the
 * half turn either side of zero so that 350 and -10 compare alike. Rotations are compared as turns
 * with a tolerance, because one turn can be written in several ways. The shake tests share a
 * helper that runs a shake to its end and records one angle per frame, from which they judge
 * strength, fading, rate and repeatability.
 */
#include "tween_fixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tall {
namespace {

using TransformTweens = TweenFixture;

// This is the world yaw, so under a turned parent it includes the parent's turn.
float yawOf(const Transform& t) { return wrapAngle180(t.eulerAngles().y); }

TEST_F(TransformTweens, PositionAndScaleOnOneTransformBothApply) {
  Transform& t = make("t");
  t.setLocalScale({1, 2, 3});
  tweens.tweenLocalPosition(t, {4, 0, 0}, 0.5f).setEase(Ease::Linear);
  tweens.tweenScale(t, 0.5f, 0.5f).setEase(Ease::Linear);  // one float on all three axes
  // Half of the 30 frames: the axes go from 1, 2 and 3 half way to 0.5, which is 0.75, 1.25 and
  // 1.75.
  frames(15);
  EXPECT_TRUE(Near(t.localPosition(), {2, 0, 0}, 1e-3f));
  EXPECT_TRUE(Near(t.localScale(), {0.75f, 1.25f, 1.75f}, 1e-3f)) << "each axis from its own start";
  frames(15);
  EXPECT_EQ(t.localPosition(), Vector3(4, 0, 0));
  EXPECT_EQ(t.localScale(), Vector3(0.5f));
}

TEST_F(TransformTweens, WorldAndLocalTargetsUnderAMovedParent) {
  Transform& parent = make("parent");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalEulerAngles({0, 90, 0});
  parent.setLocalScale(Vector3(2.0f));
  Transform& world = make("world", &parent);
  Transform& local = make("local", &parent);
  tweens.tweenPosition(world, {0, 1, 0}, 0.25f);
  tweens.tweenLocalPosition(local, {0, 1, 0}, 0.25f);
  tweens.tweenRotation(world, {0, -45, 0}, 0.25f);
  tweens.tweenLocalRotation(local, {0, -45, 0}, 0.25f);
  tweens.tweenLocalScale(local, {1, 2, 3}, 0.25f);
  // The local target (0, 1, 0) lands at (10, 2, 0) in the world: the parent's scale doubles the
  // height, its yaw leaves the vertical axis alone, and its position adds 10. The local yaw of -45
  // likewise becomes 90 - 45 = 45.
  frames(15);
  EXPECT_TRUE(Near(world.position(), {0, 1, 0}));
  EXPECT_TRUE(Near(local.localPosition(), {0, 1, 0}));
  EXPECT_TRUE(Near(local.position(), {10, 2, 0}));
  EXPECT_TRUE(approxSameRotation(world.rotation(), eulerToRotation({0, -45, 0})));
  EXPECT_TRUE(approxSameRotation(local.localRotation(), eulerToRotation({0, -45, 0})));
  EXPECT_NEAR(yawOf(local), 45.0f, 1e-3f);
  EXPECT_EQ(local.localScale(), Vector3(1, 2, 3)) << "scale is the local scale";
}

TEST_F(TransformTweens, RotationTurnsTheShortestWay) {
  struct Case {
    bool world;
    float fromYaw, toYaw;
  };
  // Three cases cross 0 and the last crosses 180, where plain interpolation of the numbers would
  // go the long way round. The transform has no parent, so world and local yaw agree and yawOf
  // serves both.
  const Case cases[] = {{true, 350, 10}, {false, 350, 10}, {true, 10, -20}, {false, 170, -170}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.world ? "world " : "local ") << c.fromYaw << " to " << c.toYaw);
    Transform& t = make("turner");
    t.setLocalEulerAngles({0, c.fromYaw, 0});
    if (c.world) {
      tweens.tweenRotation(t, {0, c.toYaw, 0}, 0.5f).setEase(Ease::Linear);
    } else {
      tweens.tweenLocalRotation(t, {0, c.toYaw, 0}, 0.5f).setEase(Ease::Linear);
    }
    // From 350 to 10 the difference of -340 wraps to 20, the length of the short arc.
    float gap = std::fabs(wrapAngle180(c.toYaw - c.fromYaw));
    for (int i = 0; i < 30; ++i) {
      frames(1);
      // Every frame lies on the short arc: never farther than the whole turn from either end.
      float fromStart = std::fabs(wrapAngle180(yawOf(t) - c.fromYaw));
      float toEnd = std::fabs(wrapAngle180(yawOf(t) - c.toYaw));
      ASSERT_LE(fromStart, gap + 1e-2f) << "frame " << i;
      ASSERT_LE(toEnd, gap + 1e-2f) << "frame " << i;
      // The fifteenth of 30 frames is the middle. For 350 to 10 it expects 360, which the wrap
      // below treats as 0.
      if (i == 14) {
        float halfway = c.fromYaw + wrapAngle180(c.toYaw - c.fromYaw) / 2;
        EXPECT_NEAR(wrapAngle180(yawOf(t) - halfway), 0, 1e-2f);
      }
    }
    EXPECT_TRUE(approxSameRotation(t.rotation(), eulerToRotation({0, c.toYaw, 0})));
  }
}

TEST_F(TransformTweens, OvershootingCurvesTurnPastTheTargetAndSettleOnIt) {
  Transform& t = make("t");
  tweens.tweenLocalRotation(t, {0, 0, 40}, 0.5f).setEase(Ease::OutBack);
  float highest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    highest = std::max(highest, wrapAngle180(t.localEulerAngles().z));
  }
  EXPECT_GT(highest, 42.0f);
  EXPECT_NEAR(wrapAngle180(t.localEulerAngles().z), 40.0f, 1e-3f);
}

TEST_F(TransformTweens, YoyoRockingEndsOnTheStartRotation) {
  // The title picture rocks to 15 degrees and back three times.
  Transform& picture = make("picture");
  picture.setLocalEulerAngles({0, 0, -5});
  Quaternion start = picture.localRotation();
  int completed = 0;
  // Each play lasts 9 frames, so six take the 54 frames stepped below, and the even count brings
  // the picture back to -5.
  tweens.tweenLocalRotation(picture, {0, 0, 15}, 0.15f).setLoops(6, LoopType::Yoyo).onComplete([&] { ++completed; });
  float highest = -90.0f;
  for (int i = 0; i < 54; ++i) {
    frames(1);
    highest = std::max(highest, wrapAngle180(picture.localEulerAngles().z));
  }
  EXPECT_EQ(completed, 1);
  EXPECT_NEAR(highest, 15.0f, 0.5f);
  EXPECT_TRUE(approxSameRotation(picture.localRotation(), start, 1e-3f));
}

TEST_F(TransformTweens, OfTwoTweensOfOneValueTheLaterStartedWinsEachFrame) {
  Transform& t = make("t");
  tweens.tweenRotation(t, {0, 90, 0}, 0.5f);
  tweens.tweenRotation(t, {0, -90, 0}, 0.5f);
  // Both tweens write the same rotation in each frame, and the yaw is negative because the second
  // one writes last.
  frames(10);
  EXPECT_LT(yawOf(t), 0.0f);
  frames(20);
  EXPECT_NEAR(yawOf(t), -90.0f, 1e-3f);
}

struct ShakeTrace {
  std::vector<float> angles;  // degrees from the start rotation, one per frame
  // The range excludes `to` and must not be empty, as the result of the search is dereferenced.
  float maxIn(size_t from, size_t to) const {
    return *std::max_element(angles.begin() + static_cast<std::ptrdiff_t>(from),
                             angles.begin() + static_cast<std::ptrdiff_t>(to));
  }
};

struct RotationShake : TweenFixture {
  // Blocks until the shake is over, stepping the shared frame loop itself. The start rotation is
  // taken before the shake begins, so the angles measure the distance from rest, whichever way it
  // swings. `completed` must stay valid while the shake runs.
  ShakeTrace shake(Transform& t, float duration, Vector3 strength, bool fadeOut, int* completed) {
    Quaternion start = t.localRotation();
    ShakeTrace trace;
    tweens.shakeRotation(t, duration, strength, 10, 90.0f, fadeOut).onComplete([completed] { ++*completed; });
    // Rounds rather than truncates, since a float quotient just under 60 would otherwise lose the
    // last frame, on which the shake completes.
    int n = static_cast<int>(std::lround(duration / kDt));
    for (int i = 0; i < n; ++i) {
      frames(1);
      trace.angles.push_back(angleBetween(start, t.localRotation()));
    }
    return trace;
  }
};

TEST_F(RotationShake, StaysWithinItsStrengthAndReturnsExactlyToTheStart) {
  for (bool fadeOut : {true, false}) {
    SCOPED_TRACE(fadeOut ? "fading" : "not fading");
    Transform& branch = make("branch");
    branch.setLocalEulerAngles({0, 30, 0});
    Quaternion start = branch.localRotation();
    int completed = 0;
    // On one axis the turn from the start is the offset on that axis, so the bound is exact.
    ShakeTrace trace = shake(branch, 1.0f, {0, 0, 10}, fadeOut, &completed);
    EXPECT_LE(trace.maxIn(0, trace.angles.size()), 10.0f + 1e-3f);
    EXPECT_GT(trace.maxIn(0, trace.angles.size()), 1.0f) << "it shakes at all";
    EXPECT_EQ(completed, 1);
    // The transform renormalises what it is given, so the last bit may differ; the turn may not.
    EXPECT_TRUE(approxSameRotation(branch.localRotation(), start, 1e-4f));
  }
}

TEST_F(RotationShake, FadingOutShrinksTheSwings) {
  Transform& branch = make("branch");
  int completed = 0;
  ShakeTrace trace = shake(branch, 1.0f, Vector3(10.0f), true, &completed);
  // Compares the first third of the 60 frames with the last fifth.
  float early = trace.maxIn(0, 20), late = trace.maxIn(48, 60);
  EXPECT_GT(early, 5.0f);
  EXPECT_LT(late, early * 0.4f);
  EXPECT_LE(trace.maxIn(0, 60), 30.0f + 1e-3f) << "never beyond the three axes' strengths together";
  EXPECT_TRUE(approxSameRotation(branch.localRotation(), identityRotation(), 1e-4f));
}

TEST_F(RotationShake, SwingsAtAboutVibratoTimesASecond) {
  Transform& branch = make("branch");
  int completed = 0;
  ShakeTrace trace = shake(branch, 2.0f, {0, 0, 10}, false, &completed);
  // Back-and-forth swings through the start show as near-zero dips between peaks.
  int dips = 0;
  // Both ends are skipped because a dip needs two neighbours. The strict test on the left and the
  // loose one on the right count a flat bottom once: 5, 0, 0, 5 is one dip.
  for (size_t i = 1; i + 1 < trace.angles.size(); ++i) {
    if (trace.angles[i] < trace.angles[i - 1] && trace.angles[i] <= trace.angles[i + 1]) ++dips;
  }
  // The helper asks for 10 a second, so about 20 are expected over two seconds; the bounds leave
  // room for irregular swings.
  EXPECT_GE(dips, 8);
  EXPECT_LE(dips, 30);
}

TEST_F(RotationShake, TheSameSeedReplaysTheSameShake) {
  int completed = 0;
  tweens.setSeed(42);
  ShakeTrace first = shake(make("a"), 0.5f, Vector3(10.0f), true, &completed);
  // Without a new seed the random sequence carries on, so this shake differs. Each shake ends
  // before the next starts, so their draws do not mix, and each uses a new transform.
  ShakeTrace other = shake(make("b"), 0.5f, Vector3(10.0f), true, &completed);
  tweens.setSeed(42);
  ShakeTrace again = shake(make("c"), 0.5f, Vector3(10.0f), true, &completed);
  EXPECT_EQ(first.angles, again.angles);
  EXPECT_NE(first.angles, other.angles);
}

}  // namespace
}  // namespace tall
