/*
 * Keeps the solver's list of colliders: shapes and poses are checked on the way in, stored with a
 * unit rotation, and found again by index. Adding a collider or changing its shape or pose
 * refreshes its cached bounds, so the two stay in agreement. A refused change leaves the stored
 * collider as it was. The list stays in ascending index order, which the binary search behind the
 * lookups depends on.
 */
#include "platform/rope/rope.h"

#include "platform/core/number_text.h"
#include "platform/rope/rope_geometry.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string shapeError(const char* field, float got) {
  return std::string("RopeShape.") + field + ": expected a finite value >= 0, got " + numberText(got);
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

RopeShape ropeSphere(float radius) {
  RopeShape s;
  s.type = RopeShapeType::kSphere;
  s.radius = radius;
  return s;
}

RopeShape ropeBox(Vector3 halfExtents) {
  RopeShape s;
  s.type = RopeShapeType::kBox;
  s.halfExtents = halfExtents;
  return s;
}

RopeShape ropeCapsule(float radius, float halfHeight) {
  RopeShape s;
  s.type = RopeShapeType::kCapsule;
  s.radius = radius;
  s.halfHeight = halfHeight;
  return s;
}

// Checks the shape first, then the pose, and returns the first problem found. Only the sizes that
// the shape's type uses are looked at, so a sphere may carry any halfExtents. Zero sizes pass.
std::string validateRopeCollider(const RopeShape& shape, const RopePose& pose) {
  switch (shape.type) {
    case RopeShapeType::kSphere:
      if (!std::isfinite(shape.radius) || shape.radius < 0.0f) return shapeError("radius", shape.radius);
      break;
    case RopeShapeType::kCapsule:
      if (!std::isfinite(shape.radius) || shape.radius < 0.0f) return shapeError("radius", shape.radius);
      if (!std::isfinite(shape.halfHeight) || shape.halfHeight < 0.0f)
        return shapeError("halfHeight", shape.halfHeight);
      break;
    case RopeShapeType::kBox:
      for (int k = 0; k < 3; ++k) {
        float h = shape.halfExtents[k];
        if (!std::isfinite(h) || h < 0.0f) return shapeError(k == 0 ? "halfExtents.x" : k == 1 ? "halfExtents.y" : "halfExtents.z", h);
      }
      break;
    default:
      return "RopeShape.type: expected sphere, box or capsule, got " +
             std::to_string(static_cast<int>(shape.type));
  }
  if (!finite(pose.position)) return "RopePose.position: expected three finite numbers";
  const Quaternion& q = pose.rotation;
  float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  // The length need not be 1, because callers normalize afterwards; the lower limit keeps that
  // division away from zero. A NaN or infinite component makes len non-finite and is caught here
  // too.
  if (!std::isfinite(len) || len < 1e-6f) return "RopePose.rotation: expected a finite, non-zero quaternion";
  return {};
}

// Must run after every change of shape or pose. The radius is measured from the pose's position
// and ignores rotation: a capsule with halfHeight 0.5 and radius 0.25 gets 0.75, a box with half
// extents (3, 4, 0) gets 5.
void RopeSolver::updateBounds(Collider& c) {
  shapeBounds(c.def.shape, c.def.pose, c.boundsMin, c.boundsMax);
  const RopeShape& s = c.def.shape;
  switch (s.type) {
    case RopeShapeType::kSphere: c.boundingRadius = s.radius; break;
    case RopeShapeType::kCapsule: c.boundingRadius = s.halfHeight + s.radius; break;
    case RopeShapeType::kBox: c.boundingRadius = glm::length(s.halfExtents); break;
  }
}

RopeSolver::Collider* RopeSolver::findCollider(int index) {
  auto it = std::lower_bound(colliders_.begin(), colliders_.end(), index,
                             [](const Collider& c, int i) { return c.index < i; });
  // lower_bound gives the first index not below the wanted one, which may be a different collider:
  // with 0, 2 and 5 stored, asking for 3 lands on 5 and must yield null.
  return it != colliders_.end() && it->index == index ? &*it : nullptr;
}

const RopeSolver::Collider* RopeSolver::findCollider(int index) const {
  // Casting const away is harmless here because the search modifies nothing, and the result
  // becomes const again on return.
  return const_cast<RopeSolver*>(this)->findCollider(index);
}

int RopeSolver::addCollider(const RopeColliderDef& def, std::string* error) {
  std::string problem = validateRopeCollider(def.shape, def.pose);
  if (!problem.empty()) {
    setError(error, problem);
    return kNoRopeCollider;
  }
  Collider c;
  // The number is taken only after validation, so a refused collider uses up no index.
  c.index = nextColliderIndex_++;
  c.def = def;
  c.def.pose.rotation = glm::normalize(def.pose.rotation);
  updateBounds(c);
  colliders_.push_back(c);  // indices only grow, so the list stays sorted
  return c.index;
}

bool RopeSolver::removeCollider(int index) {
  Collider* c = findCollider(index);
  if (!c) return false;
  // Later colliders move down one place but keep their index, so a position in colliders_ or a
  // pointer into it must not be kept across a removal.
  colliders_.erase(colliders_.begin() + (c - colliders_.data()));
  return true;
}

bool RopeSolver::setColliderPose(int index, const RopePose& pose, std::string* error) {
  Collider* c = findCollider(index);
  if (!c) {
    setError(error, "RopeSolver::setColliderPose: no collider " + std::to_string(index));
    return false;
  }
  // The new pose is checked together with the stored shape, before anything is written.
  std::string problem = validateRopeCollider(c->def.shape, pose);
  if (!problem.empty()) {
    setError(error, problem);
    return false;
  }
  c->def.pose.position = pose.position;
  c->def.pose.rotation = glm::normalize(pose.rotation);
  updateBounds(*c);
  return true;
}

bool RopeSolver::setColliderShape(int index, const RopeShape& shape, std::string* error) {
  Collider* c = findCollider(index);
  if (!c) {
    setError(error, "RopeSolver::setColliderShape: no collider " + std::to_string(index));
    return false;
  }
  std::string problem = validateRopeCollider(shape, c->def.pose);
  if (!problem.empty()) {
    setError(error, problem);
    return false;
  }
  c->def.shape = shape;
  updateBounds(*c);
  return true;
}

bool RopeSolver::setColliderEnabled(int index, bool enabled) {
  Collider* c = findCollider(index);
  if (!c) return false;
  // The bounds depend on shape and pose alone, so they need no update, and a disabled collider can
  // still be moved or reshaped.
  c->def.enabled = enabled;
  return true;
}

const RopeColliderDef* RopeSolver::collider(int index) const {
  const Collider* c = findCollider(index);
  // Points into colliders_, so adding or removing a collider can invalidate it.
  return c ? &c->def : nullptr;
}

std::optional<std::uint64_t> RopeSolver::colliderUserData(int index) const {
  const Collider* c = findCollider(index);
  if (!c) return std::nullopt;
  return c->def.userData;
}

}  // namespace tall
