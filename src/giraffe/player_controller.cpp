#include "giraffe/player_controller.h"

#include "flow/end_level_area.h"
#include "flow/event_manager.h"
#include "flow/game_controller.h"
#include "giraffe/ik_foot_solver.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "flow/level_fault.h"

namespace tall {

namespace {

// A pointer nearer than this to where it went down is still a tap, not a drag (screen pixels).
constexpr float kDragThreshold = 0.07f;
constexpr const char* kFinishLineTag = "FinishLine";

}  // namespace

void PlayerController::declareFields(FieldList<PlayerController>& f) {
  f.field("inputSensivity", &PlayerController::inputSensivity);
  f.field("runSpeed", &PlayerController::runSpeed);
  f.field("runDirection", &PlayerController::runDirection);
  f.field("mouseMovemementDimensions", &PlayerController::mouseMovemementDimensions);
  f.field("bIsDebug", &PlayerController::bIsDebug);
}

void PlayerController::declareHandlers(HubHandlers<PlayerController>& h) {
  h.on(EventManager::OnSceneStart, &PlayerController::SceneStart)
      .on(EventManager::StartGame, &PlayerController::GameStart)
      .on(EventManager::OnWin, &PlayerController::GameEnd)
      .on(EventManager::OnLose, &PlayerController::GameEnd);
}

Vector3 PlayerController::ComponentWiseVectorMultiplication(Vector3 v1, Vector3 v2) {
  return Vector3(v1.x * v2.x, v1.y * v2.y, v1.z * v2.z);
}

void PlayerController::SceneStart() {
  giraffe = world().findFirstActive<Player>();
  if (!giraffe) reportFault(*this, "giraffe", "no active Player in the scene; the giraffe will not run");
  SceneObject* finish = world().findWithTag(kFinishLineTag);
  finishLine = finish;
  const Vector3 own = transform().position();
  runMeasured_ = finish != nullptr;
  if (finish) {
    distanceToRun = glm::distance(ComponentWiseVectorMultiplication(own, runDirection),
                                  ComponentWiseVectorMultiplication(finish->transform().position(), runDirection));
  } else {
    reportFault(*this, "finishLine",
                std::string("no active object tagged ") + kFinishLineTag + "; the run reports no progress");
  }
  startPosition = own;
}

void PlayerController::GameStart() {
  // The legs first, so that they are stepping by the time the run counts as started.
  IKFootSolver::Move();
  bGameStarted = true;
}

void PlayerController::GameEnd() { bGameStarted = false; }

void PlayerController::onLateTick() {
  if (!bGameStarted) return;
  Player* player = giraffe.get();
  if (!player) return;  // reported at scene start
  if (!player->BIsAlive() || player->BCanDance() || bIsDebug) return;
  InputControl(*player);
  MoveForward(*player);
  if (!bIsEndLevel) CalculateDistancePercent();
}

void PlayerController::InputControl(Player& player) {
  const Input& input = engine().input;
  if (input.getMouseButtonDown(0)) _initialMousePosition = Vector3(input.mousePosition(), 0.0f);
  if (!input.getMouseButton(0)) return;
  _currentMousePosition = Vector3(input.mousePosition(), 0.0f);
  const float dx = input.getAxis(kAxisMouseX);
  const float dy = input.getAxis(kAxisMouseY);
  // Measured from the press, not from the last frame: a pointer back on its press point is still.
  if (glm::distance(_initialMousePosition, _currentMousePosition) < kDragThreshold) return;
  const float s = inputSensivity;
  const float t = engine().clock.deltaTime();
  const Vector3 m = mouseMovemementDimensions;
  // The horizontal drag drives world x, world z or both, as the factors select.
  const Vector3 offset(dx * m.x * s * t, dy * m.y * s * t, dx * m.z * s * t);
  player.SetHeadPositionXY(offset, m);
}

void PlayerController::MoveForward(Player& player) {
  // The direction's length counts: it scales the speed.
  Transform& t = player.transform();
  t.setPosition(t.position() + runDirection * runSpeed * engine().clock.deltaTime());
}

void PlayerController::CalculateDistancePercent() {
  if (!runMeasured_) return;
  // A plain distance, not one along the run direction, so it matches distanceToRun only when the
  // direction is a unit vector along the run.
  const float d = glm::distance(transform().position(), startPosition);
  // A finish line on the start point leaves nothing to run: the run is already covered.
  const float p = distanceToRun > 0.0f ? d / distanceToRun : 1.0f;
  EventManager::NotifyUIEvent(p);
  if (p >= 1.0f) FinishLinePassed();
}

void PlayerController::FinishLinePassed() {
  EventManager::FinishLinePassedEvent();
  GameController* controller = GameController::Instance.get();
  if (SceneObject* endLevel = controller ? controller->endLevel.get() : nullptr) {
    endLevel->setActive(true);
  } else {
    reportFault(*this, "", "no end-level area (GameController.endLevel) to activate");
  }
  // The area's activation has made the end level: its dummy head now follows the giraffe's.
  if (EndLevelArea* end = EndLevelArea::Instance.get()) {
    if (Player* player = giraffe.get()) player->DummyGiraffeHead(end->DummyGiraffeHead());
  } else {
    reportFault(*this, "", "no end level in the end-level area; no dummy head to move");
  }
  bIsEndLevel = true;
  if (Player* player = giraffe.get()) player->BIsPlayingEndLevel(true);
}

}  // namespace tall
