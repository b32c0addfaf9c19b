/*
 * Keeps local values as the source of truth and derives world values from them when they are read.
 * World-space setters convert into the parent's frame and go through the local setters, which flag
 * the subtree as dirty; the next read rebuilds the cached matrix and rotation from the parent
 * chain. Changes of parent or sibling order also tell the World, so that its revision, root list
 * and active flags stay in step.
 */
#include "platform/core/transform.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <algorithm>
#include <cassert>

namespace tall {

void Transform::setLocalPosition(Vector3 p) {
  localPosition_ = p;
  markWorldDirty();
}

void Transform::setLocalRotation(Quaternion q) {
  // Normalizing here keeps rounding errors from piling up over repeated relative turns such as
  // rotateLocal.
  localRotation_ = glm::normalize(q);
  markWorldDirty();
}

void Transform::setLocalScale(Vector3 s) {
  localScale_ = s;
  markWorldDirty();
}

void Transform::markWorldDirty() {
  // A dirty transform's descendants are dirty too, so the walk can stop at the first dirty one.
  if (worldDirty_) return;
  worldDirty_ = true;
  // Moves only on the step from clean to dirty: two sets with no world read between them count
  // once. Whoever stores the version must also read the pose, or later changes go unnoticed.
  ++poseVersion_;
  for (Transform* c : children_) c->markWorldDirty();
}

// Reading the parent's matrix cleans the parent first, so a clean transform has clean ancestors.
// markWorldDirty relies on this when it stops early.
void Transform::ensureWorld() const {
  if (!worldDirty_) return;
  Matrix4 local = composeTRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    worldMatrix_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    worldMatrix_ = local;
    worldRotation_ = localRotation_;
  }
  worldDirty_ = false;
}

const Matrix4& Transform::localToWorldMatrix() const {
  ensureWorld();
  return worldMatrix_;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const { return Vector3(localToWorldMatrix()[3]); }

Quaternion Transform::rotation() const {
  ensureWorld();
  return worldRotation_;
}

// Multiplies local scales axis by axis up the chain: (1,2,1) under (2,2,2) gives (2,4,2).
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

// Under an unrotated, unscaled parent at x = 10, a world x of 12 is stored as local x = 2.
void Transform::setPosition(Vector3 p) {
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quaternion q) {
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(Vector3 p, Quaternion q) {
  setPosition(p);
  setRotation(q);
}

Vector3 Transform::transformPoint(Vector3 local) const {
  return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::inverseTransformPoint(Vector3 world) const {
  return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}

// Uses rotation alone, so neither position nor scale changes the direction's length.
Vector3 Transform::inverseTransformDirection(Vector3 world) const { return glm::inverse(rotation()) * world; }

void Transform::rotateAround(Vector3 point, Vector3 axisDir, float degrees) {
  Quaternion q = angleAxis(degrees, axisDir);
  Vector3 p = position();
  // Swings the offset from the pivot: half a turn about Y through the origin takes (1,0,0) to
  // (-1,0,0). Moving leaves the rotation as it was, so the next line still reads the old one.
  setPosition(point + q * (p - point));
  setRotation(q * rotation());
}

void Transform::rotateLocal(Vector3 localAxis, float degrees) {
  // Multiplying on the right applies the turn in the object's own frame; on the left it would be
  // in the parent's.
  setLocalRotation(localRotation_ * angleAxis(degrees, localAxis));
}

void Transform::lookAt(Vector3 worldTarget, Vector3 worldUp) {
  Vector3 dir = worldTarget - position();
  // A target at practically the same place gives no direction, so the rotation stays.
  if (glm::length(dir) < kDirectionEpsilon) return;
  setRotation(lookRotation(dir, worldUp));
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// Leaves the transform in neither a child list nor the root list; the caller must link it again or
// free it.
void Transform::detachFromParent() {
  if (parent_) {
    // Reported while still linked, so the stamp lands on the root being left.
    object_->world().hierarchyChanged(*this);
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
  } else {
    object_->world().removeRoot(*this);
  }
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  if (newParent && newParent->isChildOf(*this)) return;  // a cycle would cut the subtree loose
  assert(!newParent || &newParent->object().world() == &object_->world());
  // The world pose is read before detaching, because afterwards the old parent chain is gone.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  detachFromParent();  // moves the hierarchy revision, from a parent or from the roots
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(this);
    object_->world().hierarchyChanged(*this);
  } else {
    object_->world().addRoot(*this);
  }
  worldDirty_ = false;  // force the walk below to reach every descendant
  markWorldDirty();

  if (keepWorldPose) {
    if (parent_) {
      localPosition_ = parent_->inverseTransformPoint(worldPos);
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
      Vector3 ps = parent_->lossyScale();
      // Guards axes where the parent's scale is near zero, keeping the world scale there.
      // Otherwise world 6 under parent 2 becomes local 3.
      auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
      localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
    worldDirty_ = false;
    markWorldDirty();
  }
  // Comes last because it may run hooks, which then see the final parent and pose.
  object_->world().refreshActive(*object_);
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// Gives -1 when the transform is in neither list.
int Transform::siblingIndex() const {
  const std::vector<Transform*>& list = parent_ ? parent_->children_ : object_->world().roots();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Transform::setSiblingIndex(int index) {
  std::vector<Transform*>& list = parent_ ? parent_->children_ : object_->world().roots_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  object_->world().hierarchyChanged(*this);
  list.erase(it);
  // Clamped after the erase, so the index counts the other siblings: in a list of four, 1 << 30
  // becomes 3, the end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

// Takes the first child with a matching name at each level and does not go back to try a namesake.
// An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (c->object().name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(current);
}

std::string Transform::path() const {
  std::string p = object_->name();
  for (const Transform* t = parent_; t; t = t->parent_) p = t->object().name() + "/" + p;
  return p;
}

}  // namespace tall
