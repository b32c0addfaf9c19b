// The base of the level objects the head can take and that can fall (fruit, bee hives): their
// set-up, the growth hint while the head lines up with them, the drop, and the landing's blast.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>
#include <vector>

namespace tall {

// Expected hierarchy: the component, its collider and (usually) a Rigidbody on one object; its
// child 0 holds the visual variants (one left active), its child 1 the shattered versions, one
// per variant at the same index, each made of pieces with rigid bodies, all inactive.
class Interactible : public Component {
 public:
  // Runs the scene-start set-up again (the subclass's own), for an object set up after the
  // scene started: a bird's item before it is dropped.
  void Initialize();
  // Starts the growth hint when bShouldAffected is set: the object swells by maxGrowthScale while
  // the head is lined up with it across the run, until the head reaches it along the run. The ivy
  // that arms its interactibles and the bird near the giraffe call this.
  void InitiatePositionCheck();
  // Comes loose and falls: ends the growth hint, leaves its parent (keeping its world pose), makes
  // its collider solid and, with a rigid body, falls at dropSpeed. Subclasses call this first.
  virtual void Drop();

  // The object takes part in the growth hint; fruit and hives set it at scene start.
  bool bShouldAffected = false;

  // The scene-start handler is declared here once, bound to the instance's own override.
  TALL_HUB_HANDLERS(Interactible)
  static void declareHandlers(HubHandlers<Interactible>& h) { declareInteractibleHandlers(h); }
  // The landing: the first collision with the ground, a Default body or an enemy spawns the dust
  // and explosion effects, throws every enemy within explosionRadius, hides the object and
  // scatters its shattered pieces. Later collisions do nothing.
  void onCollisionBegin(const Collision& collision) override;
  // The layers it lands on, and those its blast reaches (layerMask).
  void declareNeeds(SceneNeeds& needs) const override;

  // The variant index, for tests and the autopilot (-1: none).
  int ActiveChildObjectIndex() const { return activeChildObjectIndex; }
  // Whether the object has landed (its single landing is spent).
  bool HasLanded() const { return !bDoOnce; }

 protected:
  Interactible() = default;

  // Runs on the hub's OnSceneStart and from Initialize: fetches the rigid body and the collider
  // and makes the collider a trigger.
  virtual void SceneStart();
  virtual void SceneEnd() {}

  // Spawns `prefabs[activeChildObjectIndex]` at `at`. An index outside the list is a fault of the
  // level data, reported against `field`; an empty list or an empty entry spawns nothing.
  void spawnVariantEffect(const std::vector<TemplateRef>& prefabs, const char* field, Vector3 at) const;
  // Whether `other` sits on the layer of that name.
  bool onLayer(const SceneObject& other, const char* layer) const;

  Handle<Collider> col;
  Handle<Rigidbody> rb;
  TemplateRef dustParticlePrefab;
  std::vector<TemplateRef> interactionParticlePrefabs;
  std::vector<TemplateRef> explosionParticlePrefabs;
  float explosionRadius = 20.0f;
  float explosionForce = 50.0f;
  int activeChildObjectIndex = -1;

  // A kind with handlers of its own lists these first (flow/hub_handlers.h).
  template <class T>
  static void declareInteractibleHandlers(HubHandlers<T>& h) {
    h.on(EventManager::OnSceneStart, &Interactible::SceneStart);
  }

  template <class T>
  static void declareInteractibleFields(FieldList<T>& f) {
    f.field("dustParticlePrefab", &Interactible::dustParticlePrefab);
    f.field("interactionParticlePrefabs", &Interactible::interactionParticlePrefabs);
    f.field("explosionParticlePrefabs", &Interactible::explosionParticlePrefabs);
    f.field("explosionRadius", &Interactible::explosionRadius);
    f.field("explosionForce", &Interactible::explosionForce);
    f.field("layerMask", &Interactible::layerMask);
    f.field("spreadAngleMinMax", &Interactible::spreadAngleMinMax);
    f.field("spreadAxis", &Interactible::spreadAxis);
    f.field("spreadForceMinMax", &Interactible::spreadForceMinMax);
    f.field("bShouldAffected", &Interactible::bShouldAffected);
    f.field("maxGrowthScale", &Interactible::maxGrowthScale);
    f.field("minHeadAlignmentDistance", &Interactible::minHeadAlignmentDistance);
    f.field("scaleDuration", &Interactible::scaleDuration);
    f.field("dropSpeed", &Interactible::dropSpeed);
    f.field("activeChildObjectIndex", &Interactible::activeChildObjectIndex);
  }

 private:
  Routine GrowthHint(float defaultScale, float desiredScale);
  // The enemy search around the landing point, then the object's end.
  void SearchForEnemies(Vector3 centre);
  void SpreadShatteredObjects();
  // What a landing may land on: the ground, Default bodies and enemies.
  bool landsOn(int layer) const;

  // Names of the layers searched for enemies on landing; none by default.
  std::vector<std::string> layerMask;
  Vector2 spreadAngleMinMax{-45.0f, 45.0f};  // degrees
  Vector3 spreadAxis{1.0f, 0.0f, 1.0f};
  Vector2 spreadForceMinMax{15.0f, 50.0f};
  float maxGrowthScale = 0.25f;
  float minHeadAlignmentDistance = 0.75f;  // world units across the run
  float scaleDuration = 0.5f;              // seconds
  float dropSpeed = 15.0f;                 // world units per second
  bool bDoOnce = true;
};

}  // namespace tall
