/*
 * Breaks a wall piece away, either because the head hit it, which costs health, or because its gap
 * was passed, which costs nothing. Both ways meet in DisableObject, which turns the collider off
 * at once and leaves the effect and the hiding to the BreakAway routine.
 */
#include "endlevel/end_level_obstacle.h"

#include "endlevel/end_level_controller.h"
#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "flow/sound_names.h"
#include "giraffe/player.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"

namespace tall {

namespace {

constexpr const char* kHeadLayer = "GiraffeHead";
constexpr float kEffectDelay = 0.15f;

}  // namespace

void EndLevelObstacle::declareFields(FieldList<EndLevelObstacle>& f) {
  declareObstacleFields(f);
  f.field("speed", &EndLevelObstacle::speed);
  f.field("bCanMove", &EndLevelObstacle::bCanMove);
}

void EndLevelObstacle::onFirstFrame() {
  if (const GameController* level = GameController::Instance.get()) moveDirection = level->gameDirection;
  col = object().getComponent<Collider>();
  faultIf(!col, *this, "col", "no Collider on the wall piece; the head cannot touch it");
}

void EndLevelObstacle::declareNeeds(SceneNeeds& needs) const {
  needs.layer(kHeadLayer, "", "no head hit is told from other colliders, so the walls never cost a heart");
}

void EndLevelObstacle::onTriggerEnter(Collider& other) {
  if (other.object().layer() != world().layers().layerOf(kHeadLayer)) return;
  ObstacleHit(&other);
}

void EndLevelObstacle::ObstacleHit(Collider* other) {
  // Off before anything else, so that the piece, still in view until BreakAway hides it, takes no
  // second hit.
  DisableCollider();
  playSound(sound::kWallCrunch);
  if (other) {
    if (Player* player = other->object().getComponentInParent<Player>()) {
      player->DecreaseHealth(kHitDamage);
    }
  }
  DisableObject(0.0f);
}

void EndLevelObstacle::DisableCollider() {
  if (Collider* c = col.get()) c->setEnabled(false);
}

void EndLevelObstacle::DisableObject(float delay) {
  // Repeated for callers that come here directly, such as the gap point; after ObstacleHit it
  // changes nothing.
  DisableCollider();
  bCanMove = false;
  EndLevelController* end = EndLevelController::instance();
  Component& owner = end ? static_cast<Component&>(*end) : *this;
  engine().routines.start(owner, BreakAway(Handle<EndLevelObstacle>(this), delay));
}

Routine EndLevelObstacle::BreakAway(Handle<EndLevelObstacle> piece, float delay) {
  co_await WaitSeconds{kEffectDelay};
  // The piece may be gone after a wait, so the handle is looked up anew each time.
  EndLevelObstacle* self = piece.get();
  if (!self) co_return;
  if (const SceneObject* effect = self->particleToPlay.get()) {
    Transform& t = self->transform();
    if (t.childCount() > 0) {
      // In the world at the anchor, not under the piece: the piece is hidden a moment later and
      // would take its effect with it.
      const Transform& anchor = *t.child(t.childCount() - 1);
      instantiate(self->world(), *effect, anchor.position(), anchor.rotation());
    } else {
      reportFault(*self, "particleToPlay", "no child to anchor the break effect; none is shown");
    }
  }
  // Added to the 0.15 s above: a hit passes 0 and hides the piece at 0.15 s, a passed gap passes
  // 0.25 and hides it at 0.4 s.
  co_await WaitSeconds{delay};
  if (EndLevelObstacle* still = piece.get()) still->object().setActive(false);
}

}  // namespace tall
