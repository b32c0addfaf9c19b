/*
 * Resolves the queued references once the file's tree is planned, so a reference may name an
 * object that appears later in the file. Each path or id is looked up among the planned objects. A
 * component is handed to its setter at once, while an object's setter is stored in the plan with
 * its target. A failed lookup records an error and the loop goes on to the next.
 */
#include "platform/json/json.h"
#include "platform/scene/scene_parser.h"

namespace tall::detail {

namespace {

// Scene paths start at a root object's name; template paths start below the template's root.
ObjectPlan* resolvePath(LoadContext& ctx, const std::string& path, std::string& whyNot) {
  if (!path.empty() && path[0] == '#') {
    auto it = ctx.ids.find(path.substr(1));
    if (it != ctx.ids.end()) return it->second;
    whyNot = "no object has the id " + inQuotes(path.substr(1));
    return nullptr;
  }
  if (ctx.templateFile) {
    if (ctx.plan.roots.empty()) return nullptr;
    return findBelow(*ctx.plan.roots.front(), path, whyNot);
  }
  if (path.empty()) {
    whyNot = "the path is empty";
    return nullptr;
  }
  // "Savanna/Tree/Leaf" looks for the root "Savanna" and then for "Tree/Leaf" below it. Without a
  // slash the whole path is the root's name. The first root with that name is used.
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (auto& root : ctx.plan.roots) {
    if (root->name == first) {
      return slash == std::string::npos ? root.get() : findBelow(*root, std::string_view(path).substr(slash + 1), whyNot);
    }
  }
  whyNot = "no root object named " + inQuotes(first);
  return nullptr;
}

std::string componentsOf(const ObjectPlan& node) {
  std::string s;
  for (const auto& c : node.components) s += std::string(s.empty() ? "" : ", ") + c->typeName();
  return s.empty() ? "no components" : s;
}

void resolveComponent(LoadContext& ctx, PendingRef& r) {
  const std::string expected = "expected " + componentRefText(r.typeLabel) + ", found " + inQuotes(r.path);
  // "path:Type" picks a concrete type; the object part may itself be empty in a template ("" is its root).
  std::string objectPath = r.path;
  std::string typeName;
  // Splits at the last colon, so "Savanna/Giraffe:Neck" gives the object "Savanna/Giraffe" and the
  // type "Neck".
  if (size_t colon = r.path.rfind(':'); colon != std::string::npos) {
    objectPath = r.path.substr(0, colon);
    typeName = r.path.substr(colon + 1);
  }
  std::string whyNot;
  ObjectPlan* target = resolvePath(ctx, objectPath, whyNot);
  if (!target) {
    ctx.error(r.site, expected + " (" + whyNot + ")");
    return;
  }
  for (const auto& c : target->components) {
    // Without a type name the first component that `match` accepts is taken. With one, other types
    // are skipped, and a component of that type which `match` refuses ends the search with its own
    // message.
    if (!typeName.empty() && typeName != c->typeName()) continue;
    if (r.match(*c)) {
      r.setComponent(c.get());
      return;
    }
    if (!typeName.empty()) {
      ctx.error(r.site, expected + " (" + typeName + " is not a " + r.typeLabel + ")");
      return;
    }
  }
  ctx.error(r.site, expected + " (" + planPath(*target) + " has " + componentsOf(*target) + ")");
}

}  // namespace

void resolveReferences(LoadContext& ctx) {
  for (PendingRef& r : ctx.refs) {
    if (r.match) {
      resolveComponent(ctx, r);
      continue;
    }
    std::string whyNot;
    ObjectPlan* target = resolvePath(ctx, r.path, whyNot);
    if (!target) {
      ctx.error(r.site, "expected " + expectedText(static_cast<const ObjectRef*>(nullptr)) + ", found " +
                            inQuotes(r.path) + " (" + whyNot + ")");
      continue;
    }
    // The setter needs a SceneObject but the target is still an ObjectPlan, so the two are kept
    // together in the plan.
    ctx.plan.objectRefs.push_back({target, std::move(r.setObject)});
  }
  ctx.refs.clear();
}

}  // namespace tall::detail
