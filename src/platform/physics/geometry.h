// Small geometric pieces shared by the narrowphase, the solver and the queries.
#pragma once

#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace tall::physics {

struct Pose {
  Vector3 p{0.0f};
  Quaternion q = identityRotation();
  Vector3 apply(Vector3 v) const { return p + q * v; }
  Vector3 applyInverse(Vector3 v) const { return glm::conjugate(q) * (v - p); }
};
inline Pose operator*(const Pose& a, const Pose& b) { return {a.p + a.q * b.p, a.q * b.q}; }

struct Aabb {
  Vector3 lo{0.0f};
  Vector3 hi{0.0f};
};
inline bool overlaps(const Aabb& a, const Aabb& b) {
  return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y &&
         a.lo.z <= b.hi.z && b.lo.z <= a.hi.z;
}
inline bool contains(const Aabb& outer, const Aabb& inner) {
  return outer.lo.x <= inner.lo.x && outer.lo.y <= inner.lo.y && outer.lo.z <= inner.lo.z &&
         inner.hi.x <= outer.hi.x && inner.hi.y <= outer.hi.y && inner.hi.z <= outer.hi.z;
}
inline Aabb unite(const Aabb& a, const Aabb& b) { return {glm::min(a.lo, b.lo), glm::max(a.hi, b.hi)}; }
inline Aabb expanded(const Aabb& a, float by) { return {a.lo - Vector3(by), a.hi + Vector3(by)}; }
// Half the surface area: the insertion cost the tree minimises.
inline float halfArea(const Aabb& a) {
  Vector3 d = a.hi - a.lo;
  return d.x * d.y + d.y * d.z + d.z * d.x;
}

// Slab test; the entry distance along dir in [0, maxT], or a negative value for a miss.
inline float rayAabb(Vector3 origin, Vector3 invDir, float maxT, const Aabb& box) {
  float tMin = 0.0f;
  float tMax = maxT;
  for (int i = 0; i < 3; ++i) {
    float t1 = (box.lo[i] - origin[i]) * invDir[i];
    float t2 = (box.hi[i] - origin[i]) * invDir[i];
    if (std::isnan(t1) || std::isnan(t2)) {  // 0 * inf: the ray lies on a slab face
      if (origin[i] < box.lo[i] || origin[i] > box.hi[i]) return -1.0f;
      continue;
    }
    tMin = std::max(tMin, std::min(t1, t2));
    tMax = std::min(tMax, std::max(t1, t2));
    if (tMin > tMax) return -1.0f;
  }
  return tMin;
}

inline Vector3 closestPointOnSegment(Vector3 p, Vector3 a, Vector3 b, float* tOut = nullptr) {
  Vector3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 1e-12f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  if (tOut) *tOut = t;
  return a + ab * t;
}

// Closest points c1 on [p1, q1] and c2 on [p2, q2] (parameters s and t).
void closestPointsOnSegments(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2, float& s, float& t,
                             Vector3& c1, Vector3& c2);

// Two unit tangents completing the unit normal n to a right-handed basis, the same for the same n.
void tangentBasis(Vector3 n, Vector3& t1, Vector3& t2);

// Any unit vector perpendicular to the unit vector n.
inline Vector3 anyPerpendicular(Vector3 n) {
  Vector3 t1, t2;
  tangentBasis(n, t1, t2);
  return t1;
}

// Rotation q advanced by the angular displacement theta (radians, world axis), renormalised.
inline Quaternion integrateRotation(Quaternion q, Vector3 theta) {
  Quaternion dq(0.0f, theta.x, theta.y, theta.z);
  Quaternion r = q + (dq * q) * 0.5f;
  return glm::normalize(r);
}

// The same turn without renormalising, for the many small position corrections of one step: the
// length drifts only to second order in the angle, and the step's end renormalises.
inline Quaternion nudgeRotation(Quaternion q, Vector3 theta) {
  Quaternion dq(0.0f, theta.x, theta.y, theta.z);
  return q + (dq * q) * 0.5f;
}

// The inverse, or zero for a matrix too close to singular (two bodies that cannot turn).
inline glm::mat3 safeInverse(const glm::mat3& m) {
  return std::fabs(glm::determinant(m)) > 1e-12f ? glm::inverse(m) : glm::mat3(0.0f);
}

inline float maxAbsComponent(Vector3 v) {
  return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

inline bool isFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool isFinite(Quaternion q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

}  // namespace tall::physics
