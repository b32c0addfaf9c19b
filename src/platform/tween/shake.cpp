/*
 * Builds a shake as a list of offsets around zero, then turns progress into a smooth path through
 * them. The caller owns both the random state and the point list: building advances the state and
 * fills the list, while sampling only reads it.
 */
#include "platform/tween/shake.h"

#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

namespace tall {

float nextShakeRandom01(uint64_t& state) {
  // A state of 0 would stay 0 through these shifts and return 0 for ever.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  uint64_t bits = state * 0x2545F4914F6CDD1DULL;
  // The top 24 bits fill a float's mantissa exactly: uniform in [0, 1).
  return static_cast<float>(bits >> 40) * (1.0f / 16777216.0f);
}

namespace {

Vector3 randomDirection(uint64_t& state) {
  // A uniform height and a uniform angle spread directions evenly over the sphere; z = 0.6 leaves
  // a circle of radius 0.8.
  float z = nextShakeRandom01(state) * 2.0f - 1.0f;
  float phi = nextShakeRandom01(state) * 2.0f * kPi;
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// Straight back along `previous`, turned by up to `randomness` degrees in a random direction.
Vector3 nextDirection(Vector3 previous, float randomness, uint64_t& state) {
  Vector3 back = -previous;
  // The axis is perpendicular to `back`, so the swing turns by the full drawn angle. Parallel
  // vectors give no axis, hence the two fallbacks.
  Vector3 axis = normalizedOrZero(glm::cross(back, randomDirection(state)));
  if (axis == Vector3(0.0f)) axis = normalizedOrZero(glm::cross(back, axis::kUp));
  if (axis == Vector3(0.0f)) axis = axis::kRight;
  float degrees = nextShakeRandom01(state) * randomness;
  return normalizedOrZero(angleAxis(degrees, axis) * back);
}

}  // namespace

void buildShakePoints(const ShakeSettings& s, uint64_t& randomState, std::vector<Vector3>& points) {
  points.clear();
  float swingsWanted = static_cast<float>(std::max(0, s.vibrato)) * std::max(0.0f, s.duration);
  // One swing out and the return home at the least; the cap only guards against absurd settings.
  int count = static_cast<int>(std::clamp(std::round(swingsWanted), 2.0f, 10000.0f));
  float randomness = std::clamp(s.randomness, 0.0f, 180.0f);
  Vector3 direction = randomDirection(randomState);
  for (int i = 0; i + 1 < count; ++i) {
    if (i > 0) direction = nextDirection(direction, randomness, randomState);
    // With 5 points the four swings scale by 1, 0.75, 0.5 and 0.25, before the closing zero.
    float amplitude = s.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count - 1) : 1.0f;
    points.push_back(direction * s.strength * amplitude);
  }
  points.push_back(Vector3(0.0f));
}

Vector3 shakeOffsetAt(const std::vector<Vector3>& points, float t) {
  if (points.empty()) return Vector3(0.0f);
  float scaled = clamp01(t) * static_cast<float>(points.size());
  // At t = 1 the scaled value equals the point count, so the index is held to the last point. With
  // 4 points, t = 0.625 scales to 2.5: halfway from points[1] to points[2].
  size_t segment = std::min(points.size() - 1, static_cast<size_t>(scaled));
  float within = scaled - static_cast<float>(segment);
  Vector3 from = segment == 0 ? Vector3(0.0f) : points[segment - 1];
  return glm::mix(from, points[segment], evaluateEase(Ease::InOutSine, within));
}

}  // namespace tall
