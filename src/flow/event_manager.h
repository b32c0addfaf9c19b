// The game's event hub: eleven static events through which the parts of a level talk.
// Components subscribe when they become active and unsubscribe the same handlers when inactive.
#pragma once

#include "flow/hub_event.h"

#include <functional>
#include <string>
#include <string_view>

namespace tall {

class EventManager {
 public:
  EventManager() = delete;

  static inline HubEvent<> OnSceneStart{"OnSceneStart"};
  static inline HubEvent<> StartGame{"StartGame"};
  static inline HubEvent<> OnWin{"OnWin"};
  static inline HubEvent<> OnLose{"OnLose"};
  static inline HubEvent<> OnSceneEnd{"OnSceneEnd"};
  static inline HubEvent<float> NotifyUI{"NotifyUI"};
  static inline HubEvent<int> OnHeadHit{"OnHeadHit"};
  static inline HubEvent<> OnDance{"OnDance"};
  static inline HubEvent<> OnPassFinishLine{"OnPassFinishLine"};
  static inline HubEvent<bool, bool> OnHeadRestrict{"OnHeadRestrict"};
  static inline HubEvent<> OnFruitEaten{"OnFruitEaten"};

  static void OnSceneStartEvent();
  static void StartGameEvent();
  static void OnWinEvent();
  static void OnLoseEvent();
  static void OnSceneEndEvent();
  static void NotifyUIEvent(float p);
  static void HeadHitEvent(int val);
  static void DanceEvent();
  static void FinishLinePassedEvent();
  static void HeadRestrictEvent(bool bRestrictionStarted, bool bEffectCorridorCam);
  static void FruitEatenEvent();

  // Sees every fire before its handlers run: the event's name and its arguments as a JSON
  // object ("{}" or {"p":0.5}). The headless trace uses it; one observer at a time.
  using Observer = std::function<void(std::string_view event, const std::string& argsJson)>;
  static void setObserver(Observer observer);

 private:
  static void observe(const char* event, const std::string& argsJson);
};

}  // namespace tall
