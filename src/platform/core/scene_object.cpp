/*
 * Keeps an object's own state and passes changes that affect its activity or components on to its
 * World, which runs the hooks.
 */
#include "platform/core/scene_object.h"

#include "platform/core/world.h"

namespace tall {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (alive_) world_->refreshActive(*this);
}

Component& SceneObject::addComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  // Stored before the world is told, so hooks can already find the component.
  components_.push_back(std::move(component));
  world_->onComponentAdded(c);
  return c;
}

}  // namespace tall
