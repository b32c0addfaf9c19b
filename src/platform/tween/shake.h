// The swings of a rotation shake, drawn once when it starts, and the offset at any moment of it.
#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <vector>

namespace tall {

// xorshift64*: small, fast and the same on every platform; the state must not be 0.
float nextShakeRandom01(uint64_t& state);

struct ShakeSettings {
  float duration = 1.0f;
  Vector3 strength{0.0f};  // degrees per axis
  int vibrato = 10;
  float randomness = 90.0f;  // degrees a swing may turn away from straight back
  bool fadeOut = true;
};

// Fills `points` with the Euler offsets (degrees) the shake swings to, in order; the last is zero.
void buildShakePoints(const ShakeSettings& settings, uint64_t& randomState, std::vector<Vector3>& points);
// The Euler offset at progress `t` in [0, 1]: from zero through each point in turn, easing in
// and out of each one, so every offset lies within the strength box.
Vector3 shakeOffsetAt(const std::vector<Vector3>& points, float t);

}  // namespace tall
