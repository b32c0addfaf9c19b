#include "platform/audio/audio_sink.h"

#include "platform/audio/synth.h"

#if __has_include(<AL/al.h>) && __has_include(<AL/alc.h>) && !defined(TALL_NO_OPENAL)
#define TALL_WITH_OPENAL 1
#include <AL/al.h>
#include <AL/alc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(TALL_WITH_OPENAL) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tall {

#ifdef TALL_WITH_OPENAL

namespace {

// Streams the mix through one source and a small ring of buffers, one frame's samples each. A
// frame that finds every buffer still queued drops its samples rather than wait: the game is
// ahead of the device, and a frame never blocks on sound.
class OpenAlSink : public AudioSink {
 public:
  static constexpr int kBuffers = 8;

  OpenAlSink(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_);
    free_.assign(buffers_, buffers_ + kBuffers);
    pcm_.reserve(4096);
  }
  ~OpenAlSink() override {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  void write(std::span<const float> samples) override {
    if (samples.empty()) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint done = 0;
      alSourceUnqueueBuffers(source_, 1, &done);
      free_.push_back(done);
    }
    if (free_.empty()) return;
    pcm_.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      pcm_[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    const ALuint buffer = free_.back();
    free_.pop_back();
    alBufferData(buffer, AL_FORMAT_MONO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(int16_t)),
                 kAudioSampleRate);
    alSourceQueueBuffers(source_, 1, &buffer);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Starts (or restarts after running dry) once two frames are queued, for a little slack.
    if (state != AL_PLAYING && kBuffers - static_cast<int>(free_.size()) >= 2) alSourcePlay(source_);
  }

 private:
  ALCdevice* device_;
  ALCcontext* context_;
  ALuint source_ = 0;
  ALuint buffers_[kBuffers] = {};
  std::vector<ALuint> free_;
  std::vector<int16_t> pcm_;
};

#ifndef __EMSCRIPTEN__
// The sound libraries under OpenAL print their own complaints on stderr while they look for a
// device (a machine without a sound card gets a screenful); the game says it in one line instead.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(2)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }

 private:
  int saved_;
};
#endif

ALCdevice* openDefaultDevice() {
#ifndef __EMSCRIPTEN__
  QuietStderr quiet;
#endif
  return alcOpenDevice(nullptr);
}

}  // namespace

std::unique_ptr<AudioSink> openAudioDevice(std::string& whyNot) {
  ALCdevice* device = openDefaultDevice();
  if (!device) {
    whyNot = "no sound device";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    whyNot = "the sound device refused a context";
    return nullptr;
  }
  return std::make_unique<OpenAlSink>(device, context);
}

#else

std::unique_ptr<AudioSink> openAudioDevice(std::string& whyNot) {
  whyNot = "built without OpenAL";
  return nullptr;
}

#endif

}  // namespace tall
