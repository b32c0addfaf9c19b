// The neck's hits: listens to the rope solver's collision reports on its own object and turns a
// touch of the neck on an obstacle into a hit of that obstacle and one heart off the giraffe.
#pragma once

#include "platform/rope/particle_rope.h"
#include "platform/scene/scene.h"

namespace tall {

class Player;

// Listens while enabled on an active object; the giraffe disables it during a head hit, which
// mutes the neck for that time (contacts meanwhile are lost, not deferred).
class NeckCollisionHandler : public Component {
 public:
  TALL_COMPONENT(NeckCollisionHandler)

  // While false at the start of a report, no obstacle contact in that report counts; every
  // report ends by setting it true again.
  bool bShouldReceiveCollision = true;

  void onCreate() override;
  // The layer its contacts are reported on.
  void declareNeeds(SceneNeeds& needs) const override;
  void onEnable() override;
  void onDisable() override;

  static void declareFields(FieldList<NeckCollisionHandler>& f);

 private:
  void Solver_OnCollision(const RopeCollisionReport& report);

  // A contact counts when its gap is below this (world units); overlaps are negative.
  float collisionDistance = 0.01f;
  Handle<ParticleRope> solver;
  Handle<Player> player;
  int obstacleLayer_ = -1;
  int subscription_ = 0;
};

}  // namespace tall
