#include "platform/rope/rope_geometry.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

constexpr float kTiny = 1e-7f;

// A direction across `along`, as near straight up as it can be: the push we choose when a
// segment runs through the very middle of a collider and no side is nearer.
Vector3 acrossDirection(Vector3 along) {
  Vector3 dir = normalizedOrZero(along);
  if (dir == Vector3(0.0f)) return axis::kUp;
  Vector3 up = axis::kUp - dir * glm::dot(axis::kUp, dir);
  if (glm::length(up) > 0.1f) return glm::normalize(up);
  Vector3 right = axis::kRight - dir * glm::dot(axis::kRight, dir);
  return glm::normalize(right);
}

float closestParamToPoint(Vector3 a, Vector3 b, Vector3 p) {
  Vector3 ab = b - a;
  float l2 = glm::dot(ab, ab);
  return l2 > kTiny * kTiny ? clamp01(glm::dot(p - a, ab) / l2) : 0.0f;
}

SegmentProximity sphereProximity(float radius, const RopePose& pose, Vector3 a, Vector3 b) {
  SegmentProximity out;
  out.t = closestParamToPoint(a, b, pose.position);
  Vector3 d = a + (b - a) * out.t - pose.position;
  float len = glm::length(d);
  out.normal = len > kTiny ? d / len : acrossDirection(b - a);
  out.distance = len - radius;
  out.point = pose.position + out.normal * radius;
  return out;
}

SegmentProximity capsuleProximity(const RopeShape& shape, const RopePose& pose, Vector3 a, Vector3 b) {
  Vector3 half = rotate(pose.rotation, Vector3(0.0f, shape.halfHeight, 0.0f));
  Vector3 p2 = pose.position - half;
  Vector3 q2 = pose.position + half;
  float s = 0.0f;
  float t = 0.0f;
  closestSegmentParams(a, b, p2, q2, s, t);
  Vector3 onAxis = p2 + (q2 - p2) * t;
  Vector3 d = a + (b - a) * s - onAxis;
  float len = glm::length(d);
  SegmentProximity out;
  out.t = s;
  if (len > kTiny) {
    out.normal = d / len;
  } else {
    Vector3 across = normalizedOrZero(glm::cross(b - a, q2 - p2));
    out.normal = across == Vector3(0.0f) ? acrossDirection(q2 - p2) : across;
  }
  out.distance = len - shape.radius;
  out.point = onAxis + out.normal * shape.radius;
  return out;
}

float boxSignedDistance(Vector3 p, Vector3 half) {
  Vector3 q = glm::abs(p) - half;
  float outside = glm::length(glm::max(q, Vector3(0.0f)));
  float inside = std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
  return outside + inside;
}

