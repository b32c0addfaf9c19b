// Component lookups of SceneObject; included by scene_object.h, not on its own.
#pragma once

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace tall {

namespace detail {
// Components awaiting destruction are passed over, so a replacement attached behind one is found
// instead. The earliest attached match wins.
template <class T>
T* firstOnObject(const SceneObject& object) {
  for (const auto& c : object.components()) {
    if (c->pendingDestroy()) continue;
    if (T* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

// Searches an object's own components before those of its children. An inactive object ends the
// search of its branch, since nothing below it is active either.
template <class T>
T* firstInSubtree(const SceneObject& object, bool includeInactive) {
  if (!includeInactive && !object.activeInHierarchy()) return nullptr;
  if (T* t = firstOnObject<T>(object)) return t;
  for (Transform* child : object.transform().children()) {
    if (T* t = firstInSubtree<T>(child->object(), includeInactive)) return t;
  }
  return nullptr;
}

// Same walk as firstInSubtree, but it appends every match to the caller's list and does not clear
// that list first.
template <class T>
void allInSubtree(const SceneObject& object, bool includeInactive, std::vector<T*>& out) {
  if (!includeInactive && !object.activeInHierarchy()) return;
  for (const auto& c : object.components()) {
    if (c->pendingDestroy()) continue;
    if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  for (Transform* child : object.transform().children()) allInSubtree<T>(child->object(), includeInactive, out);
}
}  // namespace detail

template <class T>
T* SceneObject::getComponent() const {
  return detail::firstOnObject<T>(*this);
}

// Until an object is brought to life its activeInHierarchy flag is false, so the search then takes
// in inactive objects; otherwise it would find nothing in a tree still being built.
template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  // The object itself is searched even when inactive, as long as includeInactive allows its subtree.
  return detail::firstInSubtree<T>(*this, includeInactive || !alive_);
}

// Starts with this object's own components and, unlike the child lookups, ignores whether an
// object is active.
template <class T>
T* SceneObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (T* found = detail::firstOnObject<T>(t->object())) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  detail::allInSubtree<T>(*this, includeInactive || !alive_, out);
  return out;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (c->pendingDestroy()) continue;
    if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

}  // namespace tall
