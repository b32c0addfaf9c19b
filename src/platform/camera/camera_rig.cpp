/*
 * Moves a camera between named setups. Each update checks the animator for a new state, works out
 * the pose the active setup asks for, and writes that pose, or a point on the way to it, to the
 * camera. activate() only records where the blend starts and how it runs; the camera moves in a
 * later update. The active setup is kept by name and looked up again on each update, so no pointer
 * to it can go stale.
 */
#include "platform/camera/camera.h"
#include "platform/log/log.h"

#include <algorithm>

namespace tall {

Camera* CameraRig::resolveCamera() {
  if (Camera* c = camera.get()) return c;
  if (Camera* c = object().getComponent<Camera>()) return c;
  return object().getComponentInChildren<Camera>(true);
}

// A filled list is the whole choice: when no entry matches, the objects below the rig are not
// searched.
const CameraSetup* CameraRig::findSetup(std::string_view state) {
  if (!setups.empty()) {
    for (const Handle<CameraSetupComponent>& s : setups) {
      if (s && s->state == state) return s.get();
    }
    return nullptr;
  }
  return findSetupBelow(object(), state);
}

// Searches an object before its children, so of two setups with the same state name the first one
// met wins.
const CameraSetup* CameraRig::findSetupBelow(const SceneObject& o, std::string_view state) {
  // In hierarchy order, inactive objects too, without gathering a list (this runs every frame).
  for (const auto& c : o.components()) {
    auto* s = dynamic_cast<CameraSetupComponent*>(c.get());
    if (s && !s->pendingDestroy() && s->state == state) return s;
  }
  for (const Transform* child : o.transform().children()) {
    if (const CameraSetup* found = findSetupBelow(child->object(), state)) return found;
  }
  return nullptr;
}

namespace {
constexpr size_t kStateRoom = 64;
}  // namespace

bool CameraRig::activate(std::string_view state, bool instant) {
  const CameraSetup* setup = findSetup(state);
  // A failed call returns before anything is changed, so the present setup and any running blend
  // carry on.
  if (!setup) {
    logError("camera rig on " + object().transform().path() + ": no camera setup for state \"" +
             std::string(state) + "\"");
    return false;
  }
  Camera* cam = resolveCamera();
  if (cam) {
    from_.position = cam->transform().position();
    from_.rotation = cam->transform().rotation();
    from_.fieldOfView = cam->fieldOfView;
  }
  // Until the new setup's target places it, the setup holds where the camera is now.
  target_ = from_;
  // Room for any state's name from the first one on, so that a later, longer one reuses it.
  activeState_.reserve(kStateRoom);
  activeState_.assign(state);
  elapsed_ = 0.0f;
  // A zero duration makes the next update jump straight to the target; a negative blend time
  // counts as zero.
  duration_ = instant ? 0.0f : std::max(0.0f, setup->blendTime);
  if (std::optional<Ease> ease = easeFromName(setup->blendEase)) {
    ease_ = *ease;
  } else {
    logError("camera rig on " + object().transform().path() + ": setup \"" + setup->state +
             "\": blendEase: expected an ease name such as \"InOutQuad\", found \"" + setup->blendEase + "\"");
    ease_ = Ease::InOutQuad;
  }
  blending_ = true;
  return true;
}

// Acts only when the animator's state changes, so a setup activated by code stands until the next
// change. The state is recorded before activate() is tried, so one without a setup is logged once
// and not on each frame.
void CameraRig::followAnimator() {
  Animator* a = animator.get();
  if (!a) return;
  const std::string& state = a->currentStateName();
  if (state.empty() || state == animatorState_) return;
  // The first state the rig sees is where play starts: there is no earlier framing to blend from.
  const bool first = animatorState_.empty() && activeState_.empty();
  animatorState_.reserve(kStateRoom);
  animatorState_.assign(state);
  activate(state, first);
}

// The position has to be set before the rotation, because the look direction is measured from it.
// With offsetInWorld, a target at (10, 0, 0) and an offset of (0, 2, -5) place the camera at (10,
// 2, -5).
void CameraRig::refreshTarget(const CameraSetup& setup) {
  SceneObject* follow = setup.follow.get();
  if (!follow) return;  // the target is gone: keep the last pose it gave
  const Transform& ft = follow->transform();
  const Quaternion followRotation = ft.rotation();
  target_.position = ft.position() + (setup.offsetInWorld ? setup.offset : followRotation * setup.offset);
  if (SceneObject* look = setup.lookAt.get()) {
    target_.rotation = lookRotation(look->transform().position() - target_.position);
  } else {
    target_.rotation = followRotation;
  }
}

void CameraRig::update(float deltaTime) {
  followAnimator();
  if (activeState_.empty()) return;
  if (const CameraSetup* setup = findSetup(activeState_)) {
    // Set outside refreshTarget so that it still applies when the follow target is gone.
    target_.fieldOfView = setup->fieldOfView;
    refreshTarget(*setup);
  }
  Camera* cam = resolveCamera();
  if (!cam) return;

  // The blend's start stays fixed while its end is refreshed on each update, so a moving target is
  // met without a jump. An eased value of 0.5 puts the camera midway between from_ and where the
  // target is now.
  CameraPose pose = target_;
  if (blending_) {
    elapsed_ += std::max(0.0f, deltaTime);
    const float fraction = duration_ > 0.0f ? clamp01(elapsed_ / duration_) : 1.0f;
    // The last step uses the target pose itself, not an eased value close to it.
    if (fraction >= 1.0f) {
      blending_ = false;
    } else {
      const float e = evaluateEase(ease_, fraction);
      pose.position = from_.position + (target_.position - from_.position) * e;
      pose.rotation = slerp(from_.rotation, target_.rotation, e);
      pose.fieldOfView = lerp(from_.fieldOfView, target_.fieldOfView, e);
    }
  }
  cam->transform().setPositionAndRotation(pose.position, pose.rotation);
  cam->fieldOfView = pose.fieldOfView;
}

void CameraRig::onLateTick() {
  if (AnimationSystem* system = currentAnimationSystem()) update(system->clock().deltaTime());
}

}  // namespace tall
