// The end level's seat in a level, kept low so that the giraffe and the screens reach it without
// knowing the end level: the dummy head the giraffe moves and the number of walls passed.
#pragma once

#include "platform/scene/scene.h"

namespace tall {

class EndLevelArea : public Component {
 public:
  // The live end level of the current level: empty until its area is activated past the finish
  // line, and once its scene is gone.
  static inline Handle<EndLevelArea> Instance;

  // The dummy giraffe's head, which the giraffe's head moves in height and sideways.
  virtual const ObjectRef& DummyGiraffeHead() const = 0;
  // Walls passed through their gaps so far.
  virtual int SuccessCount() const = 0;

 protected:
  EndLevelArea() = default;
};

}  // namespace tall
