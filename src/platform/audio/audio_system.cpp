#include "platform/audio/audio.h"

#include <cmath>

namespace tall {

AudioSystem::AudioSystem(FrameLoop& loop) : loop_(&loop) {
  // A frame of a slow host (at most a third of a second) fits without growing the buffer.
  scratch_.reserve(kAudioSampleRate / 2);
  hook_ = loop.addHook(FramePhase::AfterLateTicks, [this] { mixFrame(); });
}

AudioSystem::~AudioSystem() { loop_->removeHook(hook_); }

void AudioSystem::setSink(std::unique_ptr<AudioSink> sink) {
  sink_ = std::move(sink);
  owedSamples_ = 0.0;
}

void AudioSystem::mixFrame() {
  if (!sink_) {
    mixer_.stopAll();
    return;
  }
  const Clock& clock = loop_->clock();
  owedSamples_ += static_cast<double>(clock.unscaledDeltaTime()) * kAudioSampleRate;
  const double whole = std::floor(owedSamples_);
  owedSamples_ -= whole;
  scratch_.resize(static_cast<size_t>(whole));
  mixer_.mix(scratch_, clock.timeScale() == 0.0f);
  sink_->write(scratch_);
}

}  // namespace tall
