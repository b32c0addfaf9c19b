// `--play`: presses the start screen's Play button as a player does, once per scene load, so that
// a run without a window or a script still gets past the start screen.
#pragma once

#include "flow/hub_handlers.h"
#include "host/host_input.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/engine/engine.h"

namespace tall {

// Which button is Play: the object that a component's `playButton` field names (the level's UI
// controller holds it so), else the first object named "PlayButton" in the scene. Once the scene
// has fired OnSceneStart and that object's Button is active and interactable, a pointer press
// goes down at the centre of its rectangle before one frame and comes up there before the next.
class PlayPresser {
 public:
  PlayPresser(Engine& engine, HostInput& input);
  ~PlayPresser();
  PlayPresser(const PlayPresser&) = delete;
  PlayPresser& operator=(const PlayPresser&) = delete;

  // Before each frame, once the frame's screen size is set.
  void beforeFrame();

  // The hub's handler, subscribed for the presser's whole life; public only so the hub can call it.
  static void declareHandlers(HubHandlers<PlayPresser>& h);
  void OnSceneStart();

 private:
  enum class Stage { WaitingForStart, WaitingForButton, Pressed, Done };

  Engine* engine_;
  HostInput* input_;
  int sceneListener_ = 0;
  Stage stage_ = Stage::WaitingForStart;
  Handle<SceneObject> target_;
  Vector2 pressedAt_{0.0f};
};

// The scene's Play button object by the rule above (it may be inactive); null when it has none.
SceneObject* findPlayButtonObject(const World& world);

}  // namespace tall
