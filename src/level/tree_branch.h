// A tree branch in the head's path: touched once by the head or the neck, it costs a heart (the
// head's) and shakes, then shrinks away; armed by its ivy, it also shrinks once the giraffe passes.
#pragma once

#include "flow/obstacle.h"
#include "platform/routines/routines.h"

namespace tall {

// Expected hierarchy: this component, its collider and its RopeCollider on one object on layer
// "Obstacle", whose parent is the visible branch that shakes and shrinks.
class TreeBranch : public Obstacle {
 public:
  TALL_COMPONENT(TreeBranch)

  // Spends the branch's single hit: both colliders go, the head's Player (when `other` has one
  // among its ancestors) loses one heart, and the visible branch shakes, then shrinks to 0.
  void ObstacleHit(Collider* other) override;
  // Shrinks the visible branch away 0.25 s after the giraffe's |x| reaches the branch's |x|
  // (the run goes along -x). A head hit through the trigger ends the watch.
  void StartPositionCheckRoutine();

  void onTriggerEnter(Collider& other) override;

  static void declareFields(FieldList<TreeBranch>& f);

 protected:
  void SceneStart() override;

 private:
  Routine PositionCheck(Handle<SceneObject> branch, Handle<SceneObject> giraffe);
  // The visible branch, or null after logging that the hierarchy lacks it.
  SceneObject* visibleBranch(const char* action) const;

  bool bDoOnce = true;
};

}  // namespace tall
