// Cameras and the state-driven rig: the camera a frame is drawn from, and framings per game
// state (follow target, offset, look target, field of view) that the rig blends between.
#pragma once

#include "platform/anim/anim.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/scene/registry.h"
#include "platform/tween/tween.h"

#include <string>
#include <string_view>
#include <vector>

namespace tall {

class Camera : public Component {
 public:
  TALL_COMPONENT(Camera)
  static void declareFields(FieldList<Camera>& fields);

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 500.0f;
  bool isMain = false;  // the same as the tag "MainCamera"
};

// The camera to draw from: the first active camera marked main (isMain or tagged "MainCamera"),
// else the first active camera; null when there is none.
Camera* mainCamera(const World& world);

// One framing of the rig, chosen by the state name it answers to.
struct CameraSetup {
  std::string state;
  ObjectRef follow;
  Vector3 offset{0.0f};        // in the follow target's frame (its rotation), or the world's
  bool offsetInWorld = false;
  ObjectRef lookAt;            // none: the camera keeps the follow target's rotation
  float fieldOfView = 60.0f;
  float blendTime = 0.5f;      // seconds of game time to blend into this framing
  std::string blendEase = "InOutQuad";
};

// A setup in a scene: one child object of the rig per framing.
class CameraSetupComponent : public Component, public CameraSetup {
 public:
  TALL_COMPONENT(CameraSetupComponent)
  static void declareFields(FieldList<CameraSetupComponent>& fields);
};

// Where a camera stands and what it sees.
struct CameraPose {
  Vector3 position{0.0f};
  Quaternion rotation = identityRotation();
  float fieldOfView = 60.0f;
};

class CameraRig : public Component {
 public:
  TALL_COMPONENT(CameraRig)
  static void declareFields(FieldList<CameraRig>& fields);

  Handle<Camera> camera;  // none: the Camera on this object, else the first one below it
  // None listed: every CameraSetupComponent on this object and below it (inactive ones too).
  std::vector<Handle<CameraSetupComponent>> setups;
  // Its current state's name selects the setup; none: activate() does.
  Handle<Animator> animator;

  // Blends from the camera's present pose to the setup for `state` over its blend time (at once
  // with `instant`). False, with a log line, when no setup answers to `state`.
  bool activate(std::string_view state, bool instant = false);
  // "" before any setup was activated.
  const std::string& activeState() const { return activeState_; }
  bool blending() const { return blending_; }
  // The pose the active setup asks for this frame (the last one known once its target is gone).
  const CameraPose& targetPose() const { return target_; }

  // Advances by `deltaTime` seconds of game time and places the camera (onLateTick does this
  // with the frame's scaled time, after animators have ticked).
  void update(float deltaTime);

  void onLateTick() override;

 private:
  Camera* resolveCamera();
  const CameraSetup* findSetup(std::string_view state);
  static const CameraSetup* findSetupBelow(const SceneObject& o, std::string_view state);
  void followAnimator();
  void refreshTarget(const CameraSetup& setup);

  std::string activeState_;
  std::string animatorState_;  // the animator state last acted on
  CameraPose from_;
  CameraPose target_;
  bool blending_ = false;
  float elapsed_ = 0.0f;
  float duration_ = 0.0f;
  Ease ease_ = Ease::InOutQuad;
};

void registerCameraComponents(ComponentRegistry& registry);

}  // namespace tall
