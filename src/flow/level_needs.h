// The level check: every component's declared needs (another part, a tagged object, a layer) held
// against its scene, each one not met reported as a level fault naming the component.
#pragma once

namespace tall {

class LayerTable;
class SceneObject;
class World;

// Checks every component of every object of the scene, active or not; returns the faults reported.
// Needs of other parts and of tagged objects count only in a level (`isLevel`: a level slot of the
// build list), a scene of its own (a test's, a sample) has only its layers checked. The scene system
// runs it as each scene starts, so the game says at load what a level lacks.
int checkLevelNeeds(const World& world, bool isLevel);

// The layer needs alone of the components under `root` (a template, whose other needs belong to
// the scene it goes into), against `layers`.
int checkLayerNeeds(const SceneObject& root, const LayerTable& layers);

}  // namespace tall
