// The mixer, the master stage, the synth and the WAV sink: what a player hears, sample by sample.
#include "platform/audio/audio.h"
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

// Feeds known buffers to the mixer, its master curve, the layer synth, the WAV sink and the audio
// system, and checks the samples that come out. In the mixer tests the length of the output vector
// decides how many samples one mix call takes, and expected values carry kMasterGain because mix
// applies the master stage to the sum. The last test joins the parts: a frame loop drives the
// audio system, which passes its mixed samples to a sink that collects them.
std::vector<float> constant(size_t n, float v) { return std::vector<float>(n, v); }

TEST(AudioMixerTest, VoicesSumAtTheirGainsAndEndWithTheirSound) {
  AudioMixer m;
  m.addSound("a", constant(4, 0.25f));
  m.addSound("b", constant(2, 0.125f));
  ASSERT_TRUE(m.play("a"));
  ASSERT_TRUE(m.play("b", 2.0f));
  std::vector<float> out(6);
  m.mix(out);
  // 0.5 in, times the master gain, below the knee: linear.
  EXPECT_FLOAT_EQ(out[0], 0.5f * AudioMixer::kMasterGain);
  // Only "a" is left here: "b" adds 0.125 * 2 = 0.25 to samples 0 and 1 and then ends. From index
  // 4 both are over, so the rest of the buffer must be filled with zeros.
  EXPECT_FLOAT_EQ(out[2], 0.25f * AudioMixer::kMasterGain);
  EXPECT_FLOAT_EQ(out[4], 0.0f);
  EXPECT_EQ(m.playingCount(), 0);
}

TEST(AudioMixerTest, PausedMixesSilenceAndTheSoundGoesOnWhereItStoodAfterwards) {
  AudioMixer m;
  m.addSound("ramp", {0.1f, 0.2f, 0.3f, 0.4f});
  m.play("ramp");
  std::vector<float> out(2);
  m.mix(out);
  // The buffer still holds ramp samples from the first mix, so a paused mix has to write zeros and
  // not merely return. The voice must not advance either: the next sample heard is 0.3, the third
  // of the ramp.
  m.mix(out, /*paused=*/true);
  EXPECT_EQ(out, std::vector<float>(2, 0.0f));
  m.mix(out);
  EXPECT_FLOAT_EQ(out[0], 0.3f * AudioMixer::kMasterGain);
  // Paused samples count too: three mixes of 2 make 6.
  EXPECT_EQ(m.samplesMixed(), 6);
}

TEST(AudioMixerTest, MutingSilencesWhatPlaysAndWhatIsPlayedWhileMuted) {
  AudioMixer m;
  m.addSound("a", constant(100, 0.5f));
  m.play("a");
  m.setMuted(true);
  EXPECT_FALSE(m.play("a"));
  std::vector<float> out(10);
  m.mix(out);
  EXPECT_EQ(out, std::vector<float>(10, 0.0f));
  // The first sound had 100 samples and only 10 were mixed while muted, so silence after unmuting
  // shows the voice was dropped, not just turned down.
  m.setMuted(false);
  m.mix(out);
  EXPECT_EQ(out, std::vector<float>(10, 0.0f)) << "a sound cut by the mute does not come back";
}

TEST(AudioMixerTest, AnUnknownSoundIsLoggedOnceAndPlaysNothing) {
  AudioMixer m;
  LogCapture capture;
  EXPECT_FALSE(m.play("roar"));
  EXPECT_FALSE(m.play("roar"));
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].find("\"roar\""), std::string::npos);
}

TEST(AudioMixerTest, WhenEveryVoiceIsBusyTheOldestGivesWay) {
  AudioMixer m;
  m.addSound("long", constant(1000, 0.001f));
  m.addSound("last", constant(1000, 0.002f));
  for (int i = 0; i < AudioMixer::kMaxVoices; ++i) m.play("long");
  m.play("last");
  EXPECT_EQ(m.playingCount(), AudioMixer::kMaxVoices);
  std::vector<float> out(1);
  m.mix(out);
  // One of the kMaxVoices voices at 0.001 has been replaced by the one at 0.002. No voice ends
  // early, as each holds 1000 samples and one is mixed.
  EXPECT_NEAR(out[0], ((AudioMixer::kMaxVoices - 1) * 0.001f + 0.002f) * AudioMixer::kMasterGain, 1e-6f);
}

TEST(AudioMixerTest, ReplacingASoundStopsTheVoicesOfTheOldOne) {
  AudioMixer m;
  m.addSound("a", constant(100, 0.5f));
  m.play("a");
  // The voice on the old buffer has to stop inside addSound itself: no mix runs before the count
  // is read.
  m.addSound("a", constant(100, 0.25f));
  EXPECT_EQ(m.playingCount(), 0);
}

TEST(AudioMasterTest, NeverReachesFullScaleAndKeepsSignAndOrder) {
  float previous = 0.0f;
  // The inputs rise, so each output can be compared with the one before. Equal outputs are
  // allowed, since very large inputs may round to the same float near the ceiling.
  for (float in : {0.0f, 0.3f, 0.8f, 1.0f, 2.0f, 10.0f, 1000.0f, 1e30f}) {
    const float out = AudioMixer::master(in);
    EXPECT_LT(out, 1.0f) << in;
    EXPECT_LE(out, AudioMixer::kCeiling) << in;
    EXPECT_GE(out, previous) << in;
    EXPECT_FLOAT_EQ(AudioMixer::master(-in), -out) << in;
    previous = out;
  }
}

