// The rope a fruit or a hive hangs from: a rope cutter slices its mesh in two at the cutter's
// height, the hanging object falls with the lower piece, and the rest of the assembly shrinks away.
#pragma once

#include "level/interactible.h"
#include "platform/slicer/slicer.h"

namespace tall {

// Expected hierarchy: one assembly object holding the rope (this component and its collider), the
// hanging fruit or hive as the assembly's child 1; the rope's child 0 holds, as its own child 0, the
// rope mesh to slice, and a MeshRenderer in the rope's hierarchy gives the cut face its material.
class Rope : public Interactible {
 public:
  TALL_COMPONENT(Rope)

  // Set by the fruit or hive on its rope when the head takes it.
  bool bFruitTaken = false;

  // Drops what hangs from a cut rope (once) and shrinks the whole assembly to nothing in 0.7 s.
  void ResetRope();
  void onTriggerEnter(Collider& other) override;
  void declareNeeds(SceneNeeds& needs) const override;

  bool BIsCut() const { return bIsCut; }

  static void declareFields(FieldList<Rope>& f);

 protected:
  // Only the collider: a rope runs none of the interactible set-up and keeps its trigger flag.
  void SceneStart() override;

 private:
  void InitCut(SceneObject& cutterGO);
  SlicedObjects Cut(SceneObject& cutter, const Material& crossSectionMaterial);

  ObjectRef attachedObject;
  ObjectRef objectToCut;
  // A rope is cut once: a second cutter collider in the same step (or later) finds it cut.
  bool bIsCut = false;
};

}  // namespace tall
