// A bee hive: the head that touches it loses one heart, whether the hive hangs, flies with a bird
// or has fallen, and the hive disappears; taken from its rope, it also lets its bees out.
#pragma once

#include "level/interactible.h"

namespace tall {

// Expected hierarchy: as every interactible; variant 0 is the hive, its sting effect entry 0 of
// interactionParticlePrefabs.
class BeeHive : public Interactible {
 public:
  TALL_COMPONENT(BeeHive)

  void Drop() override;
  void onTriggerEnter(Collider& other) override;
  void declareNeeds(SceneNeeds& needs) const override;

  bool BIsDropped() const { return bIsDropped; }
  // Whether a head has touched it (and so taken a heart), for tallies of stings.
  bool BStung() const { return bStung; }

  static void declareFields(FieldList<BeeHive>& f);

 protected:
  void SceneStart() override;

 private:
  void HitBeeHive();

  bool bIsDropped = false;
  bool bStung = false;
};

}  // namespace tall
