// What the autopilot sees of the level in one frame: the giraffe's head and neck, where the run is
// heading, and every collider a player could see ahead, taken through the engine's scene queries.
#pragma once

#include "platform/core/math.h"

#include <string_view>
#include <vector>

namespace tall {

class Engine;
class SceneObject;

// A collider as the autopilot sees it: its box in the world, axis-aligned.
struct SeenBox {
  Vector3 min{0.0f}, max{0.0f};
  const SceneObject* object = nullptr;  // the collider's object: its name, tag and layer
  int layer = 0;
  bool trigger = false;
  // Whether the neck can touch it (it carries a rope collider), not only the head.
  bool neckCanTouch = false;
  // World units per second over the last frame (a bird's load); zero for one not seen then.
  Vector3 velocity{0.0f};
};

// A place in the plane across the run: (across, up), world units.
using PlanePoint = Vector2;

struct Sight {
  bool hasHead = false;
  Vector3 head{0.0f};
  float headRadius = 0.0f;
  // The neck's lowest point, where it leaves the body; the head when no neck is seen.
  Vector3 neckBase{0.0f};
  float neckRadius = 0.0f;
  // Unit, horizontal: the way the head is going (taken from its motion; -x before it moves, as
  // levels run).
  Vector3 runDirection{-1.0f, 0.0f, 0.0f};
  // Unit, horizontal, to the right of the run: up x runDirection.
  Vector3 across{0.0f, 0.0f, 1.0f};
  // World units per second along the run, never below 0.
  float speed = 0.0f;
  // The giraffe as a whole (its topmost object): its motion gives the run's direction and speed.
  Vector3 body{0.0f};
  // Every active, enabled collider outside the giraffe.
  std::vector<SeenBox> colliders;
  const Engine* engine = nullptr;

  float along(Vector3 p) const { return glm::dot(p, runDirection); }
  PlanePoint plane(Vector3 p) const { return {glm::dot(p, across), p.y}; }
  // The layer's index by name, -1 when the project has none of that name.
  int layer(std::string_view name) const;
  // The colliders on one layer.
  std::vector<const SeenBox*> onLayer(int layer) const;
};

// Looks at the world now. `previous` (the last frame's sight) gives the run's direction and speed.
Sight lookAround(const Engine& engine, const Sight* previous, float dt);

}  // namespace tall
