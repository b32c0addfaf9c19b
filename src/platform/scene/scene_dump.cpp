/*
 * Turns live objects and component defaults into JSON shaped like a scene file. dumpObject writes
 * an object's own values, hands its components to dumpComponent and calls itself for the children,
 * so the result nests as the hierarchy does. Registered components and defaults both end in
 * dumpFields, which walks the declared fields.
 */
#include "platform/scene/scene_dump.h"

namespace tall {

namespace {

nlohmann::json dumpFields(const Component& c, const ComponentType& type) {
  nlohmann::json out = nlohmann::json::object();
  out["type"] = type.name();
  // Written only for a disabled component, so a missing key in the dump means enabled.
  if (!c.enabled()) out["enabled"] = false;
  // out[name] inserts a null under that key, and write gets it by reference to fill in.
  for (const auto& f : type.fields()) f->access().write(c, out[f->name()]);
  return out;
}

}  // namespace

nlohmann::json dumpComponent(const Component& component) {
  const ComponentType* type = findComponentType(component);
  if (!type) return nlohmann::json{{"type", component.typeName()}};
  return dumpFields(component, *type);
}

nlohmann::json dumpDefaults(const ComponentType& type) { return dumpFields(type.defaults(), type); }

nlohmann::json dumpObject(const SceneObject& object, const LayerTable* layers) {
  nlohmann::json out = nlohmann::json::object();
  out["name"] = object.name();
  out["active"] = object.activeSelf();
  // A layer without a name is dumped as its number, as is every layer when no table is given.
  if (layers && !layers->nameOf(object.layer()).empty()) {
    out["layer"] = layers->nameOf(object.layer());
  } else {
    out["layer"] = object.layer();
  }
  out["tag"] = object.tag();
  const Transform& t = object.transform();
  Vector3 p = t.localPosition();
  Vector3 e = t.localEulerAngles();
  Vector3 s = t.localScale();
  out["transform"] = {{"position", {p.x, p.y, p.z}}, {"rotation", {e.x, e.y, e.z}}, {"scale", {s.x, s.y, s.z}}};
  out["components"] = nlohmann::json::array();
  for (const auto& c : object.components()) out["components"].push_back(dumpComponent(*c));
  out["children"] = nlohmann::json::array();
  for (const Transform* child : t.children()) out["children"].push_back(dumpObject(child->object(), layers));
  return out;
}

}  // namespace tall
