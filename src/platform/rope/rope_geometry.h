// Distances between a rope segment and a collider, and the collider's world bounds.
#pragma once

#include "platform/rope/rope.h"

#include <algorithm>

namespace tall {

// How a segment (a line of no thickness) sits against a collider at its closest.
struct SegmentProximity {
  float distance = 0.0f;  // signed: negative when the segment enters the collider
  Vector3 normal{0.0f};   // out of the collider, towards the segment
  Vector3 point{0.0f};    // on the collider's surface
  float t = 0.0f;         // the segment's closest point is a + t (b - a)
};

// The pose's rotation must be normalised (the solver stores it so).
SegmentProximity segmentProximity(const RopeShape& shape, const RopePose& pose, Vector3 a, Vector3 b);

// Sweeps a segment moving linearly from (a0, b0) to (a1, b1), starting `distance0` (its
// proximity distance at the start) from the collider, and returns the first moment in [0, 1]
// at which that distance falls within `tolerance` of `level`; -1 if it never does. `motion` is
// the farther of the two ends' moves.
float sweepSegment(const RopeShape& shape, const RopePose& pose, Vector3 a0, Vector3 b0, Vector3 a1, Vector3 b1,
                   float level, float distance0, float motion, float tolerance, SegmentProximity& at);

// The collider's farthest point along `dir` (a unit vector): the plane through it with normal
// `dir` has the whole collider behind it.
Vector3 supportPoint(const RopeShape& shape, const RopePose& pose, Vector3 dir);

void shapeBounds(const RopeShape& shape, const RopePose& pose, Vector3& lo, Vector3& hi);

inline bool boundsOverlap(Vector3 lo1, Vector3 hi1, Vector3 lo2, Vector3 hi2) {
  return lo1.x <= hi2.x && lo2.x <= hi1.x && lo1.y <= hi2.y && lo2.y <= hi1.y && lo1.z <= hi2.z &&
         lo2.z <= hi1.z;
}

// Segments are culled against a collider's box by blocks of this many first.
inline constexpr size_t kSegmentBlock = 8;

template <class F>
void RopeSolver::forSegmentsNear(Vector3 lo, Vector3 hi, F&& f) const {
  const size_t segments = sweptLo_.size();
  for (size_t b = 0; b < blockLo_.size(); ++b) {
    if (!boundsOverlap(lo, hi, blockLo_[b], blockHi_[b])) continue;
    const size_t end = std::min(segments, (b + 1) * kSegmentBlock);
    for (size_t i = b * kSegmentBlock; i < end; ++i) {
      if (boundsOverlap(lo, hi, sweptLo_[i], sweptHi_[i])) f(i);
    }
  }
}

// Closest points of segments p1-q1 and p2-q2: p1 + s (q1 - p1) and p2 + t (q2 - p2).
void closestSegmentParams(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2, float& s, float& t);

}  // namespace tall
