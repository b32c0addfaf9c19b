// A scene object's place in the hierarchy: local position, rotation and scale under a parent,
// with world values derived on demand (and cached until something above changes).
#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tall {

class SceneObject;
class World;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return *object_; }

  // Local values, relative to the parent.
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return rotationToEuler(localRotation_); }
  void setLocalPosition(Vector3 p);
  void setLocalRotation(Quaternion q);
  void setLocalScale(Vector3 s);
  void setLocalEulerAngles(Vector3 degrees) { setLocalRotation(eulerToRotation(degrees)); }

  // World values.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotationToEuler(rotation()); }
  // The world scale, ignoring shear that a rotated non-uniform parent scale can add.
  Vector3 lossyScale() const;
  void setPosition(Vector3 p);
  void setRotation(Quaternion q);
  void setEulerAngles(Vector3 degrees) { setRotation(eulerToRotation(degrees)); }
  void setPositionAndRotation(Vector3 p, Quaternion q);

  const Matrix4& localToWorldMatrix() const;
  // Changes whenever the world pose may have changed since it was last read: something kept from
  // the world pose (a box in the world, say) holds while this stays the same.
  uint32_t poseVersion() const { return poseVersion_; }
  Matrix4 worldToLocalMatrix() const;

  // The object's axes in the world.
  Vector3 right() const { return rotation() * axis::kRight; }
  Vector3 up() const { return rotation() * axis::kUp; }
  Vector3 forward() const { return rotation() * axis::kForward; }

  Vector3 transformPoint(Vector3 local) const;
  Vector3 inverseTransformPoint(Vector3 world) const;
  Vector3 transformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 inverseTransformDirection(Vector3 world) const;

  void translate(Vector3 worldDelta) { setPosition(position() + worldDelta); }
  // Turns the object about `axis` (world) through the world `point` by `degrees`.
  void rotateAround(Vector3 point, Vector3 axis, float degrees);
  // Turns the object about `axis` given in its own local frame.
  void rotateLocal(Vector3 localAxis, float degrees);
  void lookAt(Vector3 worldTarget, Vector3 worldUp = axis::kUp);

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform& root();
  // Moves this object under `newParent` (nullptr: a root of its world). With `keepWorldPose`
  // the world position, rotation and scale stay as they were; otherwise the local values do.
  void setParent(Transform* newParent, bool keepWorldPose = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsLastSibling() { setSiblingIndex(1 << 30); }
  void setAsFirstSibling() { setSiblingIndex(0); }
  bool isChildOf(const Transform& ancestor) const;
  // A descendant by a path of names separated by '/', e.g. "Neck/Head".
  Transform* find(std::string_view path) const;
  // Path of names from the root, "Giraffe/Neck/Head".
  std::string path() const;

 private:
  friend class World;
  void markWorldDirty();
  void ensureWorld() const;
  void detachFromParent();

  SceneObject* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  Vector3 localPosition_{0.0f};
  Quaternion localRotation_ = identityRotation();
  Vector3 localScale_{1.0f};

  mutable bool worldDirty_ = true;
  uint32_t poseVersion_ = 0;
  // On a root: the world's hierarchy version when its subtree last changed.
  uint64_t subtreeStamp_ = 0;
  mutable Matrix4 worldMatrix_{1.0f};
  mutable Quaternion worldRotation_ = identityRotation();
};

}  // namespace tall
