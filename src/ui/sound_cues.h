// The game's sounds for its hub events: fruit eaten, the win and the loss. One per level, on the
// game canvas; the objects' own moments (a branch hit, a step) play theirs where they happen.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/scene/registry.h"

namespace tall {

class SoundCues : public Component {
 public:
  TALL_COMPONENT(SoundCues)
  TALL_HUB_HANDLERS(SoundCues)

  float fruitGain = 1.0f;
  float winGain = 1.0f;
  float loseGain = 1.0f;

  static void declareFields(FieldList<SoundCues>& f);
  static void declareHandlers(HubHandlers<SoundCues>& h);

 private:
  void FruitEaten();
  void Win();
  void Lose();
};

}  // namespace tall
