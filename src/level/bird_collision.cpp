#include "level/bird_collision.h"

#include "flow/event_manager.h"
#include "level/bird.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace tall {

void BirdCollision::onEnable() { EventManager::StartGame.subscribe(this, &BirdCollision::GameStart); }

void BirdCollision::onDisable() { EventManager::StartGame.unsubscribe(this, &BirdCollision::GameStart); }

void BirdCollision::GameStart() {
  birdCollider = object().getComponent<Collider>();
  if (Collider* c = birdCollider.get()) {
    c->setIsTrigger(true);
  } else {
    logLine("BirdCollision on " + transform().path() + ": no Collider; the head cannot touch the bird");
  }
}

void BirdCollision::onTriggerEnter(Collider& other) {
  const int head = world().layers().layerOf("GiraffeHead");
  if (head < 0 || other.object().layer() != head) return;
  if (Collider* c = birdCollider.get()) c->setEnabled(false);
  if (Bird* bird = object().getComponentInParent<Bird>()) {
    bird->DropItem();
  } else {
    logLine("BirdCollision on " + transform().path() + ": no Bird on it or above it; nothing is dropped");
  }
}

}  // namespace tall
