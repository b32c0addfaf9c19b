// The values a component field can hold besides plain numbers, strings and vectors:
// references to objects, components and template assets, and the remap a deep copy applies.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace tall {

// A reference to an object (also where the game says "transform").
using ObjectRef = Handle<SceneObject>;

// Shared by every TemplateRef to one template asset; the root is set once the template has built.
struct TemplateSlot {
  std::string assetPath;
  Handle<SceneObject> root;
};

// A reference to a template asset ("templates/lion.json"): its prototype, ready to instantiate.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const TemplateSlot> slot) : slot_(std::move(slot)) {}
  const SceneObject* get() const { return slot_ ? slot_->root.get() : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  const std::string& assetPath() const;

 private:
  std::shared_ptr<const TemplateSlot> slot_;
};

// Originals and their copies, for pointing references at the copies after a deep copy.
struct RefRemap {
  std::unordered_map<const SceneObject*, SceneObject*> objects;
  std::unordered_map<const Component*, Component*> components;
};

}  // namespace tall
