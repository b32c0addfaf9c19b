// The base of every level object that costs the giraffe health when the head or the neck touches
// it: one hit entry for both, and a scene-start handler that each kind of obstacle fills in.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"

namespace tall {

class Obstacle : public Component {
 public:
  // The hit. `other` is the collider that entered the obstacle, or null when the neck touched
  // it: the neck's handler takes that heart itself, so an obstacle takes health only when a
  // collider is given. The base does nothing.
  virtual void ObstacleHit(Collider* other);

  // The scene-start handler is declared here once, bound to the instance's own override; a
  // subclass with handlers of its own lists declareObstacleHandlers first (hub_handlers.h).
  TALL_HUB_HANDLERS(Obstacle)
  static void declareHandlers(HubHandlers<Obstacle>& h) { declareObstacleHandlers(h); }
  // Another collider entered the obstacle's trigger volume. The base does nothing.
  void onTriggerEnter(Collider& other) override;

 protected:
  // Only kinds of obstacle are placed in a level, never the base itself.
  Obstacle() = default;

  // Runs on the hub's OnSceneStart. The base does nothing.
  virtual void SceneStart();

  // The obstacle's own collider: not level data, each kind takes it when the scene starts.
  Handle<Collider> col;
  // An effect a kind of obstacle may spawn on a hit (the tree branch has none).
  TemplateRef particleToPlay;
  float hitShakeDuration = 1.0f;   // seconds
  float hitShakeStrength = 10.0f;  // degrees

  template <class T>
  static void declareObstacleHandlers(HubHandlers<T>& h) {
    h.on(EventManager::OnSceneStart, &Obstacle::SceneStart);
  }

  template <class T>
  static void declareObstacleFields(FieldList<T>& f) {
    f.field("particleToPlay", &Obstacle::particleToPlay);
    f.field("hitShakeDuration", &Obstacle::hitShakeDuration);
    f.field("hitShakeStrength", &Obstacle::hitShakeStrength);
  }
};

}  // namespace tall
