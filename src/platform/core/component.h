// Behaviour attached to a scene object, with the engine's lifecycle hooks in their order:
// created, became active, first frame, frame tick, late frame tick, became inactive, destroyed.
#pragma once

#include "platform/core/handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace tall {

class SceneObject;
class Transform;
class World;
class Collider;   // physics: the other collider of a trigger entry
class SceneNeeds;  // what a component needs of its scene, for the level check
struct Collision;  // physics: the other body of a collision, its layer and the contact points

// Which of the frame's tick hooks a component's class overrides: only those components join the
// World's tick lists, so scenery without ticks costs nothing per frame.
enum TickHooks : uint8_t { kNoTicks = 0, kFrameTick = 1, kLateTick = 2, kAllTicks = 3 };

class Component;
template <class T, class... Args>
std::unique_ptr<T> makeComponent(Args&&... args);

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
  // The subscriptions a class declares once (the game's hub handlers): called with true as the
  // component becomes active and enabled, just before onEnable, and with false just after
  // onDisable, so what is added and what is removed can never differ.
  virtual void onSubscriptions(bool /*subscribe*/) {}
  virtual void onDestroy() {}
  // Physics callbacks, delivered after the physics step on the main thread.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onCollisionBegin(const Collision& /*collision*/) {}
  // What the component needs of its scene beyond its own fields (another part, an object with a
  // tag, a layer by name), stated for a check to hold against the scene; most need nothing.
  virtual void declareNeeds(SceneNeeds& /*needs*/) const {}

  // The tick hooks the component's class overrides. A component made without its class known
  // (a bare std::make_unique handed to addComponent) counts as overriding both.
  TickHooks tickHooks() const { return tickHooks_; }

  // The tick hooks that T overrides (here or in a base between it and Component), read from the
  // class that declares each hook: a hook that T hides from outside is an override too.
  template <class T>
  static constexpr TickHooks tickHooksOf() {
    static_assert(std::is_base_of_v<Component, T>);
    unsigned hooks = kNoTicks;
    if constexpr (requires { &T::onTick; }) {
      if (!std::is_same_v<decltype(&T::onTick), void (Component::*)()>) hooks |= kFrameTick;
    } else {
      hooks |= kFrameTick;
    }
    if constexpr (requires { &T::onLateTick; }) {
      if (!std::is_same_v<decltype(&T::onLateTick), void (Component::*)()>) hooks |= kLateTick;
    } else {
      hooks |= kLateTick;
    }
    return static_cast<TickHooks>(hooks);
  }

 private:
  friend class World;
  friend class SceneObject;
  template <class T, class... Args>
  friend std::unique_ptr<T> makeComponent(Args&&... args);

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool registered_ = false;
  bool pendingDestroy_ = false;
  uint32_t deactivations_ = 0;
  TickHooks tickHooks_ = kAllTicks;
  int32_t tickIndex_ = -1;
  int32_t lateTickIndex_ = -1;
};

// A new component of class T that knows which tick hooks T overrides.
template <class T, class... Args>
std::unique_ptr<T> makeComponent(Args&&... args) {
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  static_cast<Component&>(*component).tickHooks_ = Component::tickHooksOf<T>();
  return component;
}

}  // namespace tall
