/*
 * Passes a head touch on the bird's collider to the Bird on the same object or above it. GameStart
 * fetches the collider and makes it a trigger, which onTriggerEnter relies on.
 */
#include "level/bird_collision.h"

#include "flow/level_fault.h"
#include "level/bird.h"
#include "platform/core/scene_needs.h"
#include "platform/core/world.h"

namespace tall {

void BirdCollision::GameStart() {
  birdCollider = object().getComponent<Collider>();
  if (Collider* c = birdCollider.get()) {
    c->setIsTrigger(true);
  } else {
    reportFault(*this, "birdCollider", "no Collider; the head cannot touch the bird");
  }
}

void BirdCollision::declareNeeds(SceneNeeds& needs) const {
  needs.layer("GiraffeHead", "", "the head never touches the bird, so it never drops its item");
}

void BirdCollision::onTriggerEnter(Collider& other) {
  const int head = world().layers().layerOf("GiraffeHead");
  if (head < 0 || other.object().layer() != head) return;
  // Switched off before the drop, since the bird stays active for a while afterwards and another
  // touch would drop the item again.
  if (Collider* c = birdCollider.get()) c->setEnabled(false);
  if (Bird* bird = object().getComponentInParent<Bird>()) {
    bird->DropItem();
  } else {
    reportFault(*this, "", "no Bird on it or above it; nothing is dropped");
  }
}

}  // namespace tall
