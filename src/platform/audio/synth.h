// Sound synthesis from code: a sound is a short list of layers (an oscillator or noise, a pitch
// sweep, an envelope, a filter), rendered once at start-up into mono samples.
#pragma once

#include <span>
#include <vector>

namespace tall {

inline constexpr int kAudioSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class Filter { None, LowPass, HighPass, BandPass };

// One voice of a sound. Frequencies in Hz, times in seconds, gain in linear amplitude.
struct SynthLayer {
  Wave wave = Wave::Sine;
  float startHz = 440.0f;  // the pitch at the layer's start...
  float endHz = 440.0f;    // ...sliding exponentially to this one at its end
  float delay = 0.0f;      // from the sound's start
  float attack = 0.005f;   // linear rise to full gain
  float hold = 0.0f;       // at full gain
  float decay = 0.1f;      // exponential fall to silence (-60 dB) after the hold
  float gain = 0.5f;
  Filter filter = Filter::None;
  float cutoffHz = 1000.0f;  // for BandPass, the centre...
  float cutoffEndHz = 0.0f;  // ...sliding to this one at the layer's end (0 keeps it still)
  float resonance = 0.7f;    // the filter's Q
  float vibratoHz = 0.0f;    // pitch wobble rate (a buzz, a growl); 0 for none
  float vibratoDepth = 0.0f;  // as a fraction of the pitch
  float tremoloHz = 0.0f;     // amplitude wobble rate; 0 for none
};

// Renders the layers summed, `seed` fixing the noise so every start-up sounds the same.
std::vector<float> renderSound(std::span<const SynthLayer> layers, unsigned seed = 1);

// The largest absolute sample.
float peakOf(std::span<const float> samples);

}  // namespace tall
