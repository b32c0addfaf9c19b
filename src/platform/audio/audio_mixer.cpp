/*
 * Turns play requests into voices, each pointing at a stored sound with its own read position and
 * gain, and sums them block by block into the caller's buffer. Sounds sit behind unique_ptr, so a
 * voice's pointer stays good while the list of sounds grows. A mix that is neither paused nor
 * muted adds the voices, drops the finished ones, then passes the sum through the master stage.
 */
#include "platform/audio/audio_mixer.h"

#include "platform/log/log.h"

#include <algorithm>
#include <cmath>

namespace tall {

AudioMixer::AudioMixer() { voices_.reserve(kMaxVoices); }

void AudioMixer::addSound(std::string name, std::vector<float> samples) {
  for (auto& s : sounds_) {
    if (s->name == name) {
      // Voices point at the sound: the old samples go only once nothing plays them.
      std::erase_if(voices_, [&](const Voice& v) { return v.sound == s.get(); });
      s->samples = std::move(samples);
      return;
    }
  }
  sounds_.push_back(std::make_unique<Sound>(Sound{std::move(name), std::move(samples)}));
}

const AudioMixer::Sound* AudioMixer::find(std::string_view name) const {
  for (const auto& s : sounds_) {
    if (s->name == name) return s.get();
  }
  return nullptr;
}

bool AudioMixer::hasSound(std::string_view name) const { return find(name) != nullptr; }

std::span<const float> AudioMixer::soundSamples(std::string_view name) const {
  const Sound* s = find(name);
  return s ? std::span<const float>(s->samples) : std::span<const float>();
}

bool AudioMixer::play(std::string_view name, float gain) {
  const Sound* sound = find(name);
  if (!sound) {
    if (std::find(reportedUnknown_.begin(), reportedUnknown_.end(), name) == reportedUnknown_.end()) {
      reportedUnknown_.emplace_back(name);
      logLine("audio: no sound named \"" + std::string(name) + "\"; nothing plays");
    }
    return false;
  }
  if (muted_ || sound->samples.empty()) return false;
  // Voices are appended in start order, so the front is the oldest: a 33rd sound drops the first
  // of the 32.
  if (voices_.size() >= static_cast<size_t>(kMaxVoices)) voices_.erase(voices_.begin());
  voices_.push_back(Voice{sound, 0, std::max(gain, 0.0f)});
  return true;
}

void AudioMixer::setMuted(bool muted) {
  muted_ = muted;
  if (muted) voices_.clear();
}

// Linear up to the knee, then a tanh that leaves the knee with the same slope, so there is no
// audible corner. A sum of 1.0 becomes 0.7, which is 0.1 over the knee, and bends to about 0.698.
float AudioMixer::master(float sum) {
  const float x = sum * kMasterGain;
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  const float room = kCeiling - kKnee;
  const float bent = kKnee + room * std::tanh((a - kKnee) / room);
  return std::copysign(std::min(bent, kCeiling), x);
}

void AudioMixer::mix(std::span<float> out, bool paused) {
  std::fill(out.begin(), out.end(), 0.0f);
  // Counted before the early return, so muted blocks advance the clock as well.
  samplesMixed_ += static_cast<int64_t>(out.size());
  if (paused || muted_) return;
  for (Voice& v : voices_) {
    const std::vector<float>& s = v.sound->samples;
    // The subtraction cannot wrap: play() refuses empty sounds, and finished voices are erased
    // below before the next block.
    const size_t n = std::min(out.size(), s.size() - v.position);
    for (size_t i = 0; i < n; ++i) out[i] += s[v.position + i] * v.gain;
    v.position += n;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.sound->samples.size(); });
  for (float& x : out) x = master(x);
}

}  // namespace tall
