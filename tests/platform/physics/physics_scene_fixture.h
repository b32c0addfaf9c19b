// The component tests' fixture: a physics rig per test, and a component that records the physics
// callbacks it gets.
#pragma once

#include "scenes/physics_scene_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tall::testing {

// Records every trigger entry and collision begin; `onTrigger` / `onCollision` run inside the call.
struct Recorder : Component {
  struct Entry {
    Handle<Collider> other;
    SceneObject* otherObject = nullptr;
    int otherLayer = -1;
    Collider* collider = nullptr;
    std::vector<CollisionContact> contacts;
  };
  std::vector<Entry> triggers;
  std::vector<Entry> collisions;
  std::function<void(Recorder&, Collider&)> onTrigger;
  std::function<void(Recorder&, const Collision&)> onCollision;

  void onTriggerEnter(Collider& other) override {
    triggers.push_back({Handle<Collider>(&other), &other.object(), other.object().layer(), nullptr, {}});
    if (onTrigger) onTrigger(*this, other);
  }
  void onCollisionBegin(const Collision& c) override {
    collisions.push_back({Handle<Collider>(c.otherCollider), c.other, c.otherLayer, c.collider, c.contacts});
    if (onCollision) onCollision(*this, c);
  }
};

class PhysicsSceneTest : public ::testing::Test, public PhysicsRig {};

}  // namespace tall::testing
