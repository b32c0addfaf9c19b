// A scene or template file, read and checked but not built: object descriptions with their components
// already constructed (unattached, no hooks run) and references resolved to plan nodes.
#pragma once

#include "platform/core/world.h"
#include "platform/scene/registry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tall::detail {

struct ObjectPlan {
  std::string name;
  bool active = true;
  int layer = 0;
  std::string tag = "Untagged";
  Vector3 position{0.0f};
  Quaternion rotation = identityRotation();
  Vector3 scale{1.0f};
  std::vector<std::unique_ptr<Component>> components;
  std::vector<std::unique_ptr<ObjectPlan>> children;
  ObjectPlan* parent = nullptr;
};

// One copy of a template in the plan. Its components still point into the template; once
// built, each copy's references are pointed at its own objects (a scene may hold many copies).
struct TemplateCopy {
  struct ClonedComponent {
    const Component* source;
    Component* copy;
    const ComponentType* type;
  };
  std::vector<std::pair<const SceneObject*, const ObjectPlan*>> objects;
  std::vector<ClonedComponent> components;
};

// An object reference, resolved to a plan node; written once the node is built.
struct PlannedObjectRef {
  const ObjectPlan* target;
  std::function<void(SceneObject*)> set;
};

struct ScenePlan {
  std::string name;
  std::vector<std::unique_ptr<ObjectPlan>> roots;
  std::vector<TemplateCopy> copies;
  std::vector<PlannedObjectRef> objectRefs;
};

// Path of names from the top of the plan, for messages.
std::string planPath(const ObjectPlan& node);

// The node at a path of names below `from` ("Neck/Head"; "" is `from` itself), first match at each
// step; null with `whyNot` saying where the path breaks.
ObjectPlan* findBelow(ObjectPlan& from, std::string_view path, std::string& whyNot);

// Creates the plan's objects in `world` (under `parent`), attaches the components and writes
// every reference. Nothing is brought to life. A plan builds once: its components move out.
std::vector<SceneObject*> buildPlan(ScenePlan& plan, World& world, Transform* parent = nullptr);

// A plan node copying `prototype` and its subtree, recorded in `copy`.
std::unique_ptr<ObjectPlan> planFromPrototype(const SceneObject& prototype, TemplateCopy& copy);

}  // namespace tall::detail
