// The autopilot: plays the game as a finger would. Before each frame it looks at the level ahead
// through the engine's scene queries and answers with pointer presses, drags and releases in screen
// pixels through the same input as a touch, a mouse or a script; it never touches game state.
#pragma once

#include "buttons.h"
#include "finger.h"
#include "rules.h"
#include "sight.h"

#include <optional>
#include <vector>

namespace tall {

class Engine;

struct AutopilotOptions {
  // Captions of the buttons it taps when they show (the start, win and lose screens').
  std::vector<std::string> buttons{"PLAY", "NEXT LEVEL", "TRY AGAIN"};
};

class Autopilot {
 public:
  explicit Autopilot(const Engine& engine, AutopilotOptions options = {});

  // Before each frame, with the world as the last frame left it: appends this frame's pointer
  // events (screen pixels, origin bottom-left) to `out`.
  void beforeFrame(std::vector<InputEvent>& out);
  // Pushes them into a queue that the engine's input source hands out.
  void beforeFrame(QueuedInput& input);

  // Where the last frame aimed the head (plane point), when it steered.
  std::optional<PlanePoint> target() const { return target_; }
  const ButtonTapper& buttons() const { return tapper_; }

 private:
  PlanePoint choose(const Sight& sight);

  const Engine* engine_;
  ButtonTapper tapper_;
  Finger finger_;
  std::optional<Sight> last_;
  std::optional<PlanePoint> target_;
  std::vector<InputEvent> scratch_;
};

}  // namespace tall
