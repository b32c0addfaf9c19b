// Where the giraffe's head is on the screen and what colour it is drawn in: the render test's
// answer key (`tallorder play --probe-head`), measured the way the renderer sees the head.
#pragma once

#include "platform/core/math.h"
#include "platform/core/world.h"

#include "platform/json/json.h"

namespace tall {

struct HeadProbe {
  bool found = false;     // a Player with a live head
  bool onScreen = false;  // in front of the main camera and inside the screen
  Vector3 world{0.0f};    // the centre of the head's mesh object
  Vector2 pixel{0.0f};    // origin bottom-left, y up
  Color color{1.0f};      // the head's MeshRenderer main colour (white without one)
  bool hasRenderer = false;
};

HeadProbe probeHead(const World& world, Vector2 screenSize);

// {"type": "probe", "screenSize": [w, h], "head": {"found", "onScreen", "world", "pixel", "color", "hasRenderer"}}
Json headProbeJson(const HeadProbe& probe, Vector2 screenSize);

}  // namespace tall
