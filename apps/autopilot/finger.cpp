#include "finger.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

constexpr float kEdge = 40.0f;        // pixels kept from the screen's edges
constexpr float kMaxStep = 90.0f;     // pixels of drag in one frame
constexpr float kDeadZone = 0.015f;   // world units: close enough, the finger rests
constexpr float kResponse = 0.8f;     // of the remaining way asked for in one frame
constexpr float kLearnFrom = 2.0f;    // pixels: smaller moves say too little about the gain
constexpr float kStill = 1e-4f;       // world units: the head did not move (held at its window's edge)
constexpr float kLearnRate = 0.4f;

}  // namespace

void Finger::learn(PlanePoint head) {
  if (!haveLast_) return;
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(lastMove_[i]) < kLearnFrom) continue;
    const float moved = head[i] - lastHead_[i];
    if (std::fabs(moved) < kStill) continue;
    const float seen = moved / lastMove_[i];
    if ((seen > 0.0f) != (gain_[i] > 0.0f)) {
      // The axis runs the other way round: a clear answer turns it, noise does not.
      if (std::fabs(seen) > 0.25f * std::fabs(gain_[i])) gain_[i] = seen;
      continue;
    }
    const float blended = gain_[i] + kLearnRate * (seen - gain_[i]);
    const float lo = std::fabs(gain_[i]) * 0.25f, hi = std::fabs(gain_[i]) * 4.0f;
    gain_[i] = std::copysign(std::clamp(std::fabs(blended), lo, hi), gain_[i]);
  }
}

void Finger::steer(PlanePoint head, PlanePoint target, Vector2 screen, std::vector<InputEvent>& out, float maxStep) {
  learn(head);
  lastHead_ = head;
  haveLast_ = true;
  lastMove_ = Vector2(0.0f);
  if (!down_) {
    // A finger landing does not move the head; the drag starts on the next frame.
    at_ = screen * 0.5f;
    out.push_back({InputEventKind::PointerDown, at_, Key::None, 0});
    down_ = true;
    return;
  }
  const Vector2 error = target - head;
  Vector2 move(0.0f);
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(error[i]) < kDeadZone) continue;
    move[i] = std::clamp(kResponse * error[i] / gain_[i], -kMaxStep, kMaxStep);
  }
  // A slower finger keeps the drag's direction and shortens it.
  const float length = glm::length(move);
  if (maxStep > 0.0f && length > maxStep) move *= maxStep / length;
  if (move == Vector2(0.0f)) return;
  const Vector2 next = at_ + move;
  if (next.x < kEdge || next.x > screen.x - kEdge || next.y < kEdge || next.y > screen.y - kEdge) {
    lift(out);  // out of room: put it down in the middle again next frame
    return;
  }
  at_ = next;
  lastMove_ = move;
  out.push_back({InputEventKind::PointerMove, at_, Key::None, 0});
}

void Finger::lift(std::vector<InputEvent>& out) {
  if (!down_) return;
  out.push_back({InputEventKind::PointerUp, at_, Key::None, 0});
  down_ = false;
  lastMove_ = Vector2(0.0f);
}

}  // namespace tall
