/*
 * Carries a transform from a start value to a target held in a TweenRecord. readTransformStart has
 * to come before the first write, because it fills `from` and, for rotations, `turn`.
 * writeTransform then places the value at a given progress, and writeTransformFinal sets the end
 * value without interpolating. The Float and Vector2 kinds have no transform property to touch, so
 * they fall through each switch.
 */
#include "platform/core/transform.h"
#include "platform/tween/shake.h"
#include "platform/tween/tween_record.h"

#include <cmath>

namespace tall {

void TweenCallbacks::clear() {
  getFloat = nullptr;
  setFloat = nullptr;
  getVector2 = nullptr;
  setVector2 = nullptr;
  onUpdate = nullptr;
  onComplete = nullptr;
  shakePoints.clear();  // keeps its capacity for the next shake that takes this slot
}

void beginTurn(TweenRecord& r, Quaternion current) {
  // The difference is taken in the start rotation's own frame, which is why turnAt multiplies the
  // turn on the right of `from`.
  Quaternion delta = glm::conjugate(current) * toQuaternion(r.to);
  // q and -q are the same rotation; the one with w >= 0 is the short way round.
  if (delta.w < 0.0f) delta = -delta;
  Vector3 v(delta.x, delta.y, delta.z);
  float s = glm::length(v);
  // With w >= 0 the angle lies between 0 and pi. A quarter turn has s = w = 0.707, so this gives 2
  // * pi/4 = pi/2.
  float angle = 2.0f * std::atan2(s, delta.w);
  // A turn this small has no usable direction; the zero axis avoids a division by zero and leaves
  // turnAt practically at the start rotation.
  Vector3 axis = s > 1e-7f ? v / s : Vector3(0.0f);
  r.from = toVector4(current);
  r.turn = Vector4(axis, angle);
}

namespace {

// The start rotation turned by the eased share of the way; an overshooting curve turns past the target.
Quaternion turnAt(const TweenRecord& r, float e) {
  // Quaternions hold half the angle: a 90 degree turn at e = 0.5 gives 22.5 here, which rotates by
  // 45.
  float half = r.turn.w * e * 0.5f;
  return toQuaternion(r.from) * Quaternion(std::cos(half), Vector3(r.turn) * std::sin(half));
}

}  // namespace

void readTransformStart(TweenRecord& r) {
  Transform& t = *r.transform;
  switch (r.kind) {
    case TweenKind::Position: r.from = Vector4(t.position(), 0.0f); break;
    case TweenKind::LocalPosition: r.from = Vector4(t.localPosition(), 0.0f); break;
    case TweenKind::LocalScale: r.from = Vector4(t.localScale(), 0.0f); break;
    case TweenKind::Rotation: beginTurn(r, t.rotation()); break;
    case TweenKind::LocalRotation: beginTurn(r, t.localRotation()); break;
    case TweenKind::ShakeRotation: r.from = toVector4(t.localRotation()); break;
    case TweenKind::Float:
    case TweenKind::Vector2: break;
  }
}

void writeTransform(const TweenRecord& r, float t, float e, const TweenCallbacks* callbacks) {
  Transform& tr = *r.transform;
  switch (r.kind) {
    case TweenKind::Position: tr.setPosition(glm::mix(Vector3(r.from), Vector3(r.to), e)); break;
    case TweenKind::LocalPosition: tr.setLocalPosition(glm::mix(Vector3(r.from), Vector3(r.to), e)); break;
    case TweenKind::LocalScale: tr.setLocalScale(glm::mix(Vector3(r.from), Vector3(r.to), e)); break;
    case TweenKind::Rotation: tr.setRotation(turnAt(r, e)); break;
    case TweenKind::LocalRotation: tr.setLocalRotation(turnAt(r, e)); break;
    case TweenKind::ShakeRotation:
      // Each offset is applied to the start rotation, not to the last written one, so the swings
      // do not add up. `callbacks` must not be null for this kind.
      tr.setLocalRotation(toQuaternion(r.from) * eulerToRotation(shakeOffsetAt(callbacks->shakePoints, t)));
      break;
    case TweenKind::Float:
    case TweenKind::Vector2: break;
  }
}

void writeTransformFinal(const TweenRecord& r) {
  Transform& tr = *r.transform;
  const bool home = r.endsAtStart();
  // Two yoyo plays go out and back and finish on `from`; three finish on `to`.
  const Vector4& v = home ? r.from : r.to;
  switch (r.kind) {
    case TweenKind::Position: tr.setPosition(Vector3(v)); break;
    case TweenKind::LocalPosition: tr.setLocalPosition(Vector3(v)); break;
    case TweenKind::LocalScale: tr.setLocalScale(Vector3(v)); break;
    case TweenKind::Rotation: tr.setRotation(toQuaternion(v)); break;
    case TweenKind::LocalRotation: tr.setLocalRotation(toQuaternion(v)); break;
    // A shake's `to` holds its strength, not a rotation, so it ends at the start rotation whatever
    // its loops.
    case TweenKind::ShakeRotation: tr.setLocalRotation(toQuaternion(r.from)); break;
    case TweenKind::Float:
    case TweenKind::Vector2: break;
  }
}

}  // namespace tall
