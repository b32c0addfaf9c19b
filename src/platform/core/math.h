// Vectors, quaternions and the world convention: y up, left-handed, degrees at every interface.
// Every helper that could divide by a zero length answers with a defined value instead of NaN.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace tall {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in [0, 1]

// Shorter than this, a vector has no direction: normalising it gives the zero vector.
inline constexpr float kDirectionEpsilon = 1e-5f;
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

namespace axis {
inline constexpr Vector3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 kForward{0.0f, 0.0f, 1.0f};
}  // namespace axis

inline Quaternion identityRotation() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

inline Vector3 normalizedOrZero(Vector3 v) {
  float len = glm::length(v);
  return len < kDirectionEpsilon ? Vector3(0.0f) : v / len;
}
inline Vector2 normalizedOrZero(Vector2 v) {
  float len = glm::length(v);
  return len < kDirectionEpsilon ? Vector2(0.0f) : v / len;
}

// Unsigned angle in degrees between two directions; 0 when either has no direction.
float angleBetween(Vector3 a, Vector3 b);
// Angle from a to b about `axis`, in degrees within [-180, 180].
float signedAngle(Vector3 from, Vector3 to, Vector3 axis);

// Moves `current` towards `target` by at most `maxDelta`, never past it.
Vector3 moveTowards(Vector3 current, Vector3 target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
// The part of `v` that lies in the plane with normal `planeNormal`.
Vector3 projectOnPlane(Vector3 v, Vector3 planeNormal);
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }

// Rotation from Euler angles in degrees, applied z first, then x, then y.
Quaternion eulerToRotation(Vector3 degrees);
// The Euler angles (degrees, each in [0, 360)) of a rotation, for the same z-x-y order.
Vector3 rotationToEuler(Quaternion q);
// Rotation of `degrees` about `axis` (left-handed: +90 about y turns forward into right).
Quaternion angleAxis(float degrees, Vector3 axis);
// Rotation whose forward axis points along `forward` and whose up axis is as near `up` as it can be.
// A zero forward gives the identity; a forward parallel to `up` keeps a valid, stable basis.
Quaternion lookRotation(Vector3 forward, Vector3 up = axis::kUp);
// Shortest rotation that turns direction `from` into direction `to`.
Quaternion fromToRotation(Vector3 from, Vector3 to);
// Angle in degrees between two rotations.
float angleBetween(Quaternion a, Quaternion b);
Quaternion slerp(Quaternion a, Quaternion b, float t);
// Rotates `from` towards `to` by at most `maxDegrees`.
Quaternion rotateTowards(Quaternion from, Quaternion to, float maxDegrees);
inline Vector3 rotate(Quaternion q, Vector3 v) { return q * v; }

// Wraps an angle in degrees into (-180, 180].
float wrapAngle180(float degrees);
// Wraps an angle in degrees into [0, 360).
float wrapAngle360(float degrees);

// Translation, rotation and scale into one matrix (scale first, then rotation, then translation).
Matrix4 composeTRS(Vector3 position, Quaternion rotation, Vector3 scale);

bool approxEqual(Vector3 a, Vector3 b, float tolerance = 1e-4f);
bool approxEqual(float a, float b, float tolerance = 1e-4f);
// Two rotations that turn every vector the same way (q and -q included).
bool approxSameRotation(Quaternion a, Quaternion b, float toleranceDegrees = 0.01f);

}  // namespace tall
