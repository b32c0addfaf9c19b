// Visual effects: particle emitters that play when their object becomes active and simulate
// their particles on scaled game time. Drawing them (camera-facing quads) belongs to the renderer.
#pragma once

#include "platform/fx/particle_emitter.h"
#include "platform/scene/registry.h"

namespace tall {

// Registers ParticleEmitter.
void registerFxComponents(ComponentRegistry& registry);

}  // namespace tall
