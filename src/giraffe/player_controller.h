// The run: in each late tick after the game starts, the drag steers the giraffe's head, the
// giraffe moves forward, and the run's progress goes to the hub until the finish line is passed.
#pragma once

#include "flow/hub_handlers.h"
#include "platform/scene/scene.h"

namespace tall {

class Player;

class PlayerController : public Component {
 public:
  TALL_COMPONENT(PlayerController)
  TALL_HUB_HANDLERS(PlayerController)

  // Set by the level data: the controller then leaves the giraffe alone.
  bool bIsDebug = false;
  // True once the finish line is passed; progress is no longer reported.
  bool bIsEndLevel = false;

  void onLateTick() override;

  static void declareFields(FieldList<PlayerController>& f);
  static void declareHandlers(HubHandlers<PlayerController>& h);

 private:
  void SceneStart();
  void GameStart();
  void GameEnd();

  void InputControl(Player& player);
  void MoveForward(Player& player);
  void CalculateDistancePercent();
  void FinishLinePassed();
  static Vector3 ComponentWiseVectorMultiplication(Vector3 v1, Vector3 v2);

  Handle<Player> giraffe;
  float inputSensivity = 1.0f;
  float runSpeed = 1.0f;
  Vector3 runDirection{0.0f, 0.0f, 1.0f};
  Vector3 mouseMovemementDimensions{1.0f, 1.0f, 0.0f};
  Vector3 _initialMousePosition{0.0f};
  Vector3 _currentMousePosition{0.0f};
  ObjectRef finishLine;
  float distanceToRun = 0.0f;
  bool bGameStarted = false;
  Vector3 startPosition{0.0f};
  // Whether a scene start measured the run against a finish line; without one there is no
  // progress to report.
  bool runMeasured_ = false;
};

}  // namespace tall
