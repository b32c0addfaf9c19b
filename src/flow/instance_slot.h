// The three rules by which the game keeps one static instance of a component (the level's state,
// the scene's flow, ...): each slot is a Handle, claimed in onCreate by one of these calls.
#pragma once

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace tall {

// Keep the first, destroy later ones: a live instance keeps the slot and a later one takes its
// whole object away. Returns whether `self` holds the slot (false: it is being destroyed).
// An instance of an unloaded scene no longer exists, so the next scene's takes over.
template <class T>
bool claimFirstDestroyLater(Handle<T>& slot, T& self) {
  if (T* current = slot.get(); current && current != &self) {
    self.world().destroy(self.object());
    return false;
  }
  slot = &self;
  return true;
}

// Take the last: every new instance takes the slot over.
template <class T>
void claimLast(Handle<T>& slot, T& self) {
  slot = &self;
}

// Keep the first, let later ones live: a later instance runs on without the slot. Returns
// whether `self` holds it.
template <class T>
bool claimFirst(Handle<T>& slot, T& self) {
  if (T* current = slot.get(); current && current != &self) return false;
  slot = &self;
  return true;
}

}  // namespace tall
