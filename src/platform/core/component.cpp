/*
 * Reaches the world through the owning object, and tells it only of real changes to the enabled
 * switch.
 */
#include "platform/core/component.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace tall {

Transform& Component::transform() const { return object_->transform(); }

World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before it is attached, only the flag changes.
  if (object_) object_->world().onComponentEnabledChanged(*this);
}

}  // namespace tall
