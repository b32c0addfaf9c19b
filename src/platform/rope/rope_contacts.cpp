#include "platform/rope/rope.h"
#include "platform/rope/rope_geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tall {
namespace {

// Closer than this counts as touching: the sweep stops here and a resting rope, which the
// previous sub-step left exactly on its contact plane, keeps its contact.
constexpr float kTouch = 1e-4f;
// A particle between two touching segments must clear both their planes: a few rounds of
// projection settle it into where they overlap.
constexpr int kContactRounds = 8;

// By memcpy: the web build's standard library (Emscripten 3.1.6) has no std::bit_cast.
bool sameBits(Vector3 a, Vector3 b) {
  static_assert(sizeof(Vector3) == 3 * sizeof(uint32_t));
  uint32_t x[3], y[3];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

}  // namespace

const Vector3* RopeSolver::rememberedNormal(int segment, int colliderIndex) const {
  for (const RememberedContact& r : remembered_)
    if (r.segment == segment && r.collider == colliderIndex) return &r.normal;
  return nullptr;
}

void RopeSolver::rememberContacts() {
  remembered_.clear();
  for (const ContactConstraint& cc : constraints_)
    remembered_.push_back({cc.segment, colliders_[static_cast<size_t>(cc.collider)].index, cc.normal});
}

void RopeSolver::sweepBounds() {
  // Each segment's box over its move in this sub-step, each block's, and the whole rope's.
  // Plain float minima and maxima: the vector forms cost several times more here.
  const size_t segments = positions_.size() - 1;
  const size_t blocks = (segments + kSegmentBlock - 1) / kSegmentBlock;
  sweptLo_.resize(segments);
  sweptHi_.resize(segments);
  blockLo_.resize(blocks);
  blockHi_.resize(blocks);
  const auto lower = [](Vector3 a, Vector3 b) {
    return Vector3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
  };
  const auto upper = [](Vector3 a, Vector3 b) {
    return Vector3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
  };
  Vector3 lo0 = lower(previous_[0], positions_[0]);
  Vector3 hi0 = upper(previous_[0], positions_[0]);
  ropeLo_ = lo0;
  ropeHi_ = hi0;
  for (size_t b = 0; b < blocks; ++b) {
    Vector3 blockLo = lo0, blockHi = hi0;
    const size_t end = std::min(segments, (b + 1) * kSegmentBlock);
    for (size_t i = b * kSegmentBlock; i < end; ++i) {
      const Vector3 lo1 = lower(previous_[i + 1], positions_[i + 1]);
      const Vector3 hi1 = upper(previous_[i + 1], positions_[i + 1]);
      sweptLo_[i] = lower(lo0, lo1);
      sweptHi_[i] = upper(hi0, hi1);
      blockLo = lower(blockLo, lo1);
      blockHi = upper(blockHi, hi1);
      lo0 = lo1;
      hi0 = hi1;
    }
    blockLo_[b] = blockLo;
    blockHi_[b] = blockHi;
    ropeLo_ = lower(ropeLo_, blockLo);
    ropeHi_ = upper(ropeHi_, blockHi);
  }
}

bool RopeSolver::startProximity(size_t ci, int segment, float reach, SegmentProximity& out) {
  // The sub-step's start does not move, so each pair's distance then is worked out once and
  // kept; before that, the collider's bounding sphere rules most pairs out cheaply.
  PairState& state = pairs_[static_cast<size_t>(segment) * colliders_.size() + ci];
  if (state.knownAt != substepId_) {
    const Collider& collider = colliders_[ci];
    Vector3 a0 = previous_[static_cast<size_t>(segment)];
    Vector3 b0 = previous_[static_cast<size_t>(segment) + 1];
    if (state.sphereAt != substepId_) {
      Vector3 d = b0 - a0;
      float l2 = glm::dot(d, d);
      Vector3 centre = collider.def.pose.position;
      float t = l2 > 0.0f ? clamp01(glm::dot(centre - a0, d) / l2) : 0.0f;
      state.sphereAt = substepId_;
      state.sphereGap = glm::length(a0 + d * t - centre) - collider.boundingRadius;
    }
    if (state.sphereGap >= reach) return false;
    SegmentProximity p = segmentProximity(collider.def.shape, collider.def.pose, a0, b0);
    state.knownAt = substepId_;
    state.distance = p.distance;
    state.t = p.t;
    state.normal = p.normal;
    state.point = p.point;
  }
  if (state.distance >= reach) return false;
  out.distance = state.distance;
  out.t = state.t;
  out.normal = state.normal;
  out.point = state.point;
  return true;
}

int RopeSolver::findContacts(bool reportNearMisses) {
  int added = 0;
  const float radius = settings_.particleRadius;
  const float offset = settings_.contactOffset;
  const size_t colliderCount = colliders_.size();
  sweepBounds();
  for (size_t ci = 0; ci < colliderCount; ++ci) {
    const Collider& collider = colliders_[ci];
    if (!collider.def.enabled) continue;
    const RopeShape& shape = collider.def.shape;
    const RopePose& pose = collider.def.pose;
    Vector3 lo = collider.boundsMin - Vector3(radius + offset);
    Vector3 hi = collider.boundsMax + Vector3(radius + offset);
    if (!boundsOverlap(lo, hi, ropeLo_, ropeHi_)) continue;
    forSegmentsNear(lo, hi, [&](size_t ia) {
      const int i = static_cast<int>(ia);
      PairState& state = pairs_[ia * colliderCount + ci];
      if (state.touchingAt == substepId_) return;
      Vector3 a0 = previous_[ia];
      Vector3 b0 = previous_[ia + 1];
      Vector3 a1 = positions_[ia];
      Vector3 b1 = positions_[ia + 1];
      // The same move swept again finds nothing again (near misses are reported from the
      // sub-step's first search only).
      const bool sweptBefore = state.clearAt == substepId_ && sameBits(state.clearA, a1) && sameBits(state.clearB, b1);
      if (sweptBefore && !reportNearMisses) return;
      const auto clear = [&] {
        state.clearAt = substepId_;
        state.clearA = a1;
        state.clearB = b1;
      };
      // Nothing to find unless the segment started within its move (plus the contact offset)
      // of the collider.
      float motion = std::max(glm::length(a1 - a0), glm::length(b1 - b0));
      SegmentProximity start;
      if (!startProximity(ci, i, radius + motion + std::max(offset, kTouch), start)) return clear();

      float gap0 = start.distance - radius;
      SegmentProximity touch = start;
      bool touched = gap0 < kTouch;
      if (touched) {
        // Already touching: usually the rope resting where the last sub-step left it. If the
        // side it is on now is not the side it touched from, it has been forced partly
        // through (a wrap too tight for the chain): keep pushing it back the way it came.
        const Vector3* before = rememberedNormal(i, collider.index);
        if (before && (start.distance <= 0.0f || glm::dot(*before, start.normal) <= 0.0f)) {
          touch.normal = *before;
          touch.point = supportPoint(shape, pose, *before);
        }
      } else if (motion > gap0 - kTouch) {
        touched = sweepSegment(shape, pose, a0, b0, a1, b1, radius, start.distance, motion, kTouch, touch) >= 0.0f;
      }
      RopeContact contact;
      contact.other = collider.index;
      if (touched) {
        state.touchingAt = substepId_;
        ContactConstraint cc;
        cc.segment = i;
        cc.collider = static_cast<int>(ci);
        cc.normal = touch.normal;
        cc.point = touch.point;
        constraints_.push_back(cc);
        ++added;
        // How far past the touch plane the rope has got since: the overlap that the contact now
        // removes (negative), or the clearance if it is moving away.
        contact.distance = std::min(glm::dot(cc.normal, a1 - cc.point), glm::dot(cc.normal, b1 - cc.point)) - radius;
        contact.point = touch.point;
        contact.normal = touch.normal;
        contact.particle = i + (touch.t < 0.5f ? 0 : 1);
      } else {
        clear();
        if (!reportNearMisses || gap0 - motion >= offset) return;
        SegmentProximity end = segmentProximity(shape, pose, a1, b1);
        contact.distance = end.distance - radius;
        contact.point = end.point;
        contact.normal = end.normal;
        contact.particle = i + (end.t < 0.5f ? 0 : 1);
      }
      if (contact.distance < offset) found_.push_back(contact);
    });
  }
  return added;
}

void RopeSolver::solveContacts() {
  // The plane tangent to the collider where a segment touched it has the whole collider behind
  // it, so keeping both ends of the segment in front of it keeps all of the segment out, however
  // the segment turns. The plane stays put for the sub-step: the closest point of a segment that
  // has been pushed into or past a thin branch no longer tells which side it came from.
  const float radius = settings_.particleRadius;
  const size_t last = positions_.size() - 1;
  for (int round = 0; round < kContactRounds; ++round) {
    bool moved = false;
    for (const ContactConstraint& cc : constraints_) {
      size_t ia = static_cast<size_t>(cc.segment);
      for (size_t i : {ia, ia + 1}) {
        if (i == 0 || i == last) continue;  // a pin goes where the game puts it
        Vector3& p = positions_[i];
        float c = glm::dot(cc.normal, p - cc.point) - radius;
        if (c < 0.0f) {
          p -= cc.normal * c;
          moved = true;
        }
      }
    }
    if (!moved) break;
  }
}

}  // namespace tall
