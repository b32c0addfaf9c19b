/*
 * Decides what a head touch does to a fruit according to whether it has been dropped: a fruit
 * still in place releases its rope, shows its effect and is counted, while a dropped one is only
 * hidden.
 */
#include "level/fruit.h"

#include "flow/game_controller.h"
#include "level/rope.h"
#include "flow/level_fault.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"

namespace tall {

void Fruit::declareFields(FieldList<Fruit>& f) {
  declareInteractibleFields(f);
  f.field("glowParticle", &Fruit::glowParticle);
}

void Fruit::SceneStart() {
  Interactible::SceneStart();
  bShouldAffected = true;
  Transform* variants = transform().child(0);
  if (!variants) {
    reportFault(*this, "", "no child 0 holding the fruit's variants; it has no variant");
    return;
  }
  // The index of the first active variant picks the matching effect and shattered version: with
  // the second child active it is 1, so entry 1 is used. With none active the index keeps its
  // earlier value. Initialize runs this again before a bird's drop.
  for (int i = 0; i < variants->childCount(); ++i) {
    if (variants->child(i)->object().activeSelf()) {
      activeChildObjectIndex = i;
      break;
    }
  }
}

void Fruit::declareNeeds(SceneNeeds& needs) const {
  Interactible::declareNeeds(needs);
  needs.layer("GiraffeHead", "", "the head never eats it");
}

void Fruit::onTriggerEnter(Collider& other) {
  if (onLayer(other.object(), "GiraffeHead")) HitFruit();
}

void Fruit::HitFruit() {
  if (!bIsDropped) {
    if (Transform* parent = transform().parent()) {
      if (Rope* rope = parent->object().getComponentInChildren<Rope>()) {
        rope->bFruitTaken = true;
        rope->ResetRope();
      }
    }
    spawnVariantEffect(interactionParticlePrefabs, "interactionParticlePrefabs", transform().position());
    if (GameController* controller = GameController::Instance.get()) {
      controller->IncreaseFruitCount();
    } else {
      reportFault(*this, "", "no GameController in the level; the eaten fruit is not counted");
    }
  }
  // The glow is hidden on its own because the field may name an object outside the fruit, which
  // hiding the fruit would not reach.
  if (SceneObject* glow = glowParticle.get()) glow->setActive(false);
  object().setActive(false);
}

void Fruit::Drop() {
  Interactible::Drop();
  if (SceneObject* glow = glowParticle.get()) glow->setActive(false);
  bIsDropped = true;
}

}  // namespace tall
