/*
 * Turns the rope's contact reports into obstacle hits and lost health. onCreate looks up the rope,
 * the player and the obstacle layer once; onEnable and onDisable then keep at most one
 * subscription, whose callback runs Solver_OnCollision. That handler walks a report's contacts,
 * skips those too far off or on other layers, acts on the first one left and stops.
 */
#include "giraffe/neck_collision_handler.h"

#include "giraffe/player.h"
#include "flow/obstacle.h"
#include "flow/level_fault.h"
#include "platform/core/scene_needs.h"

namespace tall {

namespace {

constexpr const char* kObstacleLayer = "Obstacle";

}  // namespace

void NeckCollisionHandler::declareFields(FieldList<NeckCollisionHandler>& f) {
  f.field("collisionDistance", &NeckCollisionHandler::collisionDistance);
  f.field("bShouldReceiveCollision", &NeckCollisionHandler::bShouldReceiveCollision);
}

void NeckCollisionHandler::onCreate() {
  solver = object().getComponent<ParticleRope>();
  faultIf(!solver, *this, "solver", "no ParticleRope on the same object; the neck hits nothing");
  player = object().getComponentInParent<Player>();
  faultIf(!player, *this, "player", "no Player on the object or above it; neck hits cost no health");
  // A missing layer is the level check's to report (declareNeeds).
  obstacleLayer_ = world().layers().layerOf(kObstacleLayer);
}

void NeckCollisionHandler::declareNeeds(SceneNeeds& needs) const {
  needs.layer(kObstacleLayer, "", "the neck hits nothing");
}

void NeckCollisionHandler::onEnable() {
  ParticleRope* rope = solver.get();
  // A nonzero id means the handler is already subscribed; a second subscription would let one
  // touch cost two hearts.
  if (!rope || subscription_ != 0) return;
  subscription_ = rope->subscribeCollision([this](const RopeCollisionReport& r) { Solver_OnCollision(r); });
}

void NeckCollisionHandler::onDisable() {
  if (ParticleRope* rope = solver.get()) rope->unsubscribeCollision(subscription_);
  // Without this reset the guard in onEnable would return early and the neck would stay mute after
  // its first disable.
  subscription_ = 0;
}

void NeckCollisionHandler::Solver_OnCollision(const RopeCollisionReport& report) {
  ParticleRope* rope = solver.get();
  if (!rope) return;
  for (const RopeContact& contact : report.contacts) {
    // The negated test also skips a NaN distance. With the default 0.01, a gap of 0.01 is skipped
    // and an overlap of -0.02 counts.
    if (!(contact.distance < collisionDistance)) continue;
    Collider* collider = rope->physicsColliderOf(contact.other);
    if (!collider) continue;
    if (collider->object().layer() != obstacleLayer_ || !bShouldReceiveCollision) continue;

    // One counted contact per report: a neck lying across two obstacles costs one heart.
    bShouldReceiveCollision = false;
    SceneObject& hit = collider->object();
    if (Obstacle* obstacle = hit.getComponent<Obstacle>()) {
      // No collider: the neck, not the head, hit it, so the obstacle leaves the health to us.
      obstacle->ObstacleHit(nullptr);
    } else {
      reportFault(*this, "", hit.transform().path() + " is on layer " + kObstacleLayer +
                                 " but has no Obstacle; the neck hit costs health only");
    }
    if (Player* p = player.get()) p->DecreaseHealth(1);
    break;
  }
  bShouldReceiveCollision = true;
}

}  // namespace tall
