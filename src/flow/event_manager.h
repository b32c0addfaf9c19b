// The game's event hub: eleven static events through which the parts of a level talk.
// Components declare their handlers once (flow/hub_handlers.h); activation subscribes them.
#pragma once

#include "flow/hub_event.h"

namespace tall {

class EventManager {
 public:
  EventManager() = delete;

  static inline HubEvent<> OnSceneStart{"OnSceneStart"};
  static inline HubEvent<> StartGame{"StartGame"};
  static inline HubEvent<> OnWin{"OnWin"};
  static inline HubEvent<> OnLose{"OnLose"};
  static inline HubEvent<> OnSceneEnd{"OnSceneEnd"};
  static inline HubEvent<float> NotifyUI{"NotifyUI", {"p"}};
  static inline HubEvent<int> OnHeadHit{"OnHeadHit", {"val"}};
  static inline HubEvent<> OnDance{"OnDance"};
  static inline HubEvent<> OnPassFinishLine{"OnPassFinishLine"};
  static inline HubEvent<bool, bool> OnHeadRestrict{"OnHeadRestrict", {"bRestrictionStarted", "bEffectCorridorCam"}};
  static inline HubEvent<> OnFruitEaten{"OnFruitEaten"};

  // The game's names for the fires; each is the event's one fire (HubEvent::fire).
  static void OnSceneStartEvent() { OnSceneStart.fire(); }
  static void StartGameEvent() { StartGame.fire(); }
  static void OnWinEvent() { OnWin.fire(); }
  static void OnLoseEvent() { OnLose.fire(); }
  static void OnSceneEndEvent() { OnSceneEnd.fire(); }
  static void NotifyUIEvent(float p) { NotifyUI.fire(p); }
  static void HeadHitEvent(int val) { OnHeadHit.fire(val); }
  static void DanceEvent() { OnDance.fire(); }
  static void FinishLinePassedEvent() { OnPassFinishLine.fire(); }
  static void HeadRestrictEvent(bool bRestrictionStarted, bool bEffectCorridorCam) {
    OnHeadRestrict.fire(bRestrictionStarted, bEffectCorridorCam);
  }
  static void FruitEatenEvent() { OnFruitEaten.fire(); }

  // Sees every fire of every event before its handlers run (HubEventBase::setObserver).
  using Observer = HubEventBase::Observer;
  static void setObserver(Observer observer) { HubEventBase::setObserver(std::move(observer)); }
};

}  // namespace tall
