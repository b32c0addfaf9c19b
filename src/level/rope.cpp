#include "level/rope.h"

#include "flow/sound_names.h"
#include "flow/level_fault.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"
#include "platform/mesh/mesh_renderer.h"

namespace tall {

namespace {

constexpr float kShrinkSeconds = 0.7f;

}  // namespace

void Rope::declareFields(FieldList<Rope>& f) {
  declareInteractibleFields(f);
  f.field("bFruitTaken", &Rope::bFruitTaken);
}

void Rope::SceneStart() { col = object().getComponent<Collider>(); }

void Rope::declareNeeds(SceneNeeds& needs) const {
  Interactible::declareNeeds(needs);
  needs.layer("RopeCutter", "", "no cutter is told from other colliders, so the rope is never cut");
}

void Rope::onTriggerEnter(Collider& other) {
  if (!onLayer(other.object(), "RopeCutter")) return;
  if (bIsCut) return;
  Transform* assembly = transform().parent();
  Transform* hanging = assembly ? assembly->child(1) : nullptr;
  if (!hanging) {
    reportFault(*this, "", "no child 1 of the rope's parent hangs from it; nothing to cut loose");
    return;
  }
  attachedObject = &hanging->object();
  InitCut(other.object());
}

// Algorithm (the cut):
//   1. The cut face's material: the first MeshRenderer's on the rope or below it.
//   2. The rope mesh (child 0 of the rope's child 0) leaves the assembly, keeping its world pose.
//   3. It is sliced by the level plane through the cutter, the whole texture on the cut face.
//   4. The upper part stays with the assembly, the lower part goes with the hanging object.
//   5. ResetRope drops the hanging object and shrinks the rest.
// A plane that misses the mesh makes no parts: the object drops all the same.
void Rope::InitCut(SceneObject& cutterGO) {
  bIsCut = true;
  // The fibres strain, then part.
  playSound(sound::kRopeCreak);
  playSound(sound::kRopeSnap);
  Material crossSection;
  if (const MeshRenderer* renderer = object().getComponentInChildren<MeshRenderer>(true)) {
    if (const Material* m = renderer->material(0)) crossSection = *m;
  }
  Transform* holder = transform().child(0);
  Transform* mesh = holder ? holder->child(0) : nullptr;
  if (!mesh) {
    reportFault(*this, "", "no rope mesh (child 0 of child 0) to slice; the hanging object drops uncut");
  } else {
    objectToCut = &mesh->object();
    mesh->setParent(nullptr, true);
    const SlicedObjects parts = Cut(cutterGO, crossSection);
    if (parts.cut()) {
      parts.upper->transform().setParent(transform().parent(), true);
      if (SceneObject* attached = attachedObject.get()) parts.lower->transform().setParent(&attached->transform(), true);
    } else {
      reportFault(*this, "", "the cutter at height " + std::to_string(cutterGO.transform().position().y) +
               " does not cut the rope mesh (" + parts.reason + "); the hanging object drops uncut");
    }
  }
  ResetRope();
}

SlicedObjects Rope::Cut(SceneObject& cutter, const Material& crossSectionMaterial) {
  SceneObject* target = objectToCut.get();
  if (!target) return {};
  return sliceObject(*target, cutter.transform().position(), axis::kUp, crossSectionMaterial, UvRect{0.0f, 0.0f, 1.0f, 1.0f});
}

void Rope::ResetRope() {
  if (SceneObject* attached = attachedObject.get()) {
    if (Collider* c = col.get()) c->setEnabled(false);
    if (SceneObject* cut = objectToCut.get()) cut->setActive(false);
    objectToCut = {};
    if (Interactible* hanging = attached->getComponent<Interactible>()) {
      hanging->Drop();
    } else {
      reportFault(*this, "", "the object hanging from it (" + attached->transform().path() + ") is no Interactible; it stays");
    }
    attachedObject = {};
  }
  if (Transform* assembly = transform().parent()) {
    engine().tweens.tweenLocalScale(*assembly, 0.0f, kShrinkSeconds).setEase(Ease::InBack);
  } else {
    reportFault(*this, "", "no assembly (the rope's parent) to shrink away");
  }
}

}  // namespace tall
