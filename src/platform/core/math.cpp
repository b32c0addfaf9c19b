/*
 * Converts between directions, angles, quaternions and matrices with functions that keep no state.
 * Directions that need unit length go through normalizedOrZero, whose exact zero result is then
 * tested or left to cancel out. Degrees become radians only around the trigonometric calls. The
 * rotation steps build on each other: rotateTowards measures with angleBetween and moves with
 * slerp.
 */
#include "platform/core/math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace tall {

float angleBetween(Vector3 a, Vector3 b) {
  Vector3 na = normalizedOrZero(a);
  Vector3 nb = normalizedOrZero(b);
  if (na == Vector3(0.0f) || nb == Vector3(0.0f)) return 0.0f;
  // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN.
  float d = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
  return std::acos(d) * kRadToDeg;
}

float signedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float unsignedAngle = angleBetween(from, to);
  // A zero cross product counts as positive, so opposite directions give +180.
  float sign = glm::dot(axis, glm::cross(from, to)) < 0.0f ? -1.0f : 1.0f;
  return unsignedAngle * sign;
}

Vector3 moveTowards(Vector3 current, Vector3 target, float maxDelta) {
  Vector3 delta = target - current;
  float dist = glm::length(delta);
  // The second test keeps the division below away from zero even when maxDelta is negative.
  if (dist <= maxDelta || dist < kDirectionEpsilon) return target;
  return current + delta / dist * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 projectOnPlane(Vector3 v, Vector3 planeNormal) {
  // A zero normal removes nothing, so v comes back unchanged.
  Vector3 n = normalizedOrZero(planeNormal);
  return v - n * glm::dot(v, n);
}

Quaternion angleAxis(float degrees, Vector3 axis) {
  Vector3 n = normalizedOrZero(axis);
  if (n == Vector3(0.0f)) return identityRotation();
  return glm::angleAxis(degrees * kDegToRad, n);
}

Quaternion eulerToRotation(Vector3 degrees) {
  return angleAxis(degrees.y, axis::kUp) * angleAxis(degrees.x, axis::kRight) *
         angleAxis(degrees.z, axis::kForward);
}

Vector3 rotationToEuler(Quaternion q) {
  q = glm::normalize(q);
  // Rotation matrix of R = Ry * Rx * Rz; its entries give the angles back.
  glm::mat3 m = glm::mat3_cast(q);
  // glm is column-major: m[col][row].
  float m12 = m[2][1];  // row 1, col 2 = -sin(x)
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near 90 degrees of pitch cos(x) almost vanishes, and with it the entries both atan2 calls
  // read.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);  // r02, r22
    z = std::atan2(m[0][1], m[1][1]);  // r10, r11
  } else {
    // Gimbal lock: fold all of the roll into yaw.
    z = 0.0f;
    // Only yaw and roll combined can be recovered here: (90, 30, 10) comes back as (90, 20, 0),
    // the same rotation.
    y = std::atan2(-m[0][2], m[0][0]);  // -r20, r00
  }
  // asin gives -90 to 90, so a pitch of -30 is returned as 330.
  return {wrapAngle360(x * kRadToDeg), wrapAngle360(y * kRadToDeg), wrapAngle360(z * kRadToDeg)};
}

Quaternion lookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = normalizedOrZero(forward);
  if (f == Vector3(0.0f)) return identityRotation();
  Vector3 u = normalizedOrZero(up);
  if (u == Vector3(0.0f)) u = axis::kUp;
  Vector3 r = glm::cross(u, f);
  if (glm::length(r) < kDirectionEpsilon) {
    // Looking along the up direction: any right axis is as good; take one that stays stable.
    Vector3 helper = std::fabs(f.y) < 0.9f ? axis::kUp : axis::kForward;
    // Looking straight up with the default up gives right = -x and trueUp = +z.
    r = glm::cross(helper, f);
  }
  r = glm::normalize(r);
  Vector3 trueUp = glm::cross(f, r);
  glm::mat3 basis(r, trueUp, f);
  return glm::normalize(glm::quat_cast(basis));
}

Quaternion fromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = normalizedOrZero(from);
  Vector3 b = normalizedOrZero(to);
  if (a == Vector3(0.0f) || b == Vector3(0.0f)) return identityRotation();
  float d = glm::dot(a, b);
  if (d > 1.0f - 1e-6f) return identityRotation();
  // For opposite directions 1 + d and the cross product both approach zero, leaving nothing to
  // normalise, so this makes a half turn about a perpendicular axis.
  if (d < -1.0f + 1e-6f) {
    Vector3 ortho = glm::cross(axis::kRight, a);
    if (glm::length(ortho) < kDirectionEpsilon) ortho = glm::cross(axis::kUp, a);
    return glm::angleAxis(kPi, glm::normalize(ortho));
  }
  Vector3 c = glm::cross(a, b);
  // Normalising halves the angle: at 90 degrees w is 1 and c has length 1, giving w = 0.707, the
  // cosine of 45.
  return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

float angleBetween(Quaternion a, Quaternion b) {
  // q and -q are the same rotation, hence the absolute value.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion slerp(Quaternion a, Quaternion b, float t) {
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

Quaternion rotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = angleBetween(from, to);
  if (angle < 1e-4f) return to;
  // With 120 degrees to go and a limit of 30, t is 0.25.
  return slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float wrapAngle360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

float wrapAngle180(float degrees) {
  float r = wrapAngle360(degrees);
  // 270 becomes -90, while 180 stays and -180 becomes 180.
  return r > 180.0f ? r - 360.0f : r;
}

Matrix4 composeTRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  Matrix4 m = glm::mat4_cast(rotation);
  // Scaling the rotation's columns equals multiplying by the scale matrix on the right, so scale
  // acts first.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vector4(position, 1.0f);
  return m;
}

bool approxEqual(Vector3 a, Vector3 b, float tolerance) { return glm::length(a - b) <= tolerance; }
bool approxEqual(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
bool approxSameRotation(Quaternion a, Quaternion b, float toleranceDegrees) {
  return angleBetween(a, b) <= toleranceDegrees;
}

}  // namespace tall
