// The project's physics settings, from assets/settings/physics.json:
// {"gravity": [0, -9.81, 0], "fixedDeltaTime": 0.02, "ignore": [["Enemy", "Enemy"], ...]}.
#pragma once

#include "platform/core/layers.h"
#include "platform/core/math.h"

#include <string>
#include <utility>
#include <vector>

namespace tall {

struct PhysicsSettings {
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  float fixedDeltaTime = 0.02f;  // seconds
  // Layer pairs whose colliders neither touch nor raise events; every other pair does.
  std::vector<std::pair<int, int>> ignoredPairs;
};

// Every key is optional; unknown keys, wrong types, unknown layer names and a fixed step outside
// (0, 1] seconds are errors. On failure `error` names the file, line, column and field, and `out`
// is left as it was.
bool parsePhysicsSettings(std::string text, const std::string& fileName, const LayerTable& layers,
                          PhysicsSettings& out, std::string& error);
bool loadPhysicsSettings(const std::string& path, const LayerTable& layers, PhysicsSettings& out,
                         std::string& error);

}  // namespace tall
