// Shared set-up for the rope tests: a neck-sized rope, a fixed frame rate, pin paths.
#pragma once

#include "platform/rope/rope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tall::rope_test {

inline constexpr float kFrame = 1.0f / 60.0f;

inline RopeSettings neckSettings(int particles = 30, int substeps = 8) {
  RopeSettings s;
  s.particleCount = particles;
  s.restLength = 3.0f;
  s.particleRadius = 0.05f;
  s.substeps = substeps;
  return s;
}

inline RopeSolver makeRope(const RopeSettings& s, Vector3 start, Vector3 end) {
  std::string error;
  std::optional<RopeSolver> rope = RopeSolver::create(s, start, end, &error);
  EXPECT_TRUE(rope.has_value()) << error;
  return std::move(*rope);
}

// Moves `current` towards `target` at `speed` units per second for one frame.
inline Vector3 dragTowards(Vector3 current, Vector3 target, float speed) {
  return moveTowards(current, target, speed * kFrame);
}

// Bit-for-bit copy of the particle positions, for determinism checks.
inline std::vector<Vector3> snapshot(const RopeSolver& rope) {
  return {rope.positions().begin(), rope.positions().end()};
}

inline bool sameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

inline bool allFinite(const RopeSolver& rope) {
  for (Vector3 p : rope.positions())
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  return true;
}

// Closest distance from the rope's polyline (its axis, no thickness) to a line segment.
inline float ropeDistanceToSegment(const RopeSolver& rope, Vector3 a, Vector3 b) {
  auto pointToSegment = [](Vector3 p, Vector3 s0, Vector3 s1) {
    Vector3 d = s1 - s0;
    float t = clamp01(glm::dot(p - s0, d) / glm::dot(d, d));
    return glm::length(p - (s0 + d * t));
  };
  // Sampling each rope segment finely is plenty for a test and needs no second closest-point code.
  float best = 1e9f;
  auto pts = rope.positions();
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    for (int k = 0; k <= 64; ++k) best = std::min(best, pointToSegment(glm::mix(pts[i], pts[i + 1], k / 64.0f), a, b));
  return best;
}

}  // namespace tall::rope_test
