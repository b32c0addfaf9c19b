// The names the game plays its sound effects by: any folder may start one with
// playSound(sound::kMunch); the recipes behind the names are rendered at start-up.
#pragma once

#include <string_view>

namespace tall::sound {

inline constexpr std::string_view kFootstep = "footstep";
inline constexpr std::string_view kBranchHit = "branch_hit";
inline constexpr std::string_view kMunch = "munch";
inline constexpr std::string_view kBuzz = "buzz";
inline constexpr std::string_view kSting = "sting";
inline constexpr std::string_view kRopeCreak = "rope_creak";
inline constexpr std::string_view kRopeSnap = "rope_snap";
inline constexpr std::string_view kLionGrowl = "lion_growl";
inline constexpr std::string_view kLionWhoosh = "lion_whoosh";
inline constexpr std::string_view kWallCrunch = "wall_crunch";
inline constexpr std::string_view kWallChime = "wall_chime";
inline constexpr std::string_view kWinJingle = "win_jingle";
inline constexpr std::string_view kLoseSlide = "lose_slide";
inline constexpr std::string_view kTap = "tap";

}  // namespace tall::sound
