// The game's effects as a player hears them: each one there, short and clean, and the whole set
// at once still below full scale.
#include "flow/sound_names.h"
#include "game/sound_recipes.h"
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace tall {
namespace {

constexpr std::string_view kEverySound[] = {
    sound::kFootstep,   sound::kBranchHit,  sound::kMunch,      sound::kBuzz,       sound::kSting,
    sound::kRopeCreak,  sound::kRopeSnap,   sound::kLionGrowl,  sound::kLionWhoosh, sound::kWallCrunch,
    sound::kWallChime,  sound::kWinJingle,  sound::kLoseSlide,  sound::kTap};

TEST(GameSoundsTest, EveryEffectIsAShortCleanSound) {
  AudioMixer mixer;
  addGameSounds(mixer);
  for (std::string_view name : kEverySound) {
    SCOPED_TRACE(std::string(name));
    ASSERT_TRUE(mixer.hasSound(name));
    std::span<const float> s = mixer.soundSamples(name);
    const double seconds = static_cast<double>(s.size()) / kAudioSampleRate;
    EXPECT_GT(seconds, 0.03);
    EXPECT_LT(seconds, 2.0);
    bool finite = true;
    for (float x : s) finite = finite && std::isfinite(x);
    EXPECT_TRUE(finite);
    EXPECT_GT(peakOf(s), 0.05f) << "audible";
    EXPECT_LT(peakOf(s), 1.0f) << "not clipped on its own";
    EXPECT_NEAR(s.back(), 0.0f, 0.01f) << "ends without a click";
  }
}

TEST(GameSoundsTest, EveryEffectAtOnceStaysBelowFullScale) {
  AudioMixer mixer;
  addGameSounds(mixer);
  for (std::string_view name : kEverySound) {
    // Twice each, at full gain: more than the game ever starts in one frame.
    mixer.play(name);
    mixer.play(name);
  }
  std::vector<float> out(2 * kAudioSampleRate);
  mixer.mix(out);
  EXPECT_GT(peakOf(out), 0.5f);
  EXPECT_LT(peakOf(out), 1.0f);
}

TEST(GameSoundsTest, TheFootstepSitsUnderTheHitItAccompanies) {
  AudioMixer mixer;
  addGameSounds(mixer);
  // Played at the legs' gain, a step must never mask a branch hit.
  EXPECT_LT(peakOf(mixer.soundSamples(sound::kFootstep)) * 0.35f,
            0.5f * peakOf(mixer.soundSamples(sound::kBranchHit)));
}

}  // namespace
}  // namespace tall