// Where along the local segment p0 + t d (t in [0, 1]) it comes closest to the box, or sinks
// deepest into it. Outside, the squared distance is a convex piecewise quadratic, with a new
// piece wherever a coordinate crosses a face's plane: the least of each piece's own minimum is
// the answer. Inside, the signed distance is the largest of |p_i| - h_i, a convex piecewise
// linear function, whose least value lies at an end or at a kink: where some p_i is 0 or where
// two of the |p_i| - h_i meet.
float boxClosestParam(Vector3 p0, Vector3 d, Vector3 half) {
  float cuts[8];
  int count = 0;
  cuts[count++] = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) continue;
    for (float face : {half[i], -half[i]}) {
      float t = (face - p0[i]) / d[i];
      if (t > 0.0f && t < 1.0f) cuts[count++] = t;
    }
  }
  cuts[count++] = 1.0f;
  for (int k = 1; k < count; ++k)  // at most eight: insertion sort
    for (int j = k; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  auto squaredOutside = [&](float t) {
    Vector3 p = p0 + d * t;
    Vector3 q = glm::max(glm::abs(p) - half, Vector3(0.0f));
    return glm::dot(q, q);
  };
  float bestT = 0.0f;
  float best = squaredOutside(0.0f);
  for (int k = 0; k + 1 < count; ++k) {
    float lo = cuts[k];
    float hi = cuts[k + 1];
    Vector3 mid = p0 + d * (0.5f * (lo + hi));
    // On this piece each axis is above its slab, below it, or within it (adding nothing).
    float num = 0.0f;
    float den = 0.0f;
    for (int i = 0; i < 3; ++i) {
      float face = mid[i] > half[i] ? half[i] : (mid[i] < -half[i] ? -half[i] : mid[i]);
      if (face == mid[i]) continue;
      num += (p0[i] - face) * d[i];
      den += d[i] * d[i];
    }
    float t = den > 0.0f ? std::clamp(-num / den, lo, hi) : lo;
    float f = squaredOutside(t);
    if (f < best) {
      best = f;
      bestT = t;
    }
  }
  // Clear of the box (by more than rounding leaves on a segment that only reaches a face).
  if (best > 1e-10f) return bestT;

  float candidates[20];
  int n = 0;
  candidates[n++] = bestT;
  candidates[n++] = 0.0f;
  candidates[n++] = 1.0f;
  for (int i = 0; i < 3; ++i) {
    if (d[i] != 0.0f) candidates[n++] = -p0[i] / d[i];
    for (int j = i + 1; j < 3; ++j) {
      for (float si : {1.0f, -1.0f}) {
        for (float sj : {1.0f, -1.0f}) {
          // si p_i - h_i = sj p_j - h_j
          float slope = si * d[i] - sj * d[j];
          if (slope != 0.0f) candidates[n++] = (sj * p0[j] - half[j] - si * p0[i] + half[i]) / slope;
        }
      }
    }
  }
  float deepestT = bestT;
  float deepest = boxSignedDistance(p0 + d * bestT, half);
  for (int k = 0; k < n; ++k) {
    float t = candidates[k];
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    float v = boxSignedDistance(p0 + d * t, half);
    if (v < deepest) {
      deepest = v;
      deepestT = t;
    }
  }
  return deepestT;
}

SegmentProximity boxProximity(const RopeShape& shape, const RopePose& pose, Vector3 a, Vector3 b) {
  Quaternion toLocal = glm::conjugate(pose.rotation);
  Vector3 la = rotate(toLocal, a - pose.position);
  Vector3 lb = rotate(toLocal, b - pose.position);
  Vector3 half = shape.halfExtents;
  float t = boxClosestParam(la, lb - la, half);
  Vector3 p = la + (lb - la) * t;
  Vector3 q = glm::abs(p) - half;
  Vector3 normal;
  Vector3 point;
  float distance;
  if (q.x > 0.0f || q.y > 0.0f || q.z > 0.0f) {
    point = glm::clamp(p, -half, half);
    Vector3 d = p - point;
    distance = glm::length(d);
    normal = distance > 0.0f ? d / distance : Vector3(0.0f, 1.0f, 0.0f);
  } else {
    // Inside: out through the nearest face.
    int k = 0;
    if (q.y > q[k]) k = 1;
    if (q.z > q[k]) k = 2;
    normal = Vector3(0.0f);
    normal[k] = p[k] < 0.0f ? -1.0f : 1.0f;
    point = p;
    point[k] = normal[k] * half[k];
    distance = q[k];
  }
  SegmentProximity out;
  out.t = t;
  out.distance = distance;
  out.normal = rotate(pose.rotation, normal);
  out.point = pose.position + rotate(pose.rotation, point);
  return out;
}

}  // namespace

