#include "ui/sound_cues.h"

#include "flow/event_manager.h"
#include "flow/sound_names.h"
#include "platform/engine/engine.h"

namespace tall {

void SoundCues::declareFields(FieldList<SoundCues>& f) {
  f.field("fruitGain", &SoundCues::fruitGain);
  f.field("winGain", &SoundCues::winGain);
  f.field("loseGain", &SoundCues::loseGain);
}

void SoundCues::onEnable() {
  EventManager::OnFruitEaten.subscribe(this, &SoundCues::FruitEaten);
  EventManager::OnWin.subscribe(this, &SoundCues::Win);
  EventManager::OnLose.subscribe(this, &SoundCues::Lose);
}

void SoundCues::onDisable() {
  EventManager::OnFruitEaten.unsubscribe(this, &SoundCues::FruitEaten);
  EventManager::OnWin.unsubscribe(this, &SoundCues::Win);
  EventManager::OnLose.unsubscribe(this, &SoundCues::Lose);
}

void SoundCues::FruitEaten() { playSound(sound::kMunch, fruitGain); }
void SoundCues::Win() { playSound(sound::kWinJingle, winGain); }
void SoundCues::Lose() { playSound(sound::kLoseSlide, loseGain); }

}  // namespace tall
