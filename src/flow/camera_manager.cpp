#include "flow/camera_manager.h"

#include "flow/event_manager.h"
#include "platform/log/log.h"

#include <string>

namespace tall {

// No tuning of its own: what each view shows and how views blend belong to the rig.
void CameraManager::declareFields(FieldList<CameraManager>&) {}

void CameraManager::onEnable() {
  EventManager::OnSceneStart.subscribe(this, &CameraManager::OnStartScene);
  EventManager::StartGame.subscribe(this, &CameraManager::OnStartGame);
  EventManager::OnLose.subscribe(this, &CameraManager::OnDeath);
  EventManager::OnDance.subscribe(this, &CameraManager::OnDance);
  EventManager::OnHeadRestrict.subscribe(this, &CameraManager::OnRestrict);
}

void CameraManager::onDisable() {
  EventManager::OnSceneStart.unsubscribe(this, &CameraManager::OnStartScene);
  EventManager::StartGame.unsubscribe(this, &CameraManager::OnStartGame);
  EventManager::OnLose.unsubscribe(this, &CameraManager::OnDeath);
  EventManager::OnDance.unsubscribe(this, &CameraManager::OnDance);
  EventManager::OnHeadRestrict.unsubscribe(this, &CameraManager::OnRestrict);
}

void CameraManager::OnStartScene() { anim = object().getComponent<Animator>(); }

void CameraManager::setViewTrigger(const char* trigger) {
  if (Animator* a = anim.get()) {
    a->setTrigger(trigger);
  } else {
    logLine("CameraManager on " + transform().path() + ": no Animator on the object; " + trigger +
            " changes no view");
  }
}

void CameraManager::OnStartGame() { setViewTrigger("PlayCamera"); }

void CameraManager::OnDeath() { setViewTrigger("DeathCamera"); }

// A rig without a controller simply keeps its view through the dance and the corridors.
void CameraManager::OnDance() {
  if (Animator* a = anim.get()) a->setTrigger("DanceCamera");
}

void CameraManager::OnRestrict(bool bRestrictionStarted, bool bAffectCorridorCam) {
  Animator* a = anim.get();
  if (!a) return;
  if (!bRestrictionStarted) {
    a->setTrigger("PlayCamera");
  } else {
    a->setTrigger(bAffectCorridorCam ? "ObstacleCorridorCamera" : "ObstacleCamera");
  }
}

}  // namespace tall
