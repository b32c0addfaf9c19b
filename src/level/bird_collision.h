// The bird's collider side: the head that touches the bird makes it drop its item, once.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"

namespace tall {

// On the object of the bird's collider, the Bird on it or on an ancestor.
class BirdCollision : public Component {
 public:
  TALL_COMPONENT(BirdCollision)
  TALL_HUB_HANDLERS(BirdCollision)

  void onTriggerEnter(Collider& other) override;
  void declareNeeds(SceneNeeds& needs) const override;

  static void declareFields(FieldList<BirdCollision>&) {}
  static void declareHandlers(HubHandlers<BirdCollision>& h) { h.on(EventManager::StartGame, &BirdCollision::GameStart); }

 private:
  void GameStart();

  Handle<Collider> birdCollider;
};

}  // namespace tall
