/*
 * Answers three hub events with one sound each, at gains that are exposed as fields.
 */
#include "ui/sound_cues.h"

#include "flow/sound_names.h"
#include "platform/engine/engine.h"

namespace tall {

void SoundCues::declareFields(FieldList<SoundCues>& f) {
  f.field("fruitGain", &SoundCues::fruitGain);
  f.field("winGain", &SoundCues::winGain);
  f.field("loseGain", &SoundCues::loseGain);
}

void SoundCues::declareHandlers(HubHandlers<SoundCues>& h) {
  h.on(EventManager::OnFruitEaten, &SoundCues::FruitEaten)
      .on(EventManager::OnWin, &SoundCues::Win)
      .on(EventManager::OnLose, &SoundCues::Lose);
}

// Each handler reads its gain when it plays, so a changed value counts from the next event on.
void SoundCues::FruitEaten() { playSound(sound::kMunch, fruitGain); }
void SoundCues::Win() { playSound(sound::kWinJingle, winGain); }
void SoundCues::Lose() { playSound(sound::kLoseSlide, loseGain); }

}  // namespace tall
