// Pairs of round shapes (spheres and capsules), the box-sphere pair and the type dispatch.
#include "platform/physics/manifold.h"

namespace tall::physics {

namespace {

// Two spheres, or the closest points of two cores: the contact of two balls of radii ra and rb.
void ballContact(Vector3 ca, float ra, Vector3 cb, float rb, float margin, Vector3 fallbackNormal,
                 Manifold& m) {
  Vector3 d = cb - ca;
  float dist = glm::length(d);
  // Surface gap: radii 1 and 0.75 with centres 1.5 apart give -0.25, an overlap.
  float separation = dist - ra - rb;
  if (separation > margin) return;
  // Coincident centres give no direction to divide out, so the caller's unit fallback stands in.
  m.normal = dist > 1e-6f ? d / dist : fallbackNormal;
  // The normal has to be set first, because addManifoldPoint reads it to place the point halfway.
  addManifoldPoint(m, cb - m.normal * rb, separation, 0);
}

}  // namespace

void collideSpheres(const WorldShape& a, const WorldShape& b, float margin, Manifold& m) {
  // Points are appended, so the count is reset here; an early return in ballContact then leaves an
  // empty manifold, meaning no contact.
  m.pointCount = 0;
  ballContact(a.center, a.radius, b.center, b.radius, margin, axis::kUp, m);
}

void collideCapsuleSphere(const WorldShape& capsule, const WorldShape& sphere, float margin, Manifold& m) {
  m.pointCount = 0;
  // The capsule acts as a ball of its own radius centred at the core point nearest the sphere.
  Vector3 c = closestPointOnSegment(sphere.center, capsule.p0, capsule.p1);
  Vector3 u = normalizedOrZero(capsule.p1 - capsule.p0);
  // With the sphere's centre on the core, any direction across the core leads out through the
  // side; a core of zero length has no direction, so up is used.
  Vector3 fallback = u == Vector3(0.0f) ? axis::kUp : anyPerpendicular(u);
  ballContact(c, capsule.radius, sphere.center, sphere.radius, margin, fallback, m);
}

void collideBoxSphere(const WorldShape& box, const WorldShape& sphere, float margin, Manifold& m) {
  m.pointCount = 0;
  // The conjugate of a unit rotation is its inverse, so in this frame the box is axis-aligned and
  // a clamp finds its closest point.
  Quaternion qi = glm::conjugate(box.rotation);
  Vector3 c = qi * (sphere.center - box.center);
  Vector3 h = box.halfExtents;
  Vector3 closest = glm::clamp(c, -h, h);
  Vector3 normalLocal;
  float separation;
  // Clamping returns an inside or on-surface centre unchanged, so exact equality works and keeps a
  // zero distance out of the division below.
  if (closest == c) {
    // Centre inside the box: leave through the nearest face.
    int axisIndex = 0;
    // Half extents (1, 1, 1) and centre (0.8, 0.2, -0.5) leave depths 0.2, 0.8 and 0.5, so +x
    // wins; with radius 0.5 the separation is -0.7.
    float best = h.x - std::fabs(c.x);
    for (int i = 1; i < 3; ++i) {
      float depth = h[i] - std::fabs(c[i]);
      if (depth < best) {
        best = depth;
        axisIndex = i;
      }
    }
    normalLocal = Vector3(0.0f);
    normalLocal[axisIndex] = c[axisIndex] >= 0.0f ? 1.0f : -1.0f;
    separation = -best - sphere.radius;
  } else {
    Vector3 d = c - closest;
    float dist = glm::length(d);
    normalLocal = d / dist;
    separation = dist - sphere.radius;
  }
  if (separation > margin) return;
  m.normal = box.rotation * normalLocal;
  addManifoldPoint(m, sphere.center - m.normal * sphere.radius, separation, 0);
}

void collideCapsules(const WorldShape& a, const WorldShape& b, float margin, Manifold& m) {
  m.pointCount = 0;
  float s, t;
  Vector3 ca, cb;
  closestPointsOnSegments(a.p0, a.p1, b.p0, b.p1, s, t, ca, cb);
  Vector3 d = cb - ca;
  float dist = glm::length(d);
  float separation = dist - a.radius - b.radius;
  if (separation > margin) return;

  Vector3 ua = normalizedOrZero(a.p1 - a.p0);
  Vector3 ub = normalizedOrZero(b.p1 - b.p0);
  Vector3 normal;
  if (dist > 1e-6f) {
    normal = d / dist;
  } else {
    // The cores cross: push apart across both of them.
    normal = normalizedOrZero(glm::cross(ua, ub));
    if (normal == Vector3(0.0f)) normal = ua == Vector3(0.0f) ? axis::kUp : anyPerpendicular(ua);
    // A perpendicular's sign is arbitrary; this turns it from A towards B, as the manifold
    // requires.
    if (glm::dot(normal, b.center - a.center) < 0.0f) normal = -normal;
  }
  m.normal = normal;

  // Side by side: two points at the ends of the overlap, so the pair can rest without rolling.
  float lengthA = glm::length(a.p1 - a.p0);
  // The cross product's length is the sine of the angle, so 0.05 is about 3 degrees. Zero
  // directions are ruled out first, as their cross product would pass for parallel.
  if (ua != Vector3(0.0f) && ub != Vector3(0.0f) && glm::length(glm::cross(ua, ub)) < 0.05f) {
    // Distances along A's core from p0: if A is 2 long and B's ends fall at 1.5 and 4, the overlap
    // runs from 1.5 to 2.
    float t0 = glm::dot(b.p0 - a.p0, ua);
    float t1 = glm::dot(b.p1 - a.p0, ua);
    float lo = std::max(0.0f, std::min(t0, t1));
    float hi = std::min(lengthA, std::max(t0, t1));
    if (hi - lo > 1e-3f + 1e-3f * lengthA) {
      float ends[2] = {lo, hi};
      for (int i = 0; i < 2; ++i) {
        Vector3 onA = a.p0 + ua * ends[i];
        Vector3 onB = closestPointOnSegment(onA, b.p0, b.p1);
        // Measured along the shared normal, since both points are solved with the manifold's
        // single normal.
        float sep = glm::dot(onB - onA, normal) - a.radius - b.radius;
        // Ids 1 and 2 tell the two ends apart from the single closest point, which has id 0.
        if (sep <= margin) addManifoldPoint(m, onB - normal * b.radius, sep, static_cast<uint32_t>(i + 1));
      }
      if (m.pointCount > 0) return;
    }
  }
  addManifoldPoint(m, cb - normal * b.radius, separation, 0);
}

void collideShapes(const WorldShape& a, const WorldShape& b, float margin, Manifold& m) {
  // Each pair has one function with the shapes in a fixed order; the other order flips the normal.
  auto flipped = [&](auto fn) {
    fn(b, a, margin, m);
    // The points need no change: halfway between the surfaces is the same place from either side.
    m.normal = -m.normal;
  };
  switch (a.type) {
    case ShapeType::kSphere:
      switch (b.type) {
        case ShapeType::kSphere: return collideSpheres(a, b, margin, m);
        case ShapeType::kBox: return flipped(collideBoxSphere);
        case ShapeType::kCapsule: return flipped(collideCapsuleSphere);
      }
      break;
    case ShapeType::kBox:
      switch (b.type) {
        case ShapeType::kSphere: return collideBoxSphere(a, b, margin, m);
        case ShapeType::kBox: return collideBoxes(a, b, margin, m);
        case ShapeType::kCapsule: return collideBoxCapsule(a, b, margin, m);
      }
      break;
    case ShapeType::kCapsule:
      switch (b.type) {
        case ShapeType::kSphere: return collideCapsuleSphere(a, b, margin, m);
        case ShapeType::kBox: return flipped(collideBoxCapsule);
        case ShapeType::kCapsule: return collideCapsules(a, b, margin, m);
      }
      break;
  }
  m.pointCount = 0;
}

// Writes indices into `keep`, which needs room for four, and returns how many; above four
// candidates the deepest comes first.
int reduceToFour(const Vector3* points, const float* separations, int count, Vector3 normal, int* keep) {
  if (count <= 4) {
    for (int i = 0; i < count; ++i) keep[i] = i;
    return count;
  }
  int deepest = 0;
  for (int i = 1; i < count; ++i) {
    if (separations[i] < separations[deepest]) deepest = i;
  }
  int farthest = -1;
  // Starting below zero lets a point at distance 0 qualify, so coincident candidates still yield a
  // valid index.
  float bestDist = -1.0f;
  for (int i = 0; i < count; ++i) {
    float d = glm::length(points[i] - points[deepest]);
    if (i != deepest && d > bestDist) {
      bestDist = d;
      farthest = i;
    }
  }
  int left = -1, right = -1;
  float bestLeft = 0.0f, bestRight = 0.0f;
  Vector3 edge = points[farthest] - points[deepest];
  for (int i = 0; i < count; ++i) {
    if (i == deepest || i == farthest) continue;
    // Twice the signed triangle area; the sign tells the side. With edge (2, 0, 0) and normal (0,
    // 0, 1), offset (1, 1, 0) gives 2 and (1, -1, 0) gives -2.
    float area = glm::dot(glm::cross(edge, points[i] - points[deepest]), normal);
    if (area > bestLeft) {
      bestLeft = area;
      left = i;
    } else if (area < bestRight) {
      bestRight = area;
      right = i;
    }
  }
  int n = 0;
  keep[n++] = deepest;
  keep[n++] = farthest;
  // A side with no point off the line stays at -1 and is skipped, so the result can be two or
  // three.
  if (left >= 0) keep[n++] = left;
  if (right >= 0) keep[n++] = right;
  return n;
}

}  // namespace tall::physics
