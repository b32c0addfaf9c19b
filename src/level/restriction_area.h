// A head corridor: walls around the head along a stretch of the run. While the giraffe is inside,
// the head's window narrows to the space between the walls and the camera takes a corridor view.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <map>
#include <string>

namespace tall {

class Player;

// Expected hierarchy: child 0 holds the walls as boxes (local position and scale give place and
// size), by sibling index 0 the low-z side, 1 the high-z side, 2 the upper wall, 3 the lower wall;
// only the walls the corridor has are active. Wall 0 also gives the corridor's length as its local
// x scale. Child 2 holds the entrance marker as its child 0. Works once per scene.
class RestrictionArea : public Component {
 public:
  TALL_COMPONENT(RestrictionArea)
  TALL_HUB_HANDLERS(RestrictionArea)

  // The head window inside the corridor, as offsets in the walls' frame: x horizontal minimum,
  // y horizontal maximum, z vertical maximum, w vertical minimum. Active walls replace their
  // component at scene start; a 0 left sets no limit on that side.
  Vector4 headRestrictionBounds{0.0f};

  static void declareFields(FieldList<RestrictionArea>& f);
  static void declareHandlers(HubHandlers<RestrictionArea>& h) { h.on(EventManager::OnSceneStart, &RestrictionArea::SceneStart); }

 private:
  void SceneStart();
  Routine DistanceCheck(Vector3 entrance);
  Routine EndDelay();

  Handle<Player> giraffe;
  float cameraTransitionDelay = 1.0f;  // seconds from leaving to announcing the end
  bool bEffectCorridorCamera = false;
  std::map<int, Handle<SceneObject>> activeObjects;
  float areaLength = 0.0f;
};

}  // namespace tall
