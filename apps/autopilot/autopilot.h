// The autopilot: plays the game as a finger would. Before each frame it looks at the level ahead
// through the engine's scene queries and answers with pointer presses, drags and releases in screen
// pixels through the same input as a touch, a mouse or a script; it never touches game state.
#pragma once

#include "buttons.h"
#include "finger.h"
#include "rules.h"
#include "sight.h"

#include <deque>
#include <optional>
#include <vector>

namespace tall {

class Engine;

struct AutopilotOptions {
  // Captions of the buttons it taps when they show (the start, win and lose screens').
  std::vector<std::string> buttons{"PLAY", "NEXT LEVEL", "TRY AGAIN"};
  // False: it taps the buttons and never steers (an idle player).
  bool steer = true;
  // Seconds between seeing the level and the finger going for the place chosen from that sight.
  float reactionDelay = 0.0f;
  // Fastest drag, in screen widths per second; 0 leaves the finger its own quick pace.
  float fingerSpeed = 0.0f;
};

// A person's pace: the place to steer to is chosen from what was seen a quarter second before,
// and the finger drags at most 3 screen widths a second (about 20 cm/s on a phone 7 cm wide, a
// quick but controlled drag; the plain autopilot's finger goes three times as fast).
AutopilotOptions humanPacedAutopilot();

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

  // The place chosen from the sight at `seenAt`, waiting out the reaction delay.
  struct Decision {
    double seenAt = 0.0;
    PlanePoint target{0.0f};
  };
  // The latest decision old enough to act on, if any.
  std::optional<PlanePoint> reactTo(PlanePoint chosen);

  const Engine* engine_;
  AutopilotOptions options_;
  ButtonTapper tapper_;
  double clock_ = 0.0;
  std::deque<Decision> decisions_;
  Finger finger_;
  SightCache seen_;
  // The last frame's sight, and this frame's (their lists kept for the next frames).
  bool haveLast_ = false;
  Sight last_, now_;
  Plan plan_;  // this frame's, its lists kept
  std::optional<PlanePoint> target_;
  std::vector<InputEvent> scratch_;
};

}  // namespace tall
