// The kinds of scene in the build: the logo, the loading screen and the levels.
#pragma once

#include <cstdint>

namespace tall {

enum class SceneTypes : int32_t { Logo = 0, Loading = 1, Game = 2 };

}  // namespace tall
