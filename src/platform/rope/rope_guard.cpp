#include "platform/rope/rope.h"
#include "platform/rope/rope_geometry.h"

#include <algorithm>

namespace tall {
namespace {

// The contacts keep the rope's axis a whole particle radius off every collider; an axis that
// gets within half of that has not been held by them (two contacts fighting over one particle
// in a wrap too tight for the chain) and is on its way through.
constexpr float kGuardDepth = 0.5f;
constexpr int kGuardPasses = 8;

}  // namespace

void RopeSolver::guardAgainstCrossing() {
  // Last line of defence, after the solve: every segment's move over the sub-step is swept
  // again, and a segment that would sink into a collider is stopped where it reached the guard
  // depth, by pulling both its ends back along their own paths. Pulling a particle back changes
  // its other segment's path, so the check repeats; particles only ever move back towards
  // where they started, which were clear.
  const size_t n = positions_.size();
  const float level = settings_.particleRadius * kGuardDepth;
  solved_ = positions_;
  progress_.assign(n, 1.0f);
  for (int pass = 0; pass < kGuardPasses; ++pass) {
    bool pulled = false;
    sweepBounds();
    for (size_t ci = 0; ci < colliders_.size(); ++ci) {
      const Collider& collider = colliders_[ci];
      Vector3 lo = collider.boundsMin - Vector3(level);
      Vector3 hi = collider.boundsMax + Vector3(level);
      if (!collider.def.enabled || !boundsOverlap(lo, hi, ropeLo_, ropeHi_)) continue;
      const RopeShape& shape = collider.def.shape;
      const RopePose& pose = collider.def.pose;
      forSegmentsNear(lo, hi, [&](size_t i) {
        Vector3 a0 = previous_[i];
        Vector3 b0 = previous_[i + 1];
        Vector3 a1 = positions_[i];
        Vector3 b1 = positions_[i + 1];
        float motion = std::max(glm::length(a1 - a0), glm::length(b1 - b0));
        if (motion <= 0.0f) return;
        SegmentProximity start;
        // Out of reach, or already that deep at the start (a collider put onto the rope):
        // nothing to keep.
        if (!startProximity(ci, static_cast<int>(i), level + motion, start) || start.distance <= level) return;
        SegmentProximity at;
        float s = sweepSegment(shape, pose, a0, b0, a1, b1, level, start.distance, motion, 1e-5f, at);
        if (s < 0.0f) return;
        for (size_t k : {i, i + 1}) {
          if (k == 0 || k == n - 1) continue;  // a pin goes where the game puts it
          progress_[k] *= s;
          positions_[k] = glm::mix(previous_[k], solved_[k], progress_[k]);
          pulled = true;
        }
      });
    }
    if (!pulled) break;
  }
}

}  // namespace tall
