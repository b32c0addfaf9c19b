// The autopilot's taps on the screens' buttons: a button counts by the caption a player reads on
// it ("PLAY", "NEXT LEVEL", "TRY AGAIN"), and is tapped at its centre once it has been on the
// screen for a moment, down on one frame and up on the next.
#pragma once

#include "kept_lookup.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/canvas/button.h"
#include "platform/input/input.h"

#include <string>
#include <vector>

namespace tall {

class Engine;
class RectTransform;
class Text;
class World;

class ButtonTapper {
 public:
  // Captions are compared ignoring letter case.
  explicit ButtonTapper(std::vector<std::string> captions) : captions_(std::move(captions)) {}

  // One frame. True while a wanted button is on the screen or being tapped: the screen is the
  // buttons', not the steering's. A tap starts only when `fingerFree` (no other finger is down).
  bool update(const Engine& engine, bool fingerFree, std::vector<InputEvent>& out);
  // Taps made so far, by caption as written on the button.
  const std::vector<std::string>& tapped() const { return tapped_; }

 private:
  std::vector<std::string> captions_;
  Handle<SceneObject> seen_;
  float seenFor_ = 0.0f;
  bool pressed_ = false;
  Vector2 at_{0.0f};
  Handle<SceneObject> lastTapped_;
  float sinceTap_ = 0.0f;
  std::vector<std::string> tapped_;

  // Every button in the world in hierarchy order, with its label and rectangle.
  struct Seen {
    Button* button = nullptr;
    const Text* label = nullptr;
    const RectTransform* rect = nullptr;
  };
  KeptLookup<Button, Seen> buttons_;
};

}  // namespace tall
