// Box against capsule, in the box's frame: the closest points of the capsule's core segment and the
// box (separating axes when the segment enters the box), then, against a face, the segment clipped to
// that face so a capsule lying flat rests on two points.
#include "platform/physics/manifold.h"

namespace tall::physics {

namespace {

float distanceSquaredToBox(Vector3 p, Vector3 h) {
  Vector3 d = p - glm::clamp(p, -h, h);
  return glm::dot(d, d);
}

// The squared distance from the box along the segment is convex in t: golden-section search.
float closestSegmentParameter(Vector3 a, Vector3 b, Vector3 h) {
  constexpr float kGolden = 0.618034f;
  auto f = [&](float t) { return distanceSquaredToBox(a + (b - a) * t, h); };
  float lo = 0.0f, hi = 1.0f;
  float x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  float f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < 40; ++i) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = f(x2);
    }
  }
  float t = 0.5f * (lo + hi);
  if (f(0.0f) <= f(t)) t = 0.0f;
  if (f(1.0f) < f(t)) t = 1.0f;
  return t;
}

// The segment crosses the box: the axis of least penetration among the box's faces and the
// segment's direction crossed with each box axis. Returns the separation along it.
float segmentBoxPenetration(Vector3 a, Vector3 b, Vector3 h, Vector3& normal) {
  Vector3 u = b - a;
  float best = -1e30f;
  auto tryAxis = [&](Vector3 l, float bias) {
    float len = glm::length(l);
    if (len < 1e-4f) return;
    l /= len;
    float rb = glm::dot(h, glm::abs(l));
    float pa = glm::dot(a, l), pb = glm::dot(b, l);
    float plus = std::min(pa, pb) - rb;
    float minus = -std::max(pa, pb) - rb;
    float s = std::max(plus, minus);
    if (s - bias > best) {
      best = s;
      normal = plus >= minus ? l : -l;
    }
  };
  for (int i = 0; i < 3; ++i) {
    Vector3 e(0.0f);
    e[i] = 1.0f;
    tryAxis(e, 0.0f);
  }
  for (int i = 0; i < 3; ++i) {
    Vector3 e(0.0f);
    e[i] = 1.0f;
    tryAxis(glm::cross(u, e), 0.001f);  // faces win ties
  }
  return best;
}

}  // namespace

void collideBoxCapsule(const WorldShape& box, const WorldShape& capsule, float margin, Manifold& m) {
  m.pointCount = 0;
  const Quaternion qi = glm::conjugate(box.rotation);
  const Vector3 a = qi * (capsule.p0 - box.center);
  const Vector3 b = qi * (capsule.p1 - box.center);
  const Vector3 h = box.halfExtents;
  const float r = capsule.radius;

  float t = closestSegmentParameter(a, b, h);
  Vector3 onSegment = a + (b - a) * t;
  Vector3 d = onSegment - glm::clamp(onSegment, -h, h);
  float dist = glm::length(d);
  Vector3 normalLocal;
  float separation;
  if (dist > 1e-5f) {
    normalLocal = d / dist;
    separation = dist - r;
  } else {
    separation = segmentBoxPenetration(a, b, h, normalLocal) - r;
    float da = glm::dot(a, normalLocal), db = glm::dot(b, normalLocal);
    onSegment = std::fabs(da - db) < 1e-4f ? 0.5f * (a + b) : (da < db ? a : b);
  }
  if (separation > margin) return;

  // Against a face: clip the segment to the face's rectangle and keep both ends that are close.
  int face = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(normalLocal[i]) > std::fabs(normalLocal[face])) face = i;
  }
  if (std::fabs(normalLocal[face]) > 0.98f) {
    Vector3 f(0.0f);
    f[face] = normalLocal[face] > 0.0f ? 1.0f : -1.0f;
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3 && t0 <= t1; ++k) {
      if (k == face) continue;
      float dk = b[k] - a[k];
      if (std::fabs(dk) < 1e-7f) {
        if (std::fabs(a[k]) > h[k]) t1 = -1.0f;
        continue;
      }
      float ta = (-h[k] - a[k]) / dk, tb = (h[k] - a[k]) / dk;
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
    }
    if (t0 <= t1) {
      m.normal = box.rotation * f;
      float ends[2] = {t0, t1};
      int count = t1 - t0 > 1e-4f ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        Vector3 e = a + (b - a) * ends[i];
        float s = glm::dot(e, f) - h[face] - r;
        if (s <= margin) {
          Vector3 surface = box.center + box.rotation * (e - f * r);
          addManifoldPoint(m, surface, s, static_cast<uint32_t>(i + 1));
        }
      }
      if (m.pointCount > 0) return;
    }
  }

  m.normal = box.rotation * normalLocal;
  addManifoldPoint(m, box.center + box.rotation * (onSegment - normalLocal * r), separation, 0);
}

}  // namespace tall::physics
