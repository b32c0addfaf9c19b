// The sound on/off switch on the start, win and lose screens. Its state is kept in the settings
// store, so a player who muted the game finds it muted at the next start.
#pragma once

#include "platform/canvas/text.h"
#include "platform/canvas/ui_event.h"
#include "platform/scene/registry.h"

#include <string>

namespace tall {

inline constexpr const char* kSoundMutedKey = "soundMuted";

// Applies the stored choice to the engine's sound (at start-up, before any scene plays).
void applyStoredMute();

// On a button's object; the button's onClick binds {"target": <this object>, "call": "ToggleMute"}.
class MuteButton : public Component, public UiCallTarget {
 public:
  TALL_COMPONENT(MuteButton)

  Handle<Text> label;  // shows onText or offText
  std::string onText = "SOUND ON";
  std::string offText = "SOUND OFF";

  void onEnable() override;
  bool onUiCall(std::string_view name) override;
  void ToggleMute();

  static void declareFields(FieldList<MuteButton>& f);

 private:
  void showState();
};

}  // namespace tall
