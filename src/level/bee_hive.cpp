/*
 * Turns a touch of the giraffe's head into a sting: sounds, one heart off the Player found above
 * the head, then the hive hidden. The shared Interactible code supplies the set-up and the fall.
 */
#include "level/bee_hive.h"

#include "flow/sound_names.h"
#include "giraffe/player.h"
#include "level/rope.h"
#include "flow/level_fault.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"

namespace tall {

void BeeHive::declareFields(FieldList<BeeHive>& f) { declareInteractibleFields(f); }

void BeeHive::SceneStart() {
  bShouldAffected = true;
  Interactible::SceneStart();
  // Set after the base set-up and over any value from the level data, so effects and shattered
  // pieces come from entry 0.
  activeChildObjectIndex = 0;
}

void BeeHive::declareNeeds(SceneNeeds& needs) const {
  Interactible::declareNeeds(needs);
  needs.layer("GiraffeHead", "", "the head never touches it, so it never costs a heart");
}

void BeeHive::onTriggerEnter(Collider& other) {
  if (!onLayer(other.object(), "GiraffeHead")) return;
  bStung = true;
  // The swarm rises with a buzz as the sting lands.
  playSound(sound::kBuzz);
  playSound(sound::kSting);
  if (Player* player = other.object().getComponentInParent<Player>()) {
    player->DecreaseHealth(1);
  } else {
    reportFault(*this, "", "the head that touched it belongs to no Player; no heart is taken");
  }
  HitBeeHive();
}

void BeeHive::HitBeeHive() {
  if (!bIsDropped) {
    Transform* parent = transform().parent();
    // The rope is looked for under the hive's parent; a hive whose parent holds none disappears
    // without the effect.
    if (Rope* rope = parent ? parent->object().getComponentInChildren<Rope>() : nullptr) {
      rope->bFruitTaken = true;
      rope->ResetRope();
      spawnVariantEffect(interactionParticlePrefabs, "interactionParticlePrefabs", transform().position());
    }
  }
  object().setActive(false);
}

void BeeHive::Drop() {
  Interactible::Drop();
  bIsDropped = true;
}

}  // namespace tall
