/*
 * Carries objects through the plan stage: planFromPrototype copies a template's live objects into
 * plan nodes, and buildPlan later turns the finished tree into scene objects. References copied
 * with the components are redirected to the new objects once those exist. Building moves the
 * components out of the nodes, so a plan can be built once.
 */
#include "platform/scene/scene_plan.h"

#include "platform/log/log.h"

#include <unordered_map>

namespace tall::detail {

std::string planPath(const ObjectPlan& node) {
  std::string path = node.name;
  for (const ObjectPlan* p = node.parent; p; p = p->parent) path = p->name + "/" + path;
  return path;
}

// For "Arm/Hand" it steps to the child Arm, then to Hand below it. Among siblings with the same
// name the first wins, and an empty path returns `from`. whyNot is written on failure alone.
ObjectPlan* findBelow(ObjectPlan& from, std::string_view path, std::string& whyNot) {
  ObjectPlan* node = &from;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    ObjectPlan* next = nullptr;
    for (auto& child : node->children) {
      if (child->name == name) {
        next = child.get();
        break;
      }
    }
    if (!next) {
      whyNot = "no object named \"" + std::string(name) + "\" under " + planPath(*node);
      return nullptr;
    }
    node = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return node;
}

namespace {

SceneObject& buildNode(ObjectPlan& node, World& world, Transform* parent,
                       std::unordered_map<const ObjectPlan*, SceneObject*>& built) {
  SceneObject& o = world.createObject(node.name, parent);
  o.setActive(node.active);
  o.setLayer(node.layer);
  o.setTag(node.tag);
  o.transform().setLocalPosition(node.position);
  o.transform().setLocalRotation(node.rotation);
  o.transform().setLocalScale(node.scale);
  for (auto& c : node.components) o.addComponent(std::move(c));
  node.components.clear();
  // Recorded by node address, which is how copies and queued references find the object later.
  built.emplace(&node, &o);
  for (auto& child : node.children) buildNode(*child, world, &o.transform(), built);
  return o;
}

}  // namespace

std::vector<SceneObject*> buildPlan(ScenePlan& plan, World& world, Transform* parent) {
  std::unordered_map<const ObjectPlan*, SceneObject*> built;
  std::vector<SceneObject*> roots;
  roots.reserve(plan.roots.size());
  for (auto& root : plan.roots) roots.push_back(&buildNode(*root, world, parent, built));
  // Runs after the whole tree is built, because a reference may point at an object created later
  // than its holder. at() throws for a node that was not built, so copied nodes must stay in the
  // plan's tree.
  for (const TemplateCopy& copy : plan.copies) {
    RefRemap remap;
    for (const auto& [source, node] : copy.objects) remap.objects.emplace(source, built.at(node));
    for (const auto& c : copy.components) remap.components.emplace(c.source, c.copy);
    for (const auto& c : copy.components) c.type->remapRefs(*c.copy, remap);
  }
  // Written last: a reference set in the file wins over the template's own value.
  for (const PlannedObjectRef& r : plan.objectRefs) {
    // A target that was not built sets the reference to null.
    auto it = built.find(r.target);
    r.set(it == built.end() ? nullptr : it->second);
  }
  plan.copies.clear();
  plan.objectRefs.clear();
  return roots;
}

// The top node's parent is left null for the caller to set; deeper nodes are linked after their
// own recursion returns.
std::unique_ptr<ObjectPlan> planFromPrototype(const SceneObject& prototype, TemplateCopy& copy) {
  auto node = std::make_unique<ObjectPlan>();
  node->name = prototype.name();
  node->active = prototype.activeSelf();
  node->layer = prototype.layer();
  node->tag = prototype.tag();
  const Transform& t = prototype.transform();
  node->position = t.localPosition();
  node->rotation = t.localRotation();
  node->scale = t.localScale();
  copy.objects.emplace_back(&prototype, node.get());
  for (const auto& c : prototype.components()) {
    const ComponentType* type = findComponentType(*c);
    // Creating and copying both go through the registered type, so a component without one is
    // logged and left out.
    if (!type) {
      logLine("template " + t.path() + ": a component of type " + c->typeName() +
              " has no registered fields and is not copied");
      continue;
    }
    std::unique_ptr<Component> clone = type->create();
    type->copyFields(*c, *clone);
    copy.components.push_back({c.get(), clone.get(), type});
    node->components.push_back(std::move(clone));
  }
  for (const Transform* child : t.children()) {
    auto plan = planFromPrototype(child->object(), copy);
    plan->parent = node.get();
    node->children.push_back(std::move(plan));
  }
  return node;
}

}  // namespace tall::detail
