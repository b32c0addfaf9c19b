// A piece of an end-level wall: a head that touches it loses three hearts at once and the piece
// breaks away; a piece whose gap the head has passed breaks away a little later, at no cost.
#pragma once

#include "flow/obstacle.h"
#include "platform/routines/routines.h"

#include <string>

namespace tall {

// Expected hierarchy: a trigger collider on the piece's own object, on layer "Obstacle" for the
// neck to report it; the piece's last child is where the break effect goes up.
class EndLevelObstacle : public Obstacle {
 public:
  TALL_COMPONENT(EndLevelObstacle)

  // Points of health a head hit takes.
  static constexpr int kHitDamage = 3;

  bool bCanMove = false;

  // The hit: the collider goes off, the Player above `other` (when there is one) loses three
  // hearts, and the piece breaks away at once. From the neck `other` is null and costs nothing here.
  void ObstacleHit(Collider* other) override;
  // Breaks the piece away without a cost: the collider goes off now, the break effect goes up
  // 0.15 s later and the piece is hidden `delay` seconds after that.
  void DisableObject(float delay);
  void DisableCollider();

  void onFirstFrame() override;
  // Only the giraffe's head counts (the neck reports through ObstacleHit itself): a dropped fruit,
  // a lion or the giraffe's own fallen body breaks nothing.
  void onTriggerEnter(Collider& other) override;
  // The head's layer, by which a head hit is told from other colliders.
  void declareNeeds(SceneNeeds& needs) const override;

  static void declareFields(FieldList<EndLevelObstacle>& f);

 private:
  // Run by the end level when there is one: the dance that a fatal hit starts hides every wall at
  // once, and a routine of the piece would end with it before the break effect goes up.
  static Routine BreakAway(Handle<EndLevelObstacle> piece, float delay);

  Vector3 moveDirection{0.0f};
  float speed = 10.0f;
};

}  // namespace tall
