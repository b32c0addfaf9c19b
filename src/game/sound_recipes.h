// The game's sound effects, each a short recipe of synth layers (oscillators, noise, envelopes,
// filters), rendered into the mixer at start-up under the names in flow/sound_names.h.
#pragma once

namespace tall {

class AudioMixer;

// Renders every effect into the mixer (a few milliseconds, once).
void addGameSounds(AudioMixer& mixer);

}  // namespace tall
