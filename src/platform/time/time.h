// Game time and the frame loop: one frame runs its phases in a fixed, documented order,
// and the modules above (physics, routines, tweens, drawing, scene loads) hook into them.
#pragma once

#include "platform/time/clock.h"
#include "platform/time/frame_loop.h"
