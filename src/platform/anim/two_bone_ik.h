// Two-bone inverse kinematics: turns an upper and a lower bone (a thigh and a shin) so that the
// chain's end (a hoof) reaches a target object, bending at the joint towards a pole hint.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/registry.h"
#include "platform/time/frame_loop.h"

namespace tall {

// Sits on the leg's root (or its upper bone). The bones are scene objects whose origins are the
// joints: `upper` turns about the hip, `lower` (a descendant of `upper`) about the knee, and `end`
// (a descendant of `lower`) is the point that reaches for the target. Only rotations change, so
// the bones keep their lengths.
//
// When it runs: once per frame, after the frame ticks, routines, late ticks and tweens and before
// drawing (the frame loop's AfterLateTicks hook that installTwoBoneIK adds after the tween
// engine's). A target moved anywhere in the frame, even by the late tick that carries the body
// forward, is reached in that same frame.
//
// Each solve starts again from the rest pose (the bones' local rotations when the constraint first
// ran), so the result depends on the target and the pole only, and never drifts over frames.
class TwoBoneIK : public Component {
 public:
  TALL_COMPONENT(TwoBoneIK)
  static void declareFields(FieldList<TwoBoneIK>& fields);

  ObjectRef upper;   // required: the bone that turns about the root joint (hip)
  ObjectRef lower;   // required: the bone that turns about the middle joint (knee)
  ObjectRef end;     // required: the chain's tip (foot)
  ObjectRef target;  // required: where the tip should be; while it is inactive the bones are left alone
  // Optional: the middle joint bends towards this point; the bend plane holds the root, the
  // target and the pole. Without one (or with one on the root-target line) the knee bends the
  // way the rest pose bends it; a straight rest pose then picks a fixed side.
  ObjectRef pole;
  // 0 keeps the rest pose, 1 reaches the target; between, each bone's rotation is blended.
  float weight = 1.0f;

  // Poses the bones now. The frame hook calls it once per frame for every enabled constraint.
  void solve();

  void onEnable() override;
  void onDisable() override;

 private:
  bool chainIsValid();
  void reach(Transform& u, Transform& l, Transform& e, Vector3 targetPosition);
  void warnOnce(const std::string& message);

  bool restTaken_ = false;
  Quaternion restUpper_ = identityRotation();
  Quaternion restLower_ = identityRotation();
  bool warned_ = false;
};

// Registers TwoBoneIK and adds the hook that solves every enabled constraint of `loop`'s world once
// per frame, in the order the constraints became enabled. Call once per loop.
void installTwoBoneIK(ComponentRegistry& registry, FrameLoop& loop);

}  // namespace tall
