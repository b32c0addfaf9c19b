/*
 * Flies a carried item along the bird's forward axis and hands it over to its own falling code
 * when asked. Scene start finds the item and the giraffe, game start records where the flight
 * begins, and each late tick moves the bird and checks its two distances. DropItem can come at any
 * point of the flight and ends it after a delay.
 */
#include "level/bird.h"

#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "giraffe/player.h"
#include "level/interactible.h"
#include "platform/engine/engine.h"

namespace tall {

namespace {

constexpr float kRemovalDelay = 1.0f;

}  // namespace

void Bird::declareFields(FieldList<Bird>& f) {
  f.field("speed", &Bird::speed);
  f.field("distanceToDisable", &Bird::distanceToDisable);
  f.field("minDistanceToPlayer", &Bird::minDistanceToPlayer);
}

void Bird::declareHandlers(HubHandlers<Bird>& h) {
  h.on(EventManager::OnSceneStart, &Bird::SceneStart)
      .on(EventManager::StartGame, &Bird::GameStart)
      .on(EventManager::OnLose, &Bird::GameEnd)
      .on(EventManager::OnWin, &Bird::GameEnd);
}

void Bird::SceneStart() {
  Transform* items = transform().child(2);
  carriedItems = items ? &items->object() : nullptr;
  carriedItem = {};
  if (!items) {
    reportFault(*this, "", "no child 2 holding the carried items; it carries nothing");
  } else {
    for (Transform* item : items->children()) {
      // The first active child in order is the carried item; later active ones are ignored.
      if (item->object().activeSelf()) {
        carriedItem = &item->object();
        break;
      }
    }
  }
  GameController* controller = GameController::Instance.get();
  Player* player = controller ? controller->giraffe.get() : nullptr;
  giraffe = player ? &player->object() : nullptr;
  faultIf(!player, *this, "", "no giraffe in the level's GameController; its item never starts its growth hint");
}

void Bird::GameStart() {
  bCanMove = true;
  initialPosition = transform().position();
}

void Bird::GameEnd() {
  bCanMove = false;
  setEnabled(false);
}

void Bird::onLateTick() {
  if (!bCanMove) return;
  transform().translate(transform().forward() * speed * engine().clock.deltaTime());
  const Vector3 at = transform().position();
  // Measured straight from the starting point. Reaching the limit stops the component but leaves
  // the bird's object active where it is.
  if (glm::length(at - initialPosition) >= distanceToDisable) {
    bCanMove = false;
    setEnabled(false);
    return;
  }
  if (!bDoOnce) return;
  const SceneObject* g = giraffe.get();
  if (!g) return;
  // bDoOnce is spent here, so the growth hint starts at most once per bird.
  if (glm::length(at - g->transform().position()) <= minDistanceToPlayer) {
    bDoOnce = false;
    if (SceneObject* item = carriedItem.get()) {
      if (Interactible* interactible = item->getComponent<Interactible>()) interactible->InitiatePositionCheck();
    }
  }
}

void Bird::DropItem() {
  SceneObject* item = carriedItem.get();
  Interactible* interactible = item ? item->getComponent<Interactible>() : nullptr;
  if (!interactible) return;
  // Initialize must come before Drop: it fetches the collider and body that Drop changes, and
  // makes the collider a trigger, which Drop then makes solid.
  interactible->Initialize();
  interactible->Drop();
  // Drop has already detached the item, so hiding the bird later does not hide it. Until then
  // bCanMove is untouched and the bird can fly on.
  engine().routines.start(*this, Removal());
}

Routine Bird::Removal() {
  co_await WaitSeconds{kRemovalDelay};
  bCanMove = false;
  object().setActive(false);
}

}  // namespace tall
