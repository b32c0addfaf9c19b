// Marks what cuts hanging ropes: a blade or bar that the level moves (tween or animator) on the
// layer "RopeCutter", with a collider and a kinematic rigid body. It has no behaviour of its own.
#pragma once

#include "platform/scene/scene.h"

namespace tall {

class RopeCutter : public Component {
 public:
  TALL_COMPONENT(RopeCutter)
  static void declareFields(FieldList<RopeCutter>&) {}
};

}  // namespace tall
