// Where the mix goes: the sound device, a WAV file, or a buffer a test reads.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace tall {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Takes the next mono samples in [-1, 1] at the synth's sample rate. Never blocks.
  virtual void write(std::span<const float> samples) = 0;
};

// Opens the default sound device. Null with `whyNot` when there is none, or when the build has no
// sound library; the game then plays silent.
std::unique_ptr<AudioSink> openAudioDevice(std::string& whyNot);

// A 16-bit mono PCM WAV file; the header's sizes are written when the sink closes.
class WavFileSink : public AudioSink {
 public:
  static std::unique_ptr<WavFileSink> open(const std::string& path, std::string& error);
  ~WavFileSink() override;
  void write(std::span<const float> samples) override;
  int64_t samplesWritten() const { return samples_; }

 private:
  explicit WavFileSink(std::FILE* file) : file_(file) {}
  void writeHeader();
  std::FILE* file_;
  int64_t samples_ = 0;
};

}  // namespace tall
