// Scene objects with physics components in a world driven by the real frame loop at the game's
// fixed step, and scenes built of them, shared by the component tests and the physics benchmark.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"
#include "platform/time/clock.h"
#include "platform/time/frame_loop.h"

#include <functional>
#include <string>
#include <vector>

namespace tall::testing {

// Objects spawned alive, with a helper per kind of body.
struct SceneBuilder {
  World& world;

  SceneObject& object(const std::string& name, Vector3 position, Transform* parent = nullptr) {
    SceneObject& o = world.spawnObject(name, parent);
    o.transform().setPosition(position);
    return o;
  }
  // A static box whose top face is at y = 0.
  SceneObject& ground(Vector3 size = {40, 1, 40}) {
    SceneObject& o = object("Ground", {0, -0.5f * size.y, 0});
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  SceneObject& staticBox(const std::string& name, Vector3 position, Vector3 size = Vector3(1.0f), bool trigger = false) {
    SceneObject& o = object(name, position);
    BoxCollider& box = o.addComponent<BoxCollider>();
    box.setSize(size);
    box.setIsTrigger(trigger);
    return o;
  }
  SceneObject& dynamicBox(const std::string& name, Vector3 position, Vector3 size = Vector3(1.0f), float mass = 1.0f) {
    SceneObject& o = object(name, position);
    o.addComponent<Rigidbody>().setMass(mass);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  SceneObject& kinematicSphere(const std::string& name, Vector3 position, float radius = 0.25f) {
    SceneObject& o = object(name, position);
    o.addComponent<Rigidbody>().setIsKinematic(true);
    o.addComponent<SphereCollider>().setRadius(radius);
    return o;
  }
};

// A scene world, its frame loop at a fixed step of 0.02 s and its physics.
struct PhysicsRig {
  static constexpr float kStep = 0.02f;
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  PhysicsSystem physics{world, loop};
  SceneBuilder build{world};

  PhysicsRig() { clock.setFixedDeltaTime(kStep); }
  // One frame of one fixed step.
  void frame() { loop.runFrame(kStep); }
  // Frames of one fixed step each; `each` runs after every frame.
  void run(float seconds, const std::function<void()>& each = {}) {
    int frames = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < frames; ++i) {
      frame();
      if (each) each();
    }
  }
};

// Columns of unit boxes, each a scene object with a Rigidbody and a BoxCollider, `height` high on
// a ground; the same layout as scenes::buildBoxPile.
inline std::vector<SceneObject*> buildBoxPileObjects(SceneBuilder& build, int count, int height) {
  std::vector<SceneObject*> boxes;
  int columns = (count + height - 1) / height;
  int side = 1;
  while (side * side < columns) ++side;
  for (int i = 0; i < count; ++i) {
    int column = i / height;
    Vector3 p(1.05f * static_cast<float>(column % side), 0.5f + static_cast<float>(i % height),
              1.05f * static_cast<float>(column / side));
    boxes.push_back(&build.dynamicBox("Box" + std::to_string(i), p));
  }
  return boxes;
}

// A four-legged ragdoll of ten bones, the size of a lion, built as scene objects the way a lion
// template holds them: each bone a child of the bone it hangs from, each with a Rigidbody, a
// collider and a BallJoint to its parent bone. Its feet stand at `at`.
struct RagdollObjects {
  SceneObject* root = nullptr;
  std::vector<SceneObject*> bones;  // torso first, then the head, then upper and lower legs
  std::vector<BallJoint*> joints;
};

inline RagdollObjects buildRagdollObjects(SceneBuilder& build, Vector3 at) {
  RagdollObjects r;
  r.root = &build.object("Lion", at);
  auto bone = [&](const std::string& name, SceneObject& parent, Vector3 position, float mass) -> SceneObject& {
    SceneObject& o = build.object(name, at + position, &parent.transform());
    o.addComponent<Rigidbody>().setMass(mass);
    r.bones.push_back(&o);
    return o;
  };
  auto joint = [&](SceneObject& child, SceneObject& parent, Vector3 worldAnchor, float swing, float twist) {
    BallJoint& j = child.addComponent<BallJoint>();
    j.setConnectedBody(parent.getComponent<Rigidbody>());
    j.setAnchor(child.transform().inverseTransformPoint(at + worldAnchor));
    j.setSwingLimit(swing);
    j.setTwistLimits(-twist, twist);
    r.joints.push_back(&j);
  };
  SceneObject& torso = bone("Torso", *r.root, {0, 1.6f, 0}, 20.0f);
  torso.addComponent<BoxCollider>().setSize({0.6f, 0.5f, 1.4f});
  SceneObject& head = bone("Head", torso, {0, 2.05f, 0.95f}, 4.0f);
  head.addComponent<SphereCollider>().setRadius(0.25f);
  joint(head, torso, {0, 1.8f, 0.75f}, 40.0f, 30.0f);
  int leg = 0;
  for (float x : {-0.25f, 0.25f}) {
    for (float z : {-0.6f, 0.6f}) {
      std::string n = std::to_string(leg++);
      SceneObject& upper = bone("Upper" + n, torso, {x, 1.1f, z}, 2.0f);
      CapsuleCollider& cu = upper.addComponent<CapsuleCollider>();
      cu.setRadius(0.1f);
      cu.setHeight(0.6f);
      SceneObject& lower = bone("Lower" + n, upper, {x, 0.5f, z}, 1.5f);
      CapsuleCollider& cl = lower.addComponent<CapsuleCollider>();
      cl.setRadius(0.08f);
      cl.setHeight(0.6f);
      joint(upper, torso, {x, 1.4f, z}, 60.0f, 15.0f);
      joint(lower, upper, {x, 0.8f, z}, 70.0f, 10.0f);
    }
  }
  return r;
}

// How far apart the joint's anchor on its own bone and the same point on the connected bone are,
// given where that point sat on the connected bone when the ragdoll was built.
inline float anchorGap(const BallJoint& j, Vector3 anchorOnConnected) {
  Vector3 own = j.transform().transformPoint(j.anchor());
  Vector3 other = j.connectedBody()->transform().transformPoint(anchorOnConnected);
  return glm::length(own - other);
}

}  // namespace tall::testing
