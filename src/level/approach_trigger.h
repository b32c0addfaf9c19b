// Sets a trigger on an animator once the giraffe comes within a distance of this object along the
// run: how a level starts a rope cutter's swing (or any one-off animation) as the giraffe nears.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/anim/anim.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

class Player;

// {"type": "ApproachTrigger", "distance": 14, "trigger": "Cut"}: once the game has started, the
// Animator on this object (or the one `animator` names) gets `trigger` in the first late tick in
// which the giraffe is within `distance` of this object along the run, once.
class ApproachTrigger : public Component {
 public:
  TALL_COMPONENT(ApproachTrigger)
  TALL_HUB_HANDLERS(ApproachTrigger)

  bool BFired() const { return bFired; }

  void onLateTick() override;
  void declareNeeds(SceneNeeds& needs) const override;

  static void declareFields(FieldList<ApproachTrigger>& f);
  static void declareHandlers(HubHandlers<ApproachTrigger>& h) { h.on(EventManager::StartGame, &ApproachTrigger::GameStart); }

 private:
  float distance = 10.0f;  // world units along the run
  std::string trigger = "Cut";
  Handle<Animator> animator;
  void GameStart();

  Handle<Player> giraffe;
  bool bWatching = false;
  bool bFired = false;
};

}  // namespace tall
