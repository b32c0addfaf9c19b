/*
 * Keeps the stored choice, the engine's sound and the button's label in step, with the label read
 * from the sound's state.
 */
#include "ui/mute_button.h"

#include "platform/engine/engine.h"

namespace tall {

void applyStoredMute() {
  if (!hasEngine()) return;
  Engine& e = engine();
  // The fallback 0 leaves the sound on until a choice has been stored.
  e.audio.setMuted(e.store.getInt(kSoundMutedKey, 0) != 0);
}

void MuteButton::declareFields(FieldList<MuteButton>& f) {
  f.field("label", &MuteButton::label);
  f.field("onText", &MuteButton::onText);
  f.field("offText", &MuteButton::offText);
}

void MuteButton::onEnable() {
  // Another screen's switch may have changed the choice since this one was last shown.
  applyStoredMute();
  showState();
}

bool MuteButton::onUiCall(std::string_view name) {
  if (name != "ToggleMute") return false;
  ToggleMute();
  return true;
}

void MuteButton::ToggleMute() {
  Engine& e = engine();
  const bool muted = !e.audio.muted();
  e.store.setInt(kSoundMutedKey, muted ? 1 : 0);
  e.audio.setMuted(muted);
  // Comes after setMuted, because showState reads the new state back from the audio.
  showState();
}

void MuteButton::showState() {
  if (Text* t = label.get()) t->setText(engine().audio.muted() ? offText : onText);
}

}  // namespace tall
