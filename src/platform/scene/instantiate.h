// Deep copies of objects and templates: the copy of a subtree, with references inside it pointed
// at the copies, alive before the call returns so that its creator can set fields first.
#pragma once

#include "platform/core/world.h"
#include "platform/scene/registry.h"

namespace tall {

// Copies `original` and its subtree into `world`: names, active flags, layers, tags, local
// transforms, and every component with its declared fields and enabled switch. References
// to objects and components inside the subtree point at their copies; references outside it
// stay as they were. The copy's created and became-active hooks have run when this returns
// (unless `parent` is inactive); its first frame comes with the world's next frame.
// Without a parent the copy is a root at the original's world pose; under a parent it keeps
// the original's local values, or its world pose when `keepWorldPose`.
SceneObject& instantiate(World& world, const SceneObject& original, Transform* parent = nullptr,
                         bool keepWorldPose = false);
// The copy placed at a world position and rotation (under `parent`, when given).
SceneObject& instantiate(World& world, const SceneObject& original, Vector3 position, Quaternion rotation,
                         Transform* parent = nullptr);

}  // namespace tall
