/*
 * Adds the particle emitter to the registry the caller supplies.
 */
#include "platform/fx/fx.h"

namespace tall {

void registerFxComponents(ComponentRegistry& registry) { registry.add<ParticleEmitter>(); }

}  // namespace tall
