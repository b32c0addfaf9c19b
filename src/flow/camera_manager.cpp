#include "flow/camera_manager.h"

#include "flow/event_manager.h"
#include "flow/level_fault.h"

#include <string>

namespace tall {

// No tuning of its own: what each view shows and how views blend belong to the rig.
void CameraManager::declareFields(FieldList<CameraManager>&) {}

void CameraManager::declareHandlers(HubHandlers<CameraManager>& h) {
  h.on(EventManager::OnSceneStart, &CameraManager::OnStartScene)
      .on(EventManager::StartGame, &CameraManager::OnStartGame)
      .on(EventManager::OnLose, &CameraManager::OnDeath)
      .on(EventManager::OnDance, &CameraManager::OnDance)
      .on(EventManager::OnHeadRestrict, &CameraManager::OnRestrict);
}

void CameraManager::OnStartScene() { anim = object().getComponent<Animator>(); }

void CameraManager::setViewTrigger(const char* trigger) {
  if (Animator* a = anim.get()) {
    a->setTrigger(trigger);
  } else {
    reportFault(*this, "", std::string("no Animator on the object; ") + trigger + " changes no view");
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
