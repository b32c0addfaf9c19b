// Sound for the game: short effects synthesised at start-up, mixed frame by frame on the main
// thread, heard through the sound device, written to a WAV file (headless), or nowhere.
#pragma once

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/synth.h"
#include "platform/time/frame_loop.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tall {

// Mixes once per frame, after the frame's ticks, as many samples as the frame's real (unscaled)
// time asks for, so a recording lines up with the frame clock. While the game's time scale is 0
// (the game hidden, play standing still) it mixes silence and every sound holds where it was.
class AudioSystem {
 public:
  explicit AudioSystem(FrameLoop& loop);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  AudioMixer& mixer() { return mixer_; }
  // Where the mix goes; null hears nothing (sounds then end at once instead of piling up).
  void setSink(std::unique_ptr<AudioSink> sink);
  AudioSink* sink() const { return sink_.get(); }

  bool play(std::string_view sound, float gain = 1.0f) { return mixer_.play(sound, gain); }
  void setMuted(bool muted) { mixer_.setMuted(muted); }
  bool muted() const { return mixer_.muted(); }

 private:
  void mixFrame();

  FrameLoop* loop_;
  int hook_ = 0;
  AudioMixer mixer_;
  std::unique_ptr<AudioSink> sink_;
  double owedSamples_ = 0.0;
  std::vector<float> scratch_;
};

}  // namespace tall
