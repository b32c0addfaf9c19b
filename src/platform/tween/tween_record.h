// The engine's plain record of one tween, and the per-kind rules for reading, writing and
// finishing its value.
#pragma once

#include "platform/tween/tween.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tall {

enum class TweenKind : uint8_t {
  Float,
  Vector2,
  Position,
  LocalPosition,
  Rotation,
  LocalRotation,
  LocalScale,
  ShakeRotation,
};

inline constexpr uint32_t kNoCallbacks = 0xFFFFFFFFu;

// Everything a tween may call. Most tweens of transforms have none, and then no slot.
struct TweenCallbacks {
  SmallFunction<float()> getFloat;
  SmallFunction<void(float)> setFloat;
  SmallFunction<Vector2()> getVector2;
  SmallFunction<void(Vector2)> setVector2;
  SmallFunction<void()> onUpdate;
  SmallFunction<void()> onComplete;
  std::vector<Vector3> shakePoints;  // Euler offsets the shake swings through, the last one zero

  void clear();
};

// Values by kind: vectors and floats use the leading components of `from` and `to`; rotations
// keep quaternions there (x, y, z, w) and in `turn` the axis and angle (radians) from start to target.
// A shake keeps its strength in `to` and, in `turn`, vibrato, randomness and the fade flag.
struct TweenRecord {
  Vector4 from{0.0f};
  Vector4 to{0.0f};
  Vector4 turn{0.0f};
  Transform* transform = nullptr;
  std::shared_ptr<LifeToken> token;  // null: nothing can die under this tween
  float duration = 0.0f;
  float elapsed = 0.0f;  // within the current play
  float delay = 0.0f;    // left to wait before the start
  int32_t loops = 1;     // negative: for ever
  int32_t playsDone = 0;
  uint32_t slot = 0;
  uint32_t callbacks = kNoCallbacks;
  TweenKind kind = TweenKind::Float;
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  bool started = false;
  bool ended = false;
  bool unscaled = false;

  bool targetAlive() const { return !token || token->alive; }
  // An even number of yoyo plays comes home to the start value.
  bool endsAtStart() const { return loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0; }
};

inline Vector4 toVector4(Quaternion q) { return Vector4(q.x, q.y, q.z, q.w); }
inline Quaternion toQuaternion(Vector4 v) { return Quaternion(v.w, v.x, v.y, v.z); }

// Reads the start value from the target (transform kinds only; getters are the engine's to call).
void readTransformStart(TweenRecord& r);
// Sets up a rotation from `current` towards the target quaternion already in `r.to`.
void beginTurn(TweenRecord& r, Quaternion current);
// Writes the transform value at eased progress `e` (raw progress `t` for shakes).
void writeTransform(const TweenRecord& r, float t, float e, const TweenCallbacks* callbacks);
// Writes the exact final value to the transform.
void writeTransformFinal(const TweenRecord& r);

}  // namespace tall
