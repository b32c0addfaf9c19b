/*
 * Turns the wall boxes into a head window and applies it between two points of the run. SceneStart
 * measures the walls, takes the corridor's length and starts DistanceCheck, which looks at the
 * giraffe once per frame. Passing the entrance announces the corridor and restricts the head;
 * passing the exit frees the head at once, while EndDelay announces the end later and switches the
 * component off.
 */
#include "level/restriction_area.h"

#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "flow/run_distance.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace tall {

namespace {

constexpr int kWallsChild = 0;
constexpr int kEntranceChild = 2;

// Passes null through, so lookups can be chained and a gap at any level of the hierarchy ends as
// null. The index must not be negative.
Transform* childOf(Transform* t, int index) {
  return t && index < t->childCount() ? t->child(index) : nullptr;
}

}  // namespace

void RestrictionArea::declareFields(FieldList<RestrictionArea>& f) {
  f.field("cameraTransitionDelay", &RestrictionArea::cameraTransitionDelay);
  f.field("bEffectCorridorCamera", &RestrictionArea::bEffectCorridorCamera);
  f.field("headRestrictionBounds", &RestrictionArea::headRestrictionBounds);
}

void RestrictionArea::SceneStart() {
  GameController* controller = GameController::Instance.get();
  giraffe = controller ? controller->giraffe : Handle<Player>();

  Transform* walls = childOf(&transform(), kWallsChild);
  activeObjects.clear();
  if (walls) {
    for (int i = 0; i < walls->childCount(); ++i) {
      SceneObject& wall = walls->child(i)->object();
      // Keyed by sibling index, so an inactive wall leaves a gap and the others keep their
      // meaning.
      if (wall.activeInHierarchy()) activeObjects[i] = &wall;
    }
  }
  for (const auto& [index, handle] : activeObjects) {
    const Transform& w = handle->transform();
    const Vector3 p = w.localPosition();
    const Vector3 s = w.localScale();
    // Each wall gives its inner face: centre plus or minus half its size. A low-z wall at z -2
    // with z scale 1 gives -2 + 0.5 = -1.5, and a high-z wall at 2 gives 1.5.
    switch (index) {
      case 0: headRestrictionBounds.x = p.z + s.z * 0.5f; break;  // its face towards +z
      case 1: headRestrictionBounds.y = p.z - s.z * 0.5f; break;  // its face towards -z
      case 2: headRestrictionBounds.z = p.y - s.y * 0.5f; break;  // its lower face
      case 3: headRestrictionBounds.w = p.y + s.y * 0.5f; break;  // its upper face
      default: break;
    }
  }

  // Wall 0 is needed even when inactive, because its scale still gives the length.
  Transform* firstWall = childOf(walls, 0);
  Transform* entrance = childOf(childOf(&transform(), kEntranceChild), 0);
  if (faultIf(!firstWall, *this, "",
              "no walls under child 0; the corridor's length is wall 0's x scale, so it never starts") ||
      faultIf(!entrance, *this, "", "no entrance marker (child 0 of child 2); the corridor never starts") ||
      faultIf(!giraffe, *this, "", "no giraffe in the level's GameController; the corridor never starts")) {
    return;
  }
  areaLength = firstWall->localScale().x;
  engine().routines.start(*this, DistanceCheck(entrance->position()));
}

Routine RestrictionArea::DistanceCheck(Vector3 entrance) {
  // The corridor's far end lies areaLength further along the run (along -x) than its entrance.
  const Vector3 exit = entrance - Vector3(areaLength, 0.0f, 0.0f);
  bool waitingForEntry = true;
  bool running = true;
  while (running) {
    Player* g = giraffe.get();
    if (!g) co_return;
    const Vector3 at = g->transform().position();
    // Entry and exit are handled in separate passes, so a giraffe already beyond both points still
    // gets the entry first and the exit a frame later.
    if (waitingForEntry) {
      if (hasPassed(at, entrance)) {
        waitingForEntry = false;
        EventManager::HeadRestrictEvent(true, bEffectCorridorCamera);
        // The vertical minimum, w, goes before the vertical maximum, z.
        g->RestrictHeadMovement(headRestrictionBounds.x, headRestrictionBounds.y, headRestrictionBounds.w,
                                headRestrictionBounds.z);
      }
    } else if (hasPassed(at, exit)) {
      running = false;
      g->ResetHeadRestriction();
      engine().routines.start(*this, EndDelay());
      logLine("GIRDIM");
    }
    co_await WaitEndOfFrame{};
  }
}

Routine RestrictionArea::EndDelay() {
  co_await WaitSeconds{cameraTransitionDelay};
  EventManager::HeadRestrictEvent(false, false);
  setEnabled(false);
  engine().routines.stopAll(*this);
}

}  // namespace tall
