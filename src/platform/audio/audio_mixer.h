// The mixer: named sounds, the voices playing them, and the master stage that keeps the sum
// below full scale however many sounds play at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tall {

class AudioMixer {
 public:
  AudioMixer();

  // Adds a named sound (mono, at the synth's sample rate), replacing one of the same name.
  void addSound(std::string name, std::vector<float> samples);
  bool hasSound(std::string_view name) const;
  std::span<const float> soundSamples(std::string_view name) const;

  // Starts the sound at the next mixed sample. An unknown name is logged once and plays nothing;
  // so does any play while muted. When every voice is busy the oldest gives way.
  bool play(std::string_view name, float gain = 1.0f);
  void stopAll() { voices_.clear(); }
  int playingCount() const { return static_cast<int>(voices_.size()); }

  // Muting silences everything at once, and what is played while muted is never heard.
  void setMuted(bool muted);
  bool muted() const { return muted_; }

  // Fills `out` with the next samples of the mix. Paused: silence, and the voices hold.
  void mix(std::span<float> out, bool paused = false);
  // Samples mixed so far, paused ones included: the recording's clock.
  int64_t samplesMixed() const { return samplesMixed_; }

  static constexpr int kMaxVoices = 32;
  // The master stage: a fixed gain, then a soft knee that bends everything above it towards,
  // and never past, the ceiling.
  static constexpr float kMasterGain = 0.7f;
  static constexpr float kKnee = 0.6f;
  static constexpr float kCeiling = 0.97f;
  static float master(float sum);

 private:
  struct Sound {
    std::string name;
    std::vector<float> samples;
  };
  struct Voice {
    const Sound* sound;
    size_t position;
    float gain;
  };
  const Sound* find(std::string_view name) const;

  std::vector<std::unique_ptr<Sound>> sounds_;
  std::vector<Voice> voices_;
  std::vector<std::string> reportedUnknown_;
  bool muted_ = false;
  int64_t samplesMixed_ = 0;
};

}  // namespace tall
