// A world with a static ground whose top face lies at y = 0, and helpers to drop things on it and
// run it at the game's fixed step.
#pragma once

#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace tall::testing {

inline constexpr float kFixedStep = 0.02f;

struct TestWorld {
  PhysicsWorld world;
  ShapeId ground;

  // A static box of the given thickness, its top face at y = 0.
  explicit TestWorld(float groundThickness = 1.0f, float groundSize = 40.0f) {
    ShapeDef def = boxShapeDef({groundSize, groundThickness, groundSize});
    def.localPosition = {0, -0.5f * groundThickness, 0};
    ground = world.createShape({}, def);
  }

  BodyId addBody(Vector3 position, const ShapeDef& shape, float mass = 1.0f, Quaternion rotation = identityRotation()) {
    BodyDef def;
    def.position = position;
    def.rotation = rotation;
    def.mass = mass;
    BodyId body = world.createBody(def);
    world.createShape(body, shape);
    return body;
  }
  BodyId addBox(Vector3 position, Vector3 size = Vector3(1.0f), float mass = 1.0f) {
    return addBody(position, boxShapeDef(size), mass);
  }
  BodyId addSphere(Vector3 position, float radius = 0.5f, float mass = 1.0f) {
    return addBody(position, sphereShapeDef(radius), mass);
  }

  // Steps for `seconds`; `each` runs after every step (the events of that step are readable there).
  void run(float seconds, float dt = kFixedStep, const std::function<void()>& each = {}) {
    int steps = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < steps; ++i) {
      world.step(dt);
      if (each) each();
    }
  }
};

// Test names from the `name` of parameterised cases, so a failure says which case it was.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string out = info.param.name;
    for (char& c : out) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
  }
};

}  // namespace tall::testing
