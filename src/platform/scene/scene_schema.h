// The JSON Schema (draft-07) of scene and template files, derived from the component registry and
// the project's layer names, so that an editor validates and completes the files as they are typed.
#pragma once

#include "platform/core/layers.h"
#include "platform/json/json.h"
#include "platform/scene/registry.h"

#include <string>

namespace tall {

// What the schema cannot see, the loader and `tallorder check` still catch: references that do not
// resolve, ids used twice, templates that are missing or contain themselves, an override naming a
// component its target lacks, nesting past the loader's depth limit.
Json sceneSchema(const ComponentRegistry& registry, const LayerTable& layers);

// The schema as the committed file holds it: two-space indents, keys sorted, a final newline.
std::string sceneSchemaText(const ComponentRegistry& registry, const LayerTable& layers);

// The "$schema" value a file at `assetPath` (relative to the assets folder, "scenes/level1.json")
// carries to reach the schema at `schemaAssetPath` ("schema/scene.schema.json").
std::string schemaReferenceFrom(const std::string& assetPath, const std::string& schemaAssetPath);

// Where the schema lives in the assets folder.
inline constexpr const char* kSceneSchemaAssetPath = "schema/scene.schema.json";

}  // namespace tall
