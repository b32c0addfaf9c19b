// Behaviour attached to a scene object, with the engine's lifecycle hooks in their order:
// created, became active, first frame, frame tick, late frame tick, became inactive, destroyed.
#pragma once

#include "platform/core/handle.h"

#include <cstdint>
#include <string>

namespace tall {

class SceneObject;
class Transform;
class World;
class Collider;   // physics: the other collider of a trigger entry
struct Collision;  // physics: the other body of a collision, its layer and the contact points

class Component : public Lifetime {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  // The component's own switch; it takes part in the frame only while its object is active too.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an active object, and hooked into the frame.
  bool isActiveAndEnabled() const { return registered_; }
  bool pendingDestroy() const { return pendingDestroy_; }

  // Counts the times this component's object stopped being active in the hierarchy (its own
  // enabled switch does not count); routines started before the count changed ended with it.
  uint32_t deactivationCount() const { return deactivations_; }

  // The registered type name (from the component registry), for messages and debug dumps.
  virtual const char* typeName() const { return "Component"; }

  // Lifecycle hooks. onCreate runs once, when the object is first alive and active;
  // onFirstFrame runs once, before the component's first frame tick.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onFirstFrame() {}
  virtual void onTick() {}
  virtual void onLateTick() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Physics callbacks, delivered after the physics step on the main thread.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onCollisionBegin(const Collision& /*collision*/) {}

 private:
  friend class World;
  friend class SceneObject;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool registered_ = false;
  bool pendingDestroy_ = false;
  uint32_t deactivations_ = 0;
  int32_t activeIndex_ = -1;
};

}  // namespace tall
