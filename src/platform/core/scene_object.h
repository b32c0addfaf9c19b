// A named node of the scene graph: active flag, layer, tag, a transform and its components.
// Objects are owned by their World; code holds them by reference for a frame or by Handle.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tall {

class World;

class SceneObject : public Lifetime {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  // The object's own flag, and whether it and all its ancestors are active.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating runs the pending created and became-active hooks of the subtree before it returns.
  void setActive(bool active);

  // True from the destroy request until the end of the frame, when the object goes away.
  bool pendingDestroy() const { return pendingDestroy_; }

  // Attaches a component. On a live, active object its hooks run at once (created, became active).
  Component& addComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    return static_cast<T&>(addComponent(makeComponent<T>(std::forward<Args>(args)...)));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // First component of type T (or derived from T) on this object.
  template <class T>
  T* getComponent() const;
  // On this object or its descendants, depth first in child order; inactive objects are skipped
  // unless `includeInactive`.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  // On this object or its ancestors, nearest first.
  template <class T>
  T* getComponentInParent() const;
  // All of type T in the subtree, in hierarchy order.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponents() const;

 private:
  friend class World;
  friend class Transform;

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when the object comes to life
  bool alive_ = false;              // hooks run only once the object is brought to life
  bool pendingDestroy_ = false;
  size_t ownerIndex_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace tall

#include "platform/core/scene_object_lookup.h"
