// One procedural leg: the component sits on the leg's inverse-kinematics target and moves only it.
// Running, the foot stays planted until the ground below the body drifts too far, then steps in an
// arc (never together with its partner); dancing, it bobs, left legs against right legs.
#pragma once

#include "flow/hub_handlers.h"
#include "platform/scene/scene.h"

#include <string>
#include <vector>

namespace tall {

class IKFootSolver : public Component {
 public:
  TALL_COMPONENT(IKFootSolver)
  TALL_HUB_HANDLERS(IKFootSolver)

  // The legs step from now on (the run's game start calls it).
  static void Move();
  // The legs stop stepping and dance from their next frame tick on, for good.
  static void StartDance();
  // Whether this foot is in the middle of a step.
  bool IsMoving() const { return lerp < 1.0f; }

  bool bIsLeftLeg = false;

  void onFirstFrame() override;
  // Each layer its ground ray looks for.
  void declareNeeds(SceneNeeds& needs) const override;
  void onTick() override;

  static void declareFields(FieldList<IKFootSolver>& f);
  static void declareHandlers(HubHandlers<IKFootSolver>& h);

 private:
  // Shared by every leg. Each leg's first frame clears both flags, so a level that is loaded
  // (or loaded again) starts with its legs standing still until the game starts.
  static inline bool bCanMove = false;
  static inline bool bCanDance = false;
  static inline float danceLerpLeft = 0.0f;
  static inline float danceLerpRight = 0.0f;

  void OnFinish();
  void Step();
  void Dance();

  std::vector<std::string> layer;  // names of the layers the ground ray can hit
  ObjectRef body;
  Handle<IKFootSolver> otherFoot;
  float speed = 1.0f;
  float footstepGain = 0.35f;  // the landing's thump, quiet under the game's other sounds
  float stepDistance = 1.0f;
  float stepLength = 1.0f;
  float stepHeight = 1.0f;
  Vector3 footOffset{0.0f};
  // Kept for the level data; the engine has no editor drawing to show them with.
  bool drawGizmo = true;
  float gizmoRadius = 0.1f;
  ObjectRef giraffe;
  ObjectRef particle;
  float footSpacing = 0.0f;
  Vector3 oldPosition{0.0f};
  Vector3 currentPosition{0.0f};
  Vector3 newPosition{0.0f};
  float lerp = 1.0f;
  float danceSpeed = 0.5f;
  bool bDoOnce = true;
  Vector3 ikTargetStartPos{0.0f};

  LayerMask groundMask_ = 0;
  bool partnerReported_ = false;
  // Between a lift and its landing, when the footstep sounds.
  bool stepping_ = false;
};

}  // namespace tall
