// Fruit: the head eats it (the level's fruit count rises by one and OnFruitEaten fires once), and
// a fruit that has been dropped is only swept away by the head, without counting.
#pragma once

#include "level/interactible.h"

namespace tall {

// Expected hierarchy: as every interactible (variants under child 0, shattered versions under
// child 1); hanging from a rope, the fruit is child 1 of its assembly. Its glow effect is named by
// the glowParticle field, so that no other object (a bird's next item, the fruit itself) is taken
// for it.
class Fruit : public Interactible {
 public:
  TALL_COMPONENT(Fruit)

  void Drop() override;
  void onTriggerEnter(Collider& other) override;
  void declareNeeds(SceneNeeds& needs) const override;

  bool BIsDropped() const { return bIsDropped; }

  static void declareFields(FieldList<Fruit>& f);

 protected:
  void SceneStart() override;

 private:
  void HitFruit();

  ObjectRef glowParticle;
  bool bIsDropped = false;
};

}  // namespace tall
