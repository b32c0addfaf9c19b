// The named state of the running game that the headless host prints in its summary.
#pragma once

#include <nlohmann/json.hpp>

namespace tall {

class Engine;

// {"levelToLoad": n, "sceneType": "Game", "fruitCount": n, "wallsPassed": n, ...}: only what the scene has.
nlohmann::json dumpGameState(const Engine& engine);

}  // namespace tall