TEST(SynthTest, LayersRenderAtTheirTimesAndEndInSilence) {
  SynthLayer late;
  // The sound lasts delay + attack + decay = 0.1 + 0.01 + 0.05 = 0.16 s, which gives the expected
  // size below, rounded up to a whole sample.
  late.delay = 0.1f, late.attack = 0.01f, late.decay = 0.05f, late.gain = 0.5f;
  const std::vector<float> s = renderSound(std::span<const SynthLayer>(&late, 1));
  EXPECT_EQ(s.size(), static_cast<size_t>(std::ceil(0.16f * kAudioSampleRate)));
  EXPECT_EQ(peakOf(std::span(s).first(static_cast<size_t>(0.1f * kAudioSampleRate))), 0.0f) << "silent before its delay";
  EXPECT_GT(peakOf(s), 0.3f);
  EXPECT_LE(peakOf(s), 0.5f + 1e-4f);
  EXPECT_NEAR(s.back(), 0.0f, 1e-3f) << "ends without a click";
}

TEST(SynthTest, NoiseIsTheSameForTheSameSeed) {
  SynthLayer n;
  n.wave = Wave::Noise, n.decay = 0.01f, n.filter = Filter::LowPass, n.cutoffHz = 800, n.cutoffEndHz = 200;
  // The second argument is the seed: the same layer must repeat exactly with 7 and differ with 8.
  EXPECT_EQ(renderSound(std::span(&n, 1), 7), renderSound(std::span(&n, 1), 7));
  EXPECT_NE(renderSound(std::span(&n, 1), 7), renderSound(std::span(&n, 1), 8));
}

TEST(WavFileSinkTest, WritesAPlayableMonoFileWithItsSizesInTheHeader) {
  // The process id in the name keeps test processes running side by side off each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("tallorder-wav-" + std::to_string(::getpid()) + ".wav");
  std::string error;
  {
    // The sink lives only in this block, so it is destroyed, and its file complete, before the
    // bytes are read back.
    auto sink = WavFileSink::open(path.string(), error);
    ASSERT_TRUE(sink) << error;
    const std::vector<float> samples = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f};
    sink->write(samples);
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  // A 44 byte header, then five samples of 2 bytes each.
  ASSERT_EQ(bytes.size(), 44u + 10u);
  auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
  auto s16 = [&](size_t at) { return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8); };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own 8 leading bytes: 54 - 8 = 46.
  EXPECT_EQ(u32(4), 36u + 10u);
  EXPECT_EQ(u32(24), static_cast<unsigned>(kAudioSampleRate));
  EXPECT_EQ(u32(40), 10u);
  // Sample i starts at byte 44 + 2 * i, so 46 holds 1.0, 48 holds -1.0 and 52 holds 2.0.
  EXPECT_EQ(s16(46), 32767);
  EXPECT_EQ(s16(48), -32767);
  EXPECT_EQ(s16(52), 32767) << "out of range samples are clamped, never wrapped";
}

TEST(WavFileSinkTest, AFolderThatCannotBeWrittenIsNamed) {
  std::string error;
  EXPECT_FALSE(WavFileSink::open("/nonexistent-folder/x.wav", error));
  EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos);
}

// Appends every block to a vector owned by the test, which can so read the samples after the sink
// itself has been handed over.
struct CaptureSink : AudioSink {
  std::vector<float>* out;
  explicit CaptureSink(std::vector<float>& o) : out(&o) {}
  void write(std::span<const float> s) override { out->insert(out->end(), s.begin(), s.end()); }
};

TEST(AudioSystemTest, EachFrameMixesItsRealTimeAndStandsSilentWhilePlayIsStill) {
  World world;
  Clock clock;
  FrameLoop loop(world, clock);
  AudioSystem audio(loop);
  std::vector<float> heard;
  audio.setSink(std::make_unique<CaptureSink>(heard));
  audio.mixer().addSound("tone", constant(kAudioSampleRate, 0.5f));

  loop.runFrame(0.1f);
  EXPECT_EQ(heard.size(), static_cast<size_t>(kAudioSampleRate / 10));
  audio.play("tone");
  // With time stopped the frame must still deliver its 0.1 s of samples, all zero. The subspan
  // below skips the first frame to look at this one alone.
  clock.setTimeScale(0.0f);
  loop.runFrame(0.1f);
  EXPECT_EQ(peakOf(std::span(heard).subspan(kAudioSampleRate / 10)), 0.0f);
  clock.setTimeScale(1.0f);
  for (int i = 0; i < 3; ++i) loop.runFrame(1.0f / 60.0f);
  // Frames of a sixtieth of a second owe fractions of a sample; over the frames none is lost.
  EXPECT_NEAR(static_cast<double>(heard.size()), kAudioSampleRate * (0.2 + 3.0 / 60.0), 1.0);
  EXPECT_GT(peakOf(heard), 0.3f);
}

}  // namespace
}  // namespace tall
