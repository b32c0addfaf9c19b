#include "flow/obstacle.h"

#include "flow/event_manager.h"

namespace tall {

void Obstacle::onEnable() {
  // A pointer to the virtual member dispatches on the instance, so one entry in the base reaches
  // the override of whatever kind this obstacle is.
  EventManager::OnSceneStart.subscribe(this, &Obstacle::SceneStart);
}

void Obstacle::onDisable() { EventManager::OnSceneStart.unsubscribe(this, &Obstacle::SceneStart); }

void Obstacle::onTriggerEnter(Collider& /*other*/) {}

void Obstacle::SceneStart() {}

void Obstacle::ObstacleHit(Collider* /*other*/) {}

}  // namespace tall
