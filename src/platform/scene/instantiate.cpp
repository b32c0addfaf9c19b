/*
 * Copies an object's subtree in two stages: copyTree builds objects and components and redirects
 * their references, then instantiate sets the pose and calls bringToLife. That order matters,
 * because hooks run in the last step and must find the copy complete and in place. A map from
 * originals to copies, filled during the build, drives the redirection.
 */
#include "platform/scene/instantiate.h"

#include "platform/log/log.h"

#include <vector>

namespace tall {

namespace {

struct CopiedComponent {
  Component* copy;
  const ComponentType* type;
};

// Builds the copy without bringing it to life. The original's subtree is listed before anything
// is created, so copying an object under its own descendant cannot disturb the walk.
SceneObject& copyTree(World& world, const SceneObject& original, Transform* parent) {
  struct Node {
    const SceneObject* source;
    size_t parent;
  };
  // Breadth-first list with each node's parent index. For A with children B and C, and D under B,
  // it holds A, B, C, D with parents 0, 0, 0, 1. A parent precedes its children, so its copy
  // exists when theirs are created.
  std::vector<Node> nodes{{&original, 0}};
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (const Transform* child : nodes[i].source->transform().children()) nodes.push_back({&child->object(), i});
  }

  RefRemap remap;
  std::vector<CopiedComponent> copies;
  std::vector<SceneObject*> made(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const SceneObject& src = *nodes[i].source;
    SceneObject& o = world.createObject(src.name(), i == 0 ? parent : &made[nodes[i].parent]->transform());
    made[i] = &o;
    o.setActive(src.activeSelf());
    o.setLayer(src.layer());
    o.setTag(src.tag());
    o.transform().setLocalPosition(src.transform().localPosition());
    o.transform().setLocalRotation(src.transform().localRotation());
    o.transform().setLocalScale(src.transform().localScale());
    remap.objects.emplace(&src, &o);
    for (const auto& c : src.components()) {
      const ComponentType* type = findComponentType(*c);
      if (!type) {
        logLine("instantiate " + src.transform().path() + ": a component of type " + c->typeName() +
                " has no registered fields and is not copied");
        continue;
      }
      std::unique_ptr<Component> copy = type->create();
      type->copyFields(*c, *copy);
      Component& added = o.addComponent(std::move(copy));
      remap.components.emplace(c.get(), &added);
      copies.push_back({&added, type});
    }
  }
  // Runs after the whole tree is built, since a component may refer to an object or component
  // copied later than itself.
  for (const CopiedComponent& c : copies) c.type->remapRefs(*c.copy, remap);
  return *made.front();
}

}  // namespace

SceneObject& instantiate(World& world, const SceneObject& original, Transform* parent, bool keepWorldPose) {
  Vector3 worldPosition = original.transform().position();
  Quaternion worldRotation = original.transform().rotation();
  Vector3 worldScale = original.transform().lossyScale();
  // World values can be written as local ones only while the copy has no parent, so it is built as
  // a root and attached afterwards with its world pose kept.
  bool placeInWorld = parent == nullptr || keepWorldPose;
  SceneObject& copy = copyTree(world, original, placeInWorld ? nullptr : parent);
  if (placeInWorld) {
    copy.transform().setLocalPosition(worldPosition);
    copy.transform().setLocalRotation(worldRotation);
    copy.transform().setLocalScale(worldScale);
    if (parent) copy.transform().setParent(parent, true);
  }
  world.bringToLife(copy);
  return copy;
}

SceneObject& instantiate(World& world, const SceneObject& original, Vector3 position, Quaternion rotation,
                         Transform* parent) {
  // Only position and rotation are replaced; the scale stays the original's local scale.
  SceneObject& copy = copyTree(world, original, parent);
  copy.transform().setPosition(position);
  copy.transform().setRotation(rotation);
  world.bringToLife(copy);
  return copy;
}

}  // namespace tall
