// The game's sounds for its hub events: fruit eaten, the win and the loss. One per level, on the
// game canvas; the objects' own moments (a branch hit, a step) play theirs where they happen.
#pragma once

#include "platform/scene/registry.h"

namespace tall {

class SoundCues : public Component {
 public:
  TALL_COMPONENT(SoundCues)

  float fruitGain = 1.0f;
  float winGain = 1.0f;
  float loseGain = 1.0f;

  void onEnable() override;
  void onDisable() override;

  static void declareFields(FieldList<SoundCues>& f);

 private:
  void FruitEaten();
  void Win();
  void Lose();
};

}  // namespace tall
