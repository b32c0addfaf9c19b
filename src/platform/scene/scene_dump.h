// Debug dumps in the scene file's own form, from the registry's field declarations: what a
// live object holds, or a component class's defaults.
#pragma once

#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/scene/registry.h"

#include <nlohmann/json.hpp>

namespace tall {

// {"type": ..., field: value, ...}; references as paths from the scene root. A component of a
// class no registry knows dumps as its type name alone.
nlohmann::json dumpComponent(const Component& component);
// An object description of the object and its subtree (layers by index when `layers` is null).
nlohmann::json dumpObject(const SceneObject& object, const LayerTable* layers = nullptr);
// Every field's default, from the class's member initialisers.
nlohmann::json dumpDefaults(const ComponentType& type);

}  // namespace tall
