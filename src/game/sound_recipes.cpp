#include "game/sound_recipes.h"

#include "flow/sound_names.h"
#include "platform/audio/audio.h"

#include <initializer_list>
#include <string>

namespace tall {

namespace {

using W = Wave;
using F = Filter;

SynthLayer tone(W wave, float startHz, float endHz, float delay, float attack, float hold, float decay, float gain) {
  SynthLayer l;
  l.wave = wave, l.startHz = startHz, l.endHz = endHz, l.delay = delay;
  l.attack = attack, l.hold = hold, l.decay = decay, l.gain = gain;
  return l;
}

SynthLayer filtered(SynthLayer l, F filter, float cutoffHz, float cutoffEndHz = 0.0f, float q = 0.7f) {
  l.filter = filter, l.cutoffHz = cutoffHz, l.cutoffEndHz = cutoffEndHz, l.resonance = q;
  return l;
}

SynthLayer wobbling(SynthLayer l, float vibratoHz, float depth, float tremoloHz = 0.0f) {
  l.vibratoHz = vibratoHz, l.vibratoDepth = depth, l.tremoloHz = tremoloHz;
  return l;
}

SynthLayer noise(float delay, float attack, float hold, float decay, float gain) {
  return tone(W::Noise, 0, 0, delay, attack, hold, decay, gain);
}

void add(AudioMixer& mixer, std::string_view name, std::initializer_list<SynthLayer> layers, unsigned seed) {
  mixer.addSound(std::string(name), renderSound(std::span<const SynthLayer>(layers.begin(), layers.size()), seed));
}

}  // namespace

void addGameSounds(AudioMixer& mixer) {
  // A soft padded thump, quiet under everything else: the run's steady beat.
  add(mixer, sound::kFootstep,
      {tone(W::Sine, 95, 45, 0, 0.004f, 0, 0.09f, 0.22f),
       filtered(noise(0, 0.002f, 0, 0.05f, 0.08f), F::LowPass, 500)},
      1);
  // The bough's dull knock at once, leaves swishing and rustling around it.
  add(mixer, sound::kBranchHit,
      {tone(W::Sine, 140, 45, 0, 0.002f, 0.02f, 0.25f, 0.55f),
       filtered(noise(0, 0.001f, 0, 0.08f, 0.3f), F::LowPass, 900),
       filtered(noise(0, 0.02f, 0.05f, 0.25f, 0.3f), F::BandPass, 2500, 6000, 0.8f),
       wobbling(filtered(noise(0.02f, 0.02f, 0.1f, 0.2f, 0.1f), F::HighPass, 5000), 0, 0, 28)},
      2);
  // Two crunchy bites with a juicy low body.
  add(mixer, sound::kMunch,
      {filtered(noise(0, 0.004f, 0.03f, 0.07f, 0.45f), F::BandPass, 1600, 900, 1.2f),
       filtered(noise(0.14f, 0.004f, 0.03f, 0.08f, 0.4f), F::BandPass, 1400, 800, 1.2f),
       tone(W::Sine, 240, 160, 0, 0.01f, 0.02f, 0.12f, 0.25f),
       tone(W::Sine, 220, 150, 0.14f, 0.01f, 0.02f, 0.12f, 0.22f)},
      3);
  // A swarm's hum: a buzzy saw, wavering in pitch and loudness.
  add(mixer, sound::kBuzz,
      {wobbling(filtered(tone(W::Saw, 210, 230, 0, 0.08f, 0.5f, 0.25f, 0.3f), F::BandPass, 900, 0, 1.5f), 31, 0.03f, 17),
       wobbling(filtered(tone(W::Saw, 318, 300, 0, 0.08f, 0.5f, 0.25f, 0.18f), F::BandPass, 1200, 0, 1.5f), 23, 0.04f, 13)},
      4);
  // A sharp zap falling away, over a short angry buzz.
  add(mixer, sound::kSting,
      {filtered(tone(W::Square, 1500, 500, 0, 0.002f, 0.02f, 0.12f, 0.3f), F::LowPass, 4000),
       wobbling(filtered(tone(W::Saw, 260, 240, 0, 0.01f, 0.15f, 0.15f, 0.25f), F::BandPass, 1000, 0, 1.5f), 40, 0.05f, 20)},
      5);
  // Fibres straining: a slow, resonant, wavering rasp.
  add(mixer, sound::kRopeCreak,
      {wobbling(filtered(tone(W::Saw, 95, 70, 0, 0.05f, 0.15f, 0.2f, 0.4f), F::BandPass, 650, 500, 4.0f), 7, 0.08f, 11)},
      6);
  // A crack and a quick falling twang.
  add(mixer, sound::kRopeSnap,
      {filtered(noise(0, 0.001f, 0, 0.05f, 0.7f), F::HighPass, 2500),
       tone(W::Triangle, 900, 180, 0, 0.001f, 0, 0.12f, 0.35f)},
      7);
  // A rough, rolling snarl, low and rising.
  add(mixer, sound::kLionGrowl,
      {wobbling(filtered(tone(W::Saw, 85, 115, 0, 0.06f, 0.35f, 0.3f, 0.5f), F::LowPass, 700, 1100), 24, 0.12f, 21),
       wobbling(filtered(noise(0, 0.06f, 0.35f, 0.3f, 0.2f), F::LowPass, 500), 0, 0, 21)},
      8);
  // Air rushing past as a lion is thrown: noise swept up and away.
  add(mixer, sound::kLionWhoosh,
      {filtered(noise(0, 0.15f, 0.05f, 0.35f, 0.5f), F::BandPass, 300, 2800, 1.2f)},
      9);
  // Splintering pieces: a thump under a scatter of cracks.
  add(mixer, sound::kWallCrunch,
      {tone(W::Sine, 80, 40, 0, 0.002f, 0.02f, 0.2f, 0.6f),
       filtered(noise(0, 0.002f, 0.02f, 0.18f, 0.45f), F::LowPass, 2500),
       filtered(noise(0.03f, 0.001f, 0, 0.04f, 0.35f), F::HighPass, 3000),
       filtered(noise(0.07f, 0.001f, 0, 0.04f, 0.3f), F::HighPass, 3500),
       filtered(noise(0.12f, 0.001f, 0, 0.05f, 0.25f), F::HighPass, 2800)},
      10);
  // A bright rising bell: C6, then G6, then C7.
  add(mixer, sound::kWallChime,
      {tone(W::Sine, 1046.5f, 1046.5f, 0, 0.003f, 0, 0.6f, 0.3f),
       tone(W::Sine, 1568.0f, 1568.0f, 0.08f, 0.003f, 0, 0.6f, 0.25f),
       tone(W::Triangle, 2093.0f, 2093.0f, 0.16f, 0.003f, 0, 0.7f, 0.2f)},
      11);
  // A major arpeggio up to a held chord: C5 E5 G5, then C6 over the chord.
  add(mixer, sound::kWinJingle,
      {tone(W::Triangle, 523.3f, 523.3f, 0.00f, 0.005f, 0.08f, 0.25f, 0.3f),
       tone(W::Triangle, 659.3f, 659.3f, 0.12f, 0.005f, 0.08f, 0.25f, 0.3f),
       tone(W::Triangle, 784.0f, 784.0f, 0.24f, 0.005f, 0.08f, 0.25f, 0.3f),
       tone(W::Triangle, 1046.5f, 1046.5f, 0.36f, 0.005f, 0.3f, 0.6f, 0.3f),
       tone(W::Sine, 523.3f, 523.3f, 0.36f, 0.01f, 0.3f, 0.6f, 0.15f),
       tone(W::Sine, 659.3f, 659.3f, 0.36f, 0.01f, 0.3f, 0.6f, 0.12f)},
      12);
  // A sad trombone-like slide down two octaves, wobbling as it goes.
  add(mixer, sound::kLoseSlide,
      {wobbling(filtered(tone(W::Saw, 392, 98, 0, 0.03f, 0.6f, 0.4f, 0.3f), F::LowPass, 1800, 500), 5, 0.03f),
       wobbling(tone(W::Triangle, 392, 98, 0, 0.03f, 0.6f, 0.4f, 0.2f), 5, 0.03f)},
      13);
  // A short soft click for a button.
  add(mixer, sound::kTap, {tone(W::Sine, 1500, 900, 0, 0.001f, 0, 0.045f, 0.4f)}, 14);
}

}  // namespace tall
