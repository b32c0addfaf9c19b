/*
 * Renders a list of layers into one mono buffer. For each layer an oscillator or noise value runs
 * through the filter, is scaled by envelope, gain and tremolo, and is added to what earlier layers
 * left. Phase, filter memory and noise state start afresh for each layer, so layers meet only in
 * the sum. That sum is not clamped and may pass 1; peakOf measures it.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tall {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// The decay falls to -60 dB over its time: e^(-6.9) ~ 0.001.
constexpr float kDecayToSilence = 6.9f;

float layerLength(const SynthLayer& l) { return l.delay + l.attack + l.hold + l.decay; }

// Here t counts from the layer's own start, after its delay. With attack 0.01, hold 0.02 and decay
// 0.1, t = 0.005 gives 0.5, t = 0.02 gives 1, and t = 0.08 is halfway down the decay at about
// 0.03.
float envelopeAt(const SynthLayer& l, float t) {
  if (t < 0.0f) return 0.0f;
  if (t < l.attack) return t / std::max(l.attack, 1e-6f);
  t -= l.attack;
  if (t < l.hold) return 1.0f;
  t -= l.hold;
  if (l.decay <= 0.0f || t > l.decay) return 0.0f;
  // Ends exactly at zero so that no sound ends in a click.
  const float fall = std::exp(-kDecayToSilence * t / l.decay);
  const float tail = std::exp(-kDecayToSilence);
  return std::max(0.0f, (fall - tail) / (1.0f - tail));
}

// A biquad (the usual cookbook forms), direct form I.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // Gives normalised coefficients with an empty history; None gives the identity, since b0 = 1
  // passes the input through. The cutoff is held between 10 Hz and 45% of the sample rate, below
  // the half where a digital filter stops making sense, and the floor on q keeps the division
  // finite.
  static Biquad make(Filter kind, float cutoffHz, float q) {
    Biquad f;
    if (kind == Filter::None) return f;
    const float w = kTwoPi * std::clamp(cutoffHz, 10.0f, kAudioSampleRate * 0.45f) / kAudioSampleRate;
    const float alpha = std::sin(w) / (2.0f * std::max(q, 0.1f));
    const float c = std::cos(w);
    float a0 = 1.0f + alpha;
    switch (kind) {
      case Filter::LowPass:
        f.b0 = (1 - c) / 2, f.b1 = 1 - c, f.b2 = (1 - c) / 2;
        break;
      case Filter::HighPass:
        f.b0 = (1 + c) / 2, f.b1 = -(1 + c), f.b2 = (1 + c) / 2;
        break;
      case Filter::BandPass:
        f.b0 = alpha, f.b1 = 0, f.b2 = -alpha;
        break;
      case Filter::None:
        break;
    }
    f.a1 = -2 * c;
    f.a2 = 1 - alpha;
    f.b0 /= a0, f.b1 /= a0, f.b2 /= a0, f.a1 /= a0, f.a2 /= a0;
    return f;
  }

  float step(float x) {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // Oldest values move first; the other order would overwrite x1 and y1 before they were passed
    // on.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// A small deterministic noise source (xorshift), so a sound is the same on every start.
struct Noise {
  // Must not start at zero, because xorshift never leaves it.
  uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// Expects phase in [0, 1). The triangle starts at 1, crosses 0 at a quarter and reaches -1 at a
// half.
float oscillator(Wave wave, float phase, Noise& noise) {
  switch (wave) {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    case Wave::Triangle: return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
    case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::Saw: return 2.0f * phase - 1.0f;
    case Wave::Noise: return noise.next();
  }
  return 0.0f;
}

}  // namespace

std::vector<float> renderSound(std::span<const SynthLayer> layers, unsigned seed) {
  float length = 0.0f;
  for (const SynthLayer& l : layers) length = std::max(length, layerLength(l));
  std::vector<float> out(static_cast<size_t>(std::ceil(length * kAudioSampleRate)), 0.0f);
  unsigned layerSeed = seed;
  for (const SynthLayer& l : layers) {
    // Each layer gets its own noise stream from consecutive seeds, and the low bit keeps the state
    // from being zero.
    Noise noise{(layerSeed++ * 2654435761u) | 1u};
    Biquad filter = Biquad::make(l.filter, l.cutoffHz, l.resonance);
    const bool sweep = l.filter != Filter::None && l.cutoffEndHz > 0.0f && l.cutoffEndHz != l.cutoffHz;
    const float span = std::max(l.attack + l.hold + l.decay, 1e-6f);
    // Pitch moves by equal ratios in equal times: from 440 to 880 Hz, the middle of the layer is
    // at about 622 Hz. If either end is not positive, the pitch stays at startHz.
    const float ratio = l.startHz > 0.0f && l.endHz > 0.0f ? l.endHz / l.startHz : 1.0f;
    float phase = 0.0f;
    const size_t first = static_cast<size_t>(l.delay * kAudioSampleRate);
    for (size_t i = first; i < out.size(); ++i) {
      const float t = static_cast<float>(i - first) / kAudioSampleRate;
      if (t > span) break;
      float hz = l.startHz * std::pow(ratio, t / span);
      if (l.vibratoHz > 0.0f) hz *= 1.0f + l.vibratoDepth * std::sin(kTwoPi * l.vibratoHz * t);
      // Phase is accumulated rather than computed from t, so a sweep or vibrato changes the pitch
      // without a jump in the waveform.
      phase += hz / kAudioSampleRate;
      phase -= std::floor(phase);
      if (sweep && (i - first) % 32 == 0) {
        // The coefficients follow the sweep every 32 samples; the filter's memory carries over.
        const Biquad next = Biquad::make(l.filter, l.cutoffHz * std::pow(l.cutoffEndHz / l.cutoffHz, t / span),
                                         l.resonance);
        filter.b0 = next.b0, filter.b1 = next.b1, filter.b2 = next.b2, filter.a1 = next.a1, filter.a2 = next.a2;
      }
      float amp = envelopeAt(l, t) * l.gain;
      // Swings the amplitude between 0 and full, starting from half.
      if (l.tremoloHz > 0.0f) amp *= 0.5f + 0.5f * std::sin(kTwoPi * l.tremoloHz * t);
      out[i] += filter.step(oscillator(l.wave, phase, noise)) * amp;
    }
  }
  return out;
}

float peakOf(std::span<const float> samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace tall
