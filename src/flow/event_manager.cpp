/*
 * Fires the hub's events: each fire function shows the event's name and its arguments, as a JSON
 * object, to one replaceable observer, then runs the event's handlers. A handler that fires
 * another event is thus observed after the event it is handling. The JSON is built only when an
 * observer is set.
 */
#include "flow/event_manager.h"

#include <cstdio>

namespace tall {

namespace {
// Built on the first call, so another static's initialiser may already set it; until then it is
// empty and tests false.
EventManager::Observer& observer() {
  static EventManager::Observer instance;
  return instance;
}

// Nine significant digits bring a float back exactly: 0.5 prints as 0.5, 0.1f as 0.100000001.
std::string floatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

const char* boolText(bool b) { return b ? "true" : "false"; }
}  // namespace

void EventManager::setObserver(Observer o) { observer() = std::move(o); }

void EventManager::observe(const char* event, const std::string& argsJson) {
  if (observer()) observer()(event, argsJson);
}

void EventManager::OnSceneStartEvent() {
  if (observer()) observe(OnSceneStart.name(), "{}");
  OnSceneStart.fire();
}

void EventManager::StartGameEvent() {
  if (observer()) observe(StartGame.name(), "{}");
  StartGame.fire();
}

void EventManager::OnWinEvent() {
  if (observer()) observe(OnWin.name(), "{}");
  OnWin.fire();
}

void EventManager::OnLoseEvent() {
  if (observer()) observe(OnLose.name(), "{}");
  OnLose.fire();
}

void EventManager::OnSceneEndEvent() {
  if (observer()) observe(OnSceneEnd.name(), "{}");
  OnSceneEnd.fire();
}

void EventManager::NotifyUIEvent(float p) {
  if (observer()) observe(NotifyUI.name(), "{\"p\":" + floatText(p) + "}");
  NotifyUI.fire(p);
}

void EventManager::HeadHitEvent(int val) {
  if (observer()) observe(OnHeadHit.name(), "{\"val\":" + std::to_string(val) + "}");
  OnHeadHit.fire(val);
}

void EventManager::DanceEvent() {
  if (observer()) observe(OnDance.name(), "{}");
  OnDance.fire();
}

void EventManager::FinishLinePassedEvent() {
  if (observer()) observe(OnPassFinishLine.name(), "{}");
  OnPassFinishLine.fire();
}

// For (true, false) the observer gets {"bRestrictionStarted":true,"bEffectCorridorCam":false}, and
// CameraManager::OnRestrict then picks ObstacleCamera.
void EventManager::HeadRestrictEvent(bool bRestrictionStarted, bool bEffectCorridorCam) {
  if (observer()) observe(OnHeadRestrict.name(), std::string("{\"bRestrictionStarted\":") + boolText(bRestrictionStarted) +
                                     ",\"bEffectCorridorCam\":" + boolText(bEffectCorridorCam) + "}");
  OnHeadRestrict.fire(bRestrictionStarted, bEffectCorridorCam);
}

void EventManager::FruitEatenEvent() {
  if (observer()) observe(OnFruitEaten.name(), "{}");
  OnFruitEaten.fire();
}

}  // namespace tall
