// The project's layer names, from assets/settings/layers.json:
// {"layers": {"0": "Default", "8": "GiraffeHead", ...}} or {"layers": ["Default", "TransparentFX", ...]}.
#pragma once

#include "platform/core/layers.h"

#include <string>

namespace tall {

// Replaces the table's names with the file's (layer 0 stays "Default" unless the file names it).
// On failure `error` names the file and the place, and `table` is left as it was.
bool loadLayerSettings(const std::string& path, LayerTable& table, std::string& error);
bool parseLayerSettings(std::string text, const std::string& fileName, LayerTable& table, std::string& error);

}  // namespace tall
