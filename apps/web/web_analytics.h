// The page's side of analytics and of the social layer's hide signal: events kept in localStorage
// until a collector takes them, posted with fetch (keepalive); the page's visibility shows or
// hides the game.
#pragma once

#include "platform/engine/engine.h"

namespace tall {

// Puts the page's uploader into the engine's analytics when a collector is configured, and
// hands every visibilitychange to the social layer. Before the logo scene starts the service.
void installWebAnalytics(Engine& engine);
// Stops listening (the engine is going).
void removeWebAnalytics();

}  // namespace tall
