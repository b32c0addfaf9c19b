// Scenes shared by the physics tests and the physics benchmark: a pile of boxes and a four-legged
// ragdoll of ten bodies, the size of a lion.
#pragma once

#include "platform/physics/physics.h"

#include <vector>

namespace tall::scenes {

inline void addGround(PhysicsWorld& world) {
  ShapeDef ground = boxShapeDef({200, 1, 200});
  ground.localPosition = {0, -0.5f, 0};
  world.createShape({}, ground);
}

// Columns of unit boxes side by side with a small gap, `height` boxes high, on the ground.
inline std::vector<BodyId> buildBoxPile(PhysicsWorld& world, int count, int height, bool allowSleep) {
  std::vector<BodyId> boxes;
  int columns = (count + height - 1) / height;
  int side = 1;
  while (side * side < columns) ++side;
  for (int i = 0; i < count; ++i) {
    int column = i / height;
    BodyDef def;
    def.position = {1.05f * static_cast<float>(column % side), 0.5f + static_cast<float>(i % height),
                    1.05f * static_cast<float>(column / side)};
    def.allowSleep = allowSleep;
    BodyId body = world.createBody(def);
    world.createShape(body, boxShapeDef(Vector3(1.0f)));
    boxes.push_back(body);
  }
  return boxes;
}

struct Ragdoll {
  std::vector<BodyId> bodies;  // torso first, then the head, then the legs
  std::vector<JointDef> joints;
  BodyId torso, head;
};

// Torso, head and four legs of two parts each: ten bodies, nine ball joints with limits; standing
// with its feet at `at`, facing +z.
// How far apart the two anchors of a joint are now.
inline float jointGap(const PhysicsWorld& world, const JointDef& j) {
  Vector3 a = world.bodyPosition(j.bodyA) + world.bodyRotation(j.bodyA) * j.localAnchorA;
  Vector3 b = world.bodyPosition(j.bodyB) + world.bodyRotation(j.bodyB) * j.localAnchorB;
  return glm::length(a - b);
}

inline Ragdoll buildRagdoll(PhysicsWorld& world, Vector3 at, bool allowSleep = true) {
  Ragdoll r;
  auto body = [&](Vector3 position, const ShapeDef& shape, float mass) {
    BodyDef def;
    def.position = at + position;
    def.mass = mass;
    def.allowSleep = allowSleep;
    BodyId id = world.createBody(def);
    world.createShape(id, shape);
    r.bodies.push_back(id);
    return id;
  };
  auto joint = [&](BodyId child, BodyId parent, Vector3 anchor, float swing, float twist) {
    JointDef j = world.jointDefAt(JointType::kBall, child, parent, at + anchor);
    j.swingLimit = swing;
    j.twistLower = -twist;
    j.twistUpper = twist;
    world.createJoint(j);
    r.joints.push_back(j);
  };
  r.torso = body({0, 1.6f, 0}, boxShapeDef({0.6f, 0.5f, 1.4f}), 20.0f);
  r.head = body({0, 2.05f, 0.95f}, sphereShapeDef(0.25f), 4.0f);
  joint(r.head, r.torso, {0, 1.8f, 0.75f}, 40.0f, 30.0f);
  for (float x : {-0.25f, 0.25f}) {
    for (float z : {-0.6f, 0.6f}) {
      BodyId upper = body({x, 1.1f, z}, capsuleShapeDef(0.1f, 0.6f), 2.0f);
      BodyId lower = body({x, 0.5f, z}, capsuleShapeDef(0.08f, 0.6f), 1.5f);
      joint(upper, r.torso, {x, 1.4f, z}, 60.0f, 15.0f);
      joint(lower, upper, {x, 0.8f, z}, 70.0f, 10.0f);
    }
  }
  return r;
}

}  // namespace tall::scenes