void closestSegmentParams(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2, float& s, float& t) {
  constexpr float kEps = 1e-12f;
  Vector3 d1 = q1 - p1;
  Vector3 d2 = q2 - p2;
  Vector3 r = p1 - p2;
  float a = glm::dot(d1, d1);
  float e = glm::dot(d2, d2);
  float f = glm::dot(d2, r);
  if (a <= kEps && e <= kEps) {
    s = t = 0.0f;
    return;
  }
  if (a <= kEps) {
    s = 0.0f;
    t = clamp01(f / e);
    return;
  }
  float c = glm::dot(d1, r);
  if (e <= kEps) {
    t = 0.0f;
    s = clamp01(-c / a);
    return;
  }
  float b = glm::dot(d1, d2);
  float denom = a * e - b * b;
  // Parallel segments: any s gives a closest pair once t is clamped and s fitted back.
  s = denom > 1e-10f * a * e ? clamp01((b * f - c * e) / denom) : 0.0f;
  t = (b * s + f) / e;
  if (t < 0.0f) {
    t = 0.0f;
    s = clamp01(-c / a);
  } else if (t > 1.0f) {
    t = 1.0f;
    s = clamp01((b - c) / a);
  }
}

SegmentProximity segmentProximity(const RopeShape& shape, const RopePose& pose, Vector3 a, Vector3 b) {
  switch (shape.type) {
    case RopeShapeType::kSphere:
      return sphereProximity(shape.radius, pose, a, b);
    case RopeShapeType::kCapsule:
      return capsuleProximity(shape, pose, a, b);
    case RopeShapeType::kBox:
      return boxProximity(shape, pose, a, b);
  }
  return sphereProximity(shape.radius, pose, a, b);
}

float sweepSegment(const RopeShape& shape, const RopePose& pose, Vector3 a0, Vector3 b0, Vector3 a1, Vector3 b1,
                   float level, float distance0, float motion, float tolerance, SegmentProximity& at) {
  // Conservative advancement: no point of the segment moves faster than `motion`, so the
  // distance cannot fall faster either, and stepping by (distance - level) / motion never steps
  // past the first moment it reaches `level`. Near-grazing sweeps converge slowly; past the
  // round limit the segment counts as having reached it, the cautious answer.
  constexpr int kMaxRounds = 32;
  float s = 0.0f;
  float gap = distance0 - level;
  for (int round = 0; round < kMaxRounds; ++round) {
    s += gap / motion;
    if (s >= 1.0f) return -1.0f;
    at = segmentProximity(shape, pose, glm::mix(a0, a1, s), glm::mix(b0, b1, s));
    gap = at.distance - level;
    if (gap < tolerance) return s;
  }
  return s;
}

Vector3 supportPoint(const RopeShape& shape, const RopePose& pose, Vector3 dir) {
  switch (shape.type) {
    case RopeShapeType::kSphere:
      return pose.position + dir * shape.radius;
    case RopeShapeType::kCapsule: {
      Vector3 half = rotate(pose.rotation, Vector3(0.0f, shape.halfHeight, 0.0f));
      Vector3 end = glm::dot(half, dir) >= 0.0f ? pose.position + half : pose.position - half;
      return end + dir * shape.radius;
    }
    case RopeShapeType::kBox: {
      Vector3 local = rotate(glm::conjugate(pose.rotation), dir);
      Vector3 corner(local.x >= 0.0f ? shape.halfExtents.x : -shape.halfExtents.x,
                     local.y >= 0.0f ? shape.halfExtents.y : -shape.halfExtents.y,
                     local.z >= 0.0f ? shape.halfExtents.z : -shape.halfExtents.z);
      return pose.position + rotate(pose.rotation, corner);
    }
  }
  return pose.position;
}

void shapeBounds(const RopeShape& shape, const RopePose& pose, Vector3& lo, Vector3& hi) {
  Vector3 extent(0.0f);
  switch (shape.type) {
    case RopeShapeType::kSphere:
      extent = Vector3(shape.radius);
      break;
    case RopeShapeType::kCapsule:
      extent = glm::abs(rotate(pose.rotation, Vector3(0.0f, shape.halfHeight, 0.0f))) + Vector3(shape.radius);
      break;
    case RopeShapeType::kBox: {
      glm::mat3 m = glm::mat3_cast(pose.rotation);
      for (int col = 0; col < 3; ++col) extent += glm::abs(m[col]) * shape.halfExtents[col];
      break;
    }
  }
  lo = pose.position - extent;
  hi = pose.position + extent;
}

}  // namespace tall
