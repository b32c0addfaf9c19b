/*
 * Builds the field descriptions of component classes and looks them up, by scene-file name within
 * one registry or by C++ type across all of them. addField fills a ComponentType while its class
 * declares its fields; copyFields and remapRefs later walk that same list for an instance. Both
 * maps hold plain pointers, so a registered ComponentType must stay at its address for as long as
 * lookups run; componentTypeOf provides that with one function-local static per class.
 */
#include "platform/scene/registry.h"

#include <algorithm>
#include <cassert>

namespace tall {

namespace {

// Every class any registry has added, by its C++ type: copying a component needs its
// description, and the copy may happen far from the registry that loaded the scene.
std::unordered_map<std::type_index, const ComponentType*>& knownTypes() {
  static std::unordered_map<std::type_index, const ComponentType*> types;
  return types;
}

}  // namespace

const std::string& TemplateRef::assetPath() const {
  static const std::string kNone;
  return slot_ ? slot_->assetPath : kNone;
}

FieldDecl& ComponentType::addField(std::string name, std::unique_ptr<detail::FieldAccess> access) {
  // "type" and "enabled" are the loader's own keys in a component's JSON.
  assert(name != "type" && name != "enabled" && "a field may not be called type or enabled");
  assert(!field(name) && "a field is declared once");
  // Asked before the move below empties access. One reference field sets the flag for the whole
  // class.
  if (access->hasRefs()) hasRefs_ = true;
  fields_.push_back(std::make_unique<FieldDecl>(std::move(name), std::move(access)));
  // Each FieldDecl has its own heap allocation, so this reference, on which required() is chained,
  // stays valid when fields_ grows.
  return *fields_.back();
}

const FieldDecl* ComponentType::field(std::string_view name) const {
  for (const auto& f : fields_) {
    if (f->name() == name) return f.get();
  }
  return nullptr;
}

std::vector<std::string> ComponentType::fieldNames() const {
  std::vector<std::string> names;
  names.reserve(fields_.size());
  for (const auto& f : fields_) names.push_back(f->name());
  return names;
}

void ComponentType::copyFields(const Component& from, Component& to) const {
  for (const auto& f : fields_) f->access().copy(from, to);
  // The enabled switch is not an entry in fields_, so it needs its own copy.
  to.setEnabled(from.enabled());
}

void ComponentType::remapRefs(Component& c, const RefRemap& remap) const {
  if (!hasRefs_) return;
  for (const auto& f : fields_) {
    if (f->access().hasRefs()) f->access().remap(c, remap);
  }
}

void ComponentRegistry::addType(const ComponentType& type) {
  auto [it, added] = types_.emplace(type.name(), &type);
  assert((added || it->second == &type) && "two component classes registered under one name");
  (void)it;
  (void)added;
  // emplace keeps an entry that is already there, so adding a class to a second registry changes
  // nothing here.
  knownTypes().emplace(type.cppType(), &type);
}

const ComponentType* ComponentRegistry::find(std::string_view typeName) const {
  auto it = types_.find(std::string(typeName));
  return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::typeNames() const {
  std::vector<std::string> names;
  names.reserve(types_.size());
  for (const auto& [name, type] : types_) names.push_back(name);
  // The hash map's order is unspecified; sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

const ComponentType* findComponentType(const Component& component) {
  const auto& types = knownTypes();
  auto it = types.find(std::type_index(typeid(component)));
  return it == types.end() ? nullptr : it->second;
}

}  // namespace tall
