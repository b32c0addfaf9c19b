// `tallorder schema`: writes the JSON Schema of scene and template files, derived from the
// game's component registry and the assets' layer names.
#pragma once

#include <string>
#include <vector>

namespace tall {

// Writes to FILE, or to stdout without one; returns 0, or 2 for bad arguments or an unwritable file.
int runSchema(const std::vector<std::string>& args);

}  // namespace tall
