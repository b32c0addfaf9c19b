// What the game plays, recorded by the headless host with --audio-out: the sounds at the trace's
// event times, and the sound switch on the start screen muting it, remembered across starts.
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

constexpr int kRate = 44100;
constexpr double kDt = 1.0 / 60.0;

std::vector<float> readWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8) / 32767.0f);
  }
  return samples;
}

float peakBetween(const std::vector<float>& s, double from, double to) {
  float peak = 0.0f;
  const size_t a = static_cast<size_t>(std::max(0.0, from) * kRate);
  const size_t b = std::min(s.size(), static_cast<size_t>(std::max(0.0, to) * kRate));
  for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

std::vector<double> eventTimes(const SimRun& r, const std::string& name) {
  std::vector<double> times;
  for (const auto& l : r.lines) {
    if (l.value("type", "") == "event" && l.value("name", "") == name) times.push_back(l["time"].get<double>());
  }
  return times;
}

struct AudioOutTest : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("tallorder-audio-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string run(const std::string& extra) const {
    return "sim --assets '" TALL_SOURCE_DIR "/assets' --settings '" + (dir / "settings.json").string() + "' " + extra;
  }
  // Level1 with nobody steering: the run, the branches it runs into, the loss.
  SimRun idleRun(const std::string& wav) const {
    return runTallorder(run("--scene Level1 --play --trace --seconds 14 --audio-out '" + (dir / wav).string() + "'"));
  }
};

TEST_F(AudioOutTest, EachHitIsHeardWithinAFrameOfItsEventAndTheLossSlidesAfterIt) {
  SimRun r = idleRun("idle.wav");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<float> wav = readWav(dir / "idle.wav");
  ASSERT_NEAR(static_cast<double>(wav.size()) / kRate, 14.0, 0.01);

  const std::vector<double> hits = eventTimes(r, "OnHeadHit");
  ASSERT_FALSE(hits.empty()) << "an idle giraffe runs into the first branches";
  for (double t : hits) {
    SCOPED_TRACE("hit at " + std::to_string(t));
    // The frame that fired the event is mixed from its start, one frame before its time.
    const float before = peakBetween(wav, t - 3 * kDt, t - kDt - 0.001);
    const float at = peakBetween(wav, t - kDt, t + kDt);
    EXPECT_GT(at, 0.3f);
    EXPECT_GT(at, 2.0f * before) << "the hit stands out of the footsteps";
  }
  const std::vector<double> losses = eventTimes(r, "OnLose");
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_GT(peakBetween(wav, losses[0] + 0.3, losses[0] + 0.8), 0.1f) << "the sad slide goes on after the hit";
  EXPECT_LT(peakBetween(wav, 0.0, 14.0), 1.0f);
}

TEST_F(AudioOutTest, TheSoundSwitchMutesEverythingAndIsRememberedAtTheNextStart) {
  // The switch sits in the start screen's top-right corner (screen pixels, origin bottom-left).
  const std::string script = (dir / "mute.json").string();
  std::ofstream(script) << R"([{"frame": 5, "press": [429, 914]}, {"frame": 6, "release": [429, 914]}])";
  SimRun mute = runTallorder(run("--scene Level1 --frames 10 --input '" + script + "'"));
  ASSERT_EQ(mute.exitCode, 0) << mute.out;

  SimRun r = idleRun("muted.wav");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_FALSE(eventTimes(r, "OnHeadHit").empty());
  EXPECT_EQ(peakBetween(readWav(dir / "muted.wav"), 0.0, 14.0), 0.0f);

  // Pressed again, on a later start, the sound comes back.
  SimRun unmute = runTallorder(run("--scene Level1 --frames 10 --input '" + script + "'"));
  ASSERT_EQ(unmute.exitCode, 0) << unmute.out;
  SimRun again = idleRun("again.wav");
  EXPECT_GT(peakBetween(readWav(dir / "again.wav"), 0.0, 14.0), 0.3f);
}

TEST_F(AudioOutTest, AnUnwritableRecordingIsNamedAndTheRunRefused) {
  SimRun r = runTallorder(run("--frames 2 --audio-out /nonexistent-folder/x.wav"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("/nonexistent-folder/x.wav"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tall
