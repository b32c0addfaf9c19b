// The autopilot's steering finger: held on the screen and dragged so that the head goes where it
// is told, as a player's finger does, lifted and put down again in the middle near an edge. It
// learns, axis by axis, how far the head goes per pixel of drag from what the head did.
#pragma once

#include "platform/input/input.h"
#include "sight.h"

#include <vector>

namespace tall {

class Finger {
 public:
  // One frame of dragging the head, now at `head`, towards `target` (plane points; screen x
  // steers across the run, screen y up). `maxStep` caps the drag in pixels this frame (0: the
  // finger's own cap).
  void steer(PlanePoint head, PlanePoint target, Vector2 screen, std::vector<InputEvent>& out, float maxStep = 0.0f);
  // Takes the finger off the screen, if it is on it.
  void lift(std::vector<InputEvent>& out);
  bool down() const { return down_; }
  // World units of head travel per pixel of drag, as learnt so far.
  Vector2 gain() const { return gain_; }

 private:
  void learn(PlanePoint head);

  bool down_ = false;
  Vector2 at_{0.0f};
  Vector2 lastMove_{0.0f};
  PlanePoint lastHead_{0.0f};
  bool haveLast_ = false;
  // A first guess on the high side: the head then moves less than asked and the guess comes down.
  Vector2 gain_{0.01f, 0.01f};
};

}  // namespace tall
