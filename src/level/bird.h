// A bird that flies straight ahead from the start of the game carrying a fruit or a hive: near the
// giraffe the item starts its growth hint, and a touch of the head makes the bird drop it.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

class Player;

// Expected hierarchy: this component on the bird's root, whose forward axis is its flight; under
// its child 2 the items it can carry, one left active; a BirdCollision with the bird's collider on
// the root or below it.
class Bird : public Component {
 public:
  TALL_COMPONENT(Bird)
  TALL_HUB_HANDLERS(Bird)

  // Drops the carried item (set up again, then let fall) and removes the bird a second later. A
  // bird that carries nothing, or an item that is no interactible, is left as it is.
  void DropItem();

  bool BCanMove() const { return bCanMove; }
  // World units per second while it flies, zero once it has stopped (for steering around it).
  Vector3 Velocity() const { return bCanMove && enabled() ? transform().forward() * speed : Vector3(0.0f); }
  // The item the bird carries, null when it carries none.
  SceneObject* CarriedItem() const { return carriedItem.get(); }

  void onLateTick() override;

  static void declareFields(FieldList<Bird>& f);
  static void declareHandlers(HubHandlers<Bird>& h);

 private:
  void SceneStart();
  void GameStart();
  void GameEnd();
  Routine Removal();

  float speed = 5.0f;                 // world units per second
  float distanceToDisable = 100.0f;   // world units from the start
  float minDistanceToPlayer = 50.0f;  // world units
  ObjectRef carriedItems;
  Vector3 initialPosition{0.0f};
  ObjectRef carriedItem;
  ObjectRef giraffe;
  bool bCanMove = false;
  bool bDoOnce = true;
};

}  // namespace tall
