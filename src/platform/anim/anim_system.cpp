/*
 * Keeps a pointer to the one live animation system, so that animators reach its clock and
 * controllers without being handed it; the constructor sets it and the destructor clears it.
 */
#include "platform/anim/anim.h"

#include <cassert>

namespace tall {

namespace {
AnimationSystem* gCurrent = nullptr;
}

AnimationSystem::AnimationSystem(Clock& clock, std::string assetsRoot)
    : clock_(&clock), controllers_(std::move(assetsRoot)) {
  assert(!gCurrent && "one animation system at a time");
  gCurrent = this;
}

AnimationSystem::~AnimationSystem() {
  if (gCurrent == this) gCurrent = nullptr;
}

AnimationSystem* currentAnimationSystem() { return gCurrent; }

void registerAnimComponents(ComponentRegistry& registry) { registry.add<Animator>(); }

}  // namespace tall
