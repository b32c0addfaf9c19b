// The level's camera modes: turns the moments of a level (play, death, dance, corridors) into
// triggers on the camera rig's animation controller, whose states pick the views.
#pragma once

#include "flow/hub_handlers.h"
#include "platform/anim/anim.h"
#include "platform/scene/scene.h"

namespace tall {

class CameraManager : public Component {
 public:
  TALL_COMPONENT(CameraManager)
  TALL_HUB_HANDLERS(CameraManager)

  static void declareFields(FieldList<CameraManager>& f);
  static void declareHandlers(HubHandlers<CameraManager>& h);

 private:
  void OnStartScene();
  void OnStartGame();
  void OnDeath();
  void OnDance();
  void OnRestrict(bool bRestrictionStarted, bool bAffectCorridorCam);
  // Sets the trigger, or says in the log that the rig has no controller to switch.
  void setViewTrigger(const char* trigger);

  Handle<Animator> anim;
};

}  // namespace tall
