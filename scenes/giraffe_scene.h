// The standard small giraffe level, as scene-file JSON, shared by the giraffe, legs and level test
// fixtures (and anything else that needs a giraffe without the full template): the flow objects,
// the head, its pivot and the Player's fields; each fixture adds what it tests around them.
#pragma once

#include "platform/core/math.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tall::scenes {

inline nlohmann::json json3(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// The layer table these scenes use.
inline constexpr const char* kGiraffeLayers = R"({"layers": {"0": "Default", "8": "GiraffeHead", "9": "Obstacle"}})";

// A game scene's SceneSystem.
inline nlohmann::json sceneSystemObject() {
  return {{"name", "SceneSystem"}, {"components", {{{"type", "SceneSystem"}, {"sceneType", "Game"}}}}};
}

// The level's GameController, running along `gameDirection`; `endLevel` names the end-level area
// (empty: none).
inline nlohmann::json gameControllerObject(Vector3 gameDirection, const std::string& endLevel = "EndLevel") {
  nlohmann::json controller = {{"type", "GameController"}, {"gameDirection", json3(gameDirection)}};
  if (!endLevel.empty()) controller["endLevel"] = endLevel;
  return {{"name", "GameController"}, {"components", nlohmann::json::array({controller})}};
}

// The head: on layer GiraffeHead, a kinematic body without gravity and a sphere, with two children
// (the jaw, hidden at death, and the stun effect's parent, the last child).
inline nlohmann::json giraffeHead(Vector3 local, float radius = 0.25f) {
  return {{"name", "Head"},
          {"layer", "GiraffeHead"},
          {"transform", {{"position", json3(local)}}},
          {"components",
           {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
            {{"type", "SphereCollider"}, {"radius", radius}}}},
          {"children", {{{"name", "Jaw"}}, {{"name", "Stun"}}}}};
}

inline nlohmann::json giraffePivot(Vector3 local) {
  return {{"name", "HeadPivot"}, {"transform", {{"position", json3(local)}}}};
}

// The body: the parent of the ragdoll's bodies, which a fixture adds below it when it needs them.
inline nlohmann::json giraffeBody(Vector3 local) {
  return {{"name", "Body"}, {"transform", {{"position", json3(local)}}}};
}

// The Player of a giraffe object named "Giraffe" with children Head, HeadPivot and Body: a head
// window of -1..1 across and 2..4 up.
inline nlohmann::json giraffePlayer() {
  return {{"type", "Player"},
          {"head", "Giraffe/Head"},
          {"body", "Giraffe/Body"},
          {"headRotationPivot", "Giraffe/HeadPivot"},
          {"headClampXMinMax", {-1.0, 1.0}},
          {"headClampYMinMax", {2.0, 4.0}}};
}

// The giraffe object "Giraffe" with the standard Player and `children` (Head, HeadPivot and Body
// among them).
inline nlohmann::json giraffeObject(nlohmann::json children) {
  return {{"name", "Giraffe"}, {"components", nlohmann::json::array({giraffePlayer()})}, {"children", std::move(children)}};
}

}  // namespace tall::scenes
