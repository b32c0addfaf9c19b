// The steps of reading a scene or template file, for loaders that spread them over frames.
#pragma once

#include "platform/json/json.h"
#include "platform/scene/scene_file.h"

namespace tall::detail {

// A file that cannot be read or parsed, as one error.
SceneError unreadableFile(const std::string& file, const std::string& reason);

// Checks a parsed scene document; errors carry line and column.
PreparedScene prepareSceneDocument(const JsonDocument& doc, const ComponentRegistry& registry,
                                   TemplateLibrary& templates, const LayerTable& layers);

}  // namespace tall::detail
