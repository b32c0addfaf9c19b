// Scene queries: ray casts and sphere overlaps through the tree, exact against each shape.
#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>

namespace tall {

using physics::Shape;
using physics::World;
using physics::WorldShape;
using physics::closestPointOnSegment;

namespace {

// Entry distance of a unit ray into a ball; false for a miss or a ray that starts inside.
bool rayBall(Vector3 o, Vector3 d, Vector3 c, float r, float maxT, float& t) {
  // Solves |m + t*d| = r for t. With d of unit length this is t*t + 2*b*t + cc = 0, and the
  // smaller root is the entry. From x = -5 along +x at a ball of radius 1 at the origin: b = -5,
  // cc = 24, disc = 1, t = 4.
  Vector3 m = o - c;
  float b = glm::dot(m, d);
  float cc = glm::dot(m, m) - r * r;
  if (cc <= 0.0f) return false;
  float disc = b * b - cc;
  // The start is outside by now, so b > 0 means the ray points away from the centre.
  if (disc < 0.0f || b > 0.0f) return false;
  t = -b - std::sqrt(disc);
  return t >= 0.0f && t <= maxT;
}

// Expects d of unit length, so t is a distance. A ray that starts inside a shape misses it,
// whatever the type; read t and normal only after a true result.
bool rayShape(const WorldShape& s, Vector3 o, Vector3 d, float maxT, float& t, Vector3& normal) {
  switch (s.type) {
    case ShapeType::kSphere:
      if (!rayBall(o, d, s.center, s.radius, maxT, t)) return false;
      normal = normalizedOrZero(o + d * t - s.center);
      return true;
    case ShapeType::kBox: {
      // Turning the ray into the box's frame makes the faces axis-aligned, and rotation keeps
      // lengths, so t holds in the world too.
      Quaternion qi = glm::conjugate(s.rotation);
      Vector3 lo = qi * (o - s.center);
      Vector3 ld = qi * d;
      Vector3 h = s.halfExtents;
      if (std::fabs(lo.x) <= h.x && std::fabs(lo.y) <= h.y && std::fabs(lo.z) <= h.z) return false;
      float tEnter = 0.0f, tExit = maxT;
      int enterAxis = -1;
      for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, and the ray either lies between
        // them for its whole length or misses.
        if (std::fabs(ld[i]) < 1e-9f) {
          if (std::fabs(lo[i]) > h[i]) return false;
          continue;
        }
        float inv = 1.0f / ld[i];
        float t1 = (-h[i] - lo[i]) * inv;
        float t2 = (h[i] - lo[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        // The ray is in the box from the latest entry to the earliest exit. For h = 1, a start at
        // -3 and direction +1, this axis gives 2 and 4. tExit began at maxT, so a box out of reach
        // fails the test below.
        if (t1 > tEnter) {
          tEnter = t1;
          enterAxis = i;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
      }
      if (enterAxis < 0) return false;
      Vector3 n(0.0f);
      // The normal faces the ray: travelling along +x, it enters through the -x face.
      n[enterAxis] = ld[enterAxis] > 0.0f ? -1.0f : 1.0f;
      t = tEnter;
      normal = s.rotation * n;
      return true;
    }
    case ShapeType::kCapsule: {
      Vector3 ba = s.p1 - s.p0;
      if (glm::length(closestPointOnSegment(o, s.p0, s.p1) - o) <= s.radius) return false;
      // The nearest hit so far, also passed as the limit to the tests that follow, so a later part
      // can't replace it with a farther hit.
      float best = maxT;
      bool hit = false;
      float baba = glm::dot(ba, ba);
      if (baba > 1e-12f) {
        // The side: a ray against the infinite cylinder, kept where it lies between the two ends.
        Vector3 oa = o - s.p0;
        float bard = glm::dot(ba, d);
        float baoa = glm::dot(ba, oa);
        // The cylinder quadratic is multiplied through by baba to avoid normalising the axis. For
        // p0 at the origin, ba = (0,2,0), radius 1 and a ray from (-5,1,0) along +x: a = 4, b =
        // -20, c = 96, h = 16, tc = 4. When a is near 0 the ray runs along the axis and can enter
        // only through an end.
        float a = baba - bard * bard;
        float b = baba * glm::dot(oa, d) - baoa * bard;
        float c = baba * glm::dot(oa, oa) - baoa * baoa - s.radius * s.radius * baba;
        float h = b * b - a * c;
        if (a > 1e-9f && h >= 0.0f) {
          float tc = (-b - std::sqrt(h)) / a;
          // Position along the axis times baba: 0 at p0, baba at p1. Hits outside that range are
          // left to the end balls.
          float y = baoa + tc * bard;
          if (tc >= 0.0f && tc <= best && y > 0.0f && y < baba) {
            best = tc;
            hit = true;
          }
        }
      }
      float tb;
      // Testing the whole ball is enough: a ray reaching its inner half has already crossed the
      // side at a smaller t, which is now the limit.
      if (rayBall(o, d, s.p0, s.radius, best, tb)) {
        best = tb;
        hit = true;
      }
      if (rayBall(o, d, s.p1, s.radius, best, tb)) {
        best = tb;
        hit = true;
      }
      if (!hit) return false;
      t = best;
      Vector3 p = o + d * t;
      normal = normalizedOrZero(p - closestPointOnSegment(p, s.p0, s.p1));
      return true;
    }
  }
  return false;
}

bool sphereTouches(const WorldShape& s, Vector3 c, float r) {
  switch (s.type) {
    case ShapeType::kSphere:
      return glm::length(c - s.center) <= r + s.radius;
    case ShapeType::kBox: {
      // Clamping the centre to the box gives the box's nearest point. A centre inside clamps to
      // itself, so the distance is 0 and it touches even with radius 0.
      Vector3 local = glm::conjugate(s.rotation) * (c - s.center);
      return glm::length(local - glm::clamp(local, -s.halfExtents, s.halfExtents)) <= r;
    }
    case ShapeType::kCapsule:
      return glm::length(c - closestPointOnSegment(c, s.p0, s.p1)) <= r + s.radius;
  }
  return false;
}

bool passesFilter(const Shape& s, uint32_t layerMask, bool includeTriggers) {
  return (layerMask & layerBit(s.layer)) != 0 && (includeTriggers || !s.trigger);
}

// Nearest first; equal distances by slot, so the order never depends on the tree's shape.
bool hitBefore(const RayHit& a, const RayHit& b) {
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.shape.index < b.shape.index;
}

}  // namespace

namespace {

// Every hit along the ray into `hits`, or (nearestOnly) the nearest into `nearest`, shrinking the
// ray as hits are found. False when the ray is malformed (nothing is looked for).
bool castRay(World& w, Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
             bool includeTriggers, std::vector<RayHit>* hits, std::optional<RayHit>* nearest) {
  Vector3 d = normalizedOrZero(direction);
  // The negated comparison refuses NaN as well as negative distances; a direction that normalises
  // to zero is refused too.
  if (d == Vector3(0.0f) || !physics::isFinite(origin) || !(maxDistance >= 0.0f)) return false;
  float maxT = std::isfinite(maxDistance) ? maxDistance : 1e30f;
  // Edited shapes keep their old placement and tree box until refreshed, so this must come before
  // the tree is walked. It means that even a const query can write to the world.
  physics::refreshDirtyShapes(w);
  w.tree.rayCast(origin, d, maxT, [&](int proxy, float limit) {
    int si = w.tree.userData(proxy);
    const Shape& s = w.shapes[si];
    float t;
    Vector3 normal;
    // The shape tests accept a hit exactly at the limit, so a tie with the current nearest still
    // reaches hitBefore and goes to the lower slot.
    if (!passesFilter(s, layerMask, includeTriggers) || !rayShape(s.world, origin, d, limit, t, normal)) return limit;
    RayHit hit{physics::shapeIdOf(w, si), physics::bodyIdOf(w, s.body), origin + d * t, normal, t};
    if (hits) {
      hits->push_back(hit);
      return limit;
    }
    if (!*nearest || hitBefore(hit, **nearest)) *nearest = hit;
    return (*nearest)->distance;
  });
  if (hits) std::sort(hits->begin(), hits->end(), hitBefore);
  return true;
}

}  // namespace

std::optional<RayHit> PhysicsWorld::rayCast(Vector3 origin, Vector3 direction, float maxDistance,
                                             uint32_t layerMask, bool includeTriggers) const {
  std::optional<RayHit> nearest;
  castRay(*world_, origin, direction, maxDistance, layerMask, includeTriggers, nullptr, &nearest);
  return nearest;
}

std::vector<RayHit> PhysicsWorld::rayCastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                             uint32_t layerMask, bool includeTriggers) const {
  std::vector<RayHit> hits;
  castRay(*world_, origin, direction, maxDistance, layerMask, includeTriggers, &hits, nullptr);
  return hits;
}

// Fills the caller's vector so its storage can be reused; it is cleared first, so a malformed ray
// leaves it empty.
void PhysicsWorld::rayCastAll(Vector3 origin, Vector3 direction, float maxDistance, std::vector<RayHit>& hits,
                              uint32_t layerMask, bool includeTriggers) const {
  hits.clear();
  castRay(*world_, origin, direction, maxDistance, layerMask, includeTriggers, &hits, nullptr);
}

std::vector<ShapeId> PhysicsWorld::overlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                                 bool includeTriggers) const {
  World& w = *world_;
  std::vector<ShapeId> out;
  if (!physics::isFinite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) return out;
  physics::refreshDirtyShapes(w);
  std::vector<int> found;
  // The tree compares boxes that carry a margin, so its finds are candidates and sphereTouches
  // decides.
  w.tree.query(physics::Aabb{center - Vector3(radius), center + Vector3(radius)}, [&](int proxy) {
    int si = w.tree.userData(proxy);
    const Shape& s = w.shapes[si];
    if (passesFilter(s, layerMask, includeTriggers) && sphereTouches(s.world, center, radius)) found.push_back(si);
  });
  // Sorting by slot makes the result independent of the order in which the tree visits its nodes.
  std::sort(found.begin(), found.end());
  for (int si : found) out.push_back(physics::shapeIdOf(w, si));
  return out;
}

}  // namespace tall
