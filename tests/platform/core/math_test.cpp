/*
 * Checks the vector, quaternion and angle helpers: which way positive angles turn, how Euler
 * angles combine, and what comes back for awkward input such as zero vectors, gimbal lock and
 * opposite directions. Angles are in degrees.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

namespace tall {
namespace {

TEST(Math, PositiveYawTurnsForwardIntoRight) {
  Vector3 v = rotate(eulerToRotation({0, 90, 0}), axis::kForward);
  EXPECT_TRUE(approxEqual(v, axis::kRight)) << v.x << " " << v.y << " " << v.z;
}

TEST(Math, EulerIsAppliedZThenXThenY) {
  Quaternion q = eulerToRotation({30, 40, 50});
  // Products apply from right to left: 50 about forward, then 30 about right, then 40 about up.
  Quaternion expected = angleAxis(40, axis::kUp) * angleAxis(30, axis::kRight) * angleAxis(50, axis::kForward);
  EXPECT_TRUE(approxSameRotation(q, expected));
}

TEST(Math, EulerRoundTrips) {
  const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {80, 200, 350}, {300, 45, 10}, {0, 180, 0}};
  for (Vector3 e : cases) {
    Vector3 back = rotationToEuler(eulerToRotation(e));
    EXPECT_TRUE(approxSameRotation(eulerToRotation(back), eulerToRotation(e)))
        << e.x << "," << e.y << "," << e.z << " -> " << back.x << "," << back.y << "," << back.z;
    // The angles themselves return only because each case is in 0 to 360 with a pitch within 90 of
    // level (300 is -60).
    EXPECT_TRUE(approxEqual(back, e, 1e-2f)) << e.x << "," << e.y << "," << e.z;
  }
}

// At these pitches yaw and roll turn about the same axis, so only the rotation can be compared,
// not the angles.
TEST(Math, EulerAtGimbalLockStillRoundTripsTheRotation) {
  for (float x : {90.0f, 270.0f}) {
    Quaternion q = eulerToRotation({x, 30, 20});
    EXPECT_TRUE(approxSameRotation(eulerToRotation(rotationToEuler(q)), q, 0.05f));
  }
}

TEST(Math, ShortVectorsHaveNoDirection) {
  EXPECT_EQ(normalizedOrZero(Vector3(1e-6f, 0, 0)), Vector3(0));
  EXPECT_EQ(normalizedOrZero(Vector3(0)), Vector3(0));
  EXPECT_TRUE(approxEqual(normalizedOrZero(Vector3(0, 3, 4)), Vector3(0, 0.6f, 0.8f)));
  EXPECT_EQ(angleBetween(Vector3(0), Vector3(1, 0, 0)), 0.0f);
}

TEST(Math, LookRotationPointsForwardAlongTheDirection) {
  // The last two are parallel to the up hint, where a cross product with it is zero and could end
  // in NaN.
  const Vector3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}};
  for (Vector3 d : dirs) {
    Quaternion q = lookRotation(d, axis::kUp);
    EXPECT_TRUE(approxEqual(rotate(q, axis::kForward), glm::normalize(d))) << d.x << "," << d.y << "," << d.z;
    EXPECT_FALSE(std::isnan(q.w));
  }
  EXPECT_TRUE(approxSameRotation(lookRotation(Vector3(0)), identityRotation()));
  // Up stays up for horizontal directions.
  EXPECT_TRUE(approxEqual(rotate(lookRotation({-1, 0, 0}), axis::kUp), axis::kUp));
}

TEST(Math, CrossProductIsTheComponentFormula) {
  Vector3 d{-1, 0, 0};
  EXPECT_TRUE(approxEqual(glm::cross(d, axis::kUp), Vector3(-d.z, 0, d.x)));
}

TEST(Math, SignedAngleAndFromTo) {
  EXPECT_NEAR(signedAngle(axis::kForward, axis::kRight, axis::kUp), 90.0f, 1e-3f);
  EXPECT_NEAR(signedAngle(axis::kRight, axis::kForward, axis::kUp), -90.0f, 1e-3f);
  // Opposite vectors have no single turning axis, so only the landing place is checked.
  Quaternion q = fromToRotation({1, 0, 0}, {-1, 0, 0});
  EXPECT_TRUE(approxEqual(rotate(q, {1, 0, 0}), {-1, 0, 0}));
}

TEST(Math, WrapAngles) {
  EXPECT_FLOAT_EQ(wrapAngle180(270), -90);
  EXPECT_FLOAT_EQ(wrapAngle180(-190), 170);
  EXPECT_FLOAT_EQ(wrapAngle360(-30), 330);
  EXPECT_FLOAT_EQ(wrapAngle360(720), 0);
}

}  // namespace
}  // namespace tall
