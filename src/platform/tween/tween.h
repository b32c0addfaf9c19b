// Tweens: a value (a float, a 2-vector, a transform's position, rotation or scale) animated from
// its present value to a target over time, with an easing curve, a delay, loops and callbacks.
#pragma once

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/small_function.h"
#include "platform/time/frame_loop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tall {

class Transform;

// Penner's easing curves, as the tweeny library computes them, by the names level data uses.
enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The curve of every tween that names none: fast at first, slowing into the target.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The curve called `name`, spelled as the enum is ("OutBack", "InOutBack", "Linear"); nullopt otherwise.
std::optional<Ease> easeFromName(std::string_view name);
const char* easeName(Ease ease);
// The curve at `t`, clamped to [0, 1]: exactly 0 at 0 and 1 at 1; Back and Elastic leave [0, 1] between.
float evaluateEase(Ease ease, float t);

enum class LoopType : uint8_t {
  Restart,  // every play runs from the start value to the target
  Yoyo,     // plays alternate direction: start to target, then target back to start
};

class TweenEngine;

// A handle to a tween: two ids, copied freely. Once the tween has ended (completed, killed, or its
// target destroyed) every call through the handle does nothing. It must not outlive its engine.
// The setters return the handle, so settings chain: tweenScale(t, 0, 0.5f).setEase(...).setDelay(...).
class Tween {
 public:
  Tween() = default;

  Tween& setEase(Ease ease);
  // Seconds to wait before the tween starts and reads its start value. No effect once started.
  Tween& setDelay(float seconds);
  // Number of plays (-1 or any negative: for ever; 0 counts as 1). With Yoyo each play is one
  // direction, so an even count ends back at the start value.
  Tween& setLoops(int count, LoopType type = LoopType::Restart);
  // Runs on real time, untouched by the clock's time scale (menus shown while play stands still).
  Tween& setUnscaled(bool unscaled = true);
  // Runs after each frame in which the tween wrote its value (not while it waits out its delay).
  Tween& onUpdate(SmallFunction<void()> callback);
  // Runs once, after the final value has been written. A tween that is killed or whose target
  // is destroyed never completes.
  Tween& onComplete(SmallFunction<void()> callback);

  // Stops the tween. With `complete`, it first writes its final value and runs its callbacks.
  void kill(bool complete = false);
  // Running or waiting out its delay, with its target still alive.
  bool isActive() const;

  friend bool operator==(const Tween& a, const Tween& b) = default;

 private:
  friend class TweenEngine;
  Tween(TweenEngine* engine, uint32_t slot, uint32_t generation)
      : engine_(engine), slot_(slot), generation_(generation) {}

  TweenEngine* engine_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

struct TweenRecord;     // private: tween_record.h
struct TweenCallbacks;  // private: tween_record.h

// Every tween of one frame loop. Tweens tick once per frame, after the late ticks, in the order
// they were started, so of two tweens writing the same value the later-started one wins.
// A tween reads its start value when it starts (after its delay), not when it is created;
// one created during a tween callback starts on the next frame.
class TweenEngine {
 public:
  // Hooks the engine into the loop's phase after the late ticks; the destructor unhooks it.
  explicit TweenEngine(FrameLoop& loop);
  ~TweenEngine();
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;

  // A value reached through a getter and a setter. The tween ends silently once `owner`
  // (usually the component that owns the value) is destroyed; with no owner it never dies that way.
  // A duration of 0 or less (or NaN) completes on the first update.
  Tween tweenFloat(SmallFunction<float()> getter, SmallFunction<void(float)> setter, float target,
                   float duration, const Lifetime* owner = nullptr);
  Tween tweenVector2(SmallFunction<Vector2()> getter, SmallFunction<void(Vector2)> setter, Vector2 target,
                     float duration, const Lifetime* owner = nullptr);

  // Transform tweens end silently when the transform's scene object is destroyed.
  Tween tweenPosition(Transform& target, Vector3 worldPosition, float duration);
  Tween tweenLocalPosition(Transform& target, Vector3 localPosition, float duration);
  // Turns the world rotation the shortest way to the rotation of these Euler angles (degrees).
  Tween tweenRotation(Transform& target, Vector3 worldEulerDegrees, float duration);
  // Turns the local rotation the shortest way to the rotation of these Euler angles (degrees).
  Tween tweenLocalRotation(Transform& target, Vector3 localEulerDegrees, float duration);
  Tween tweenLocalScale(Transform& target, Vector3 scale, float duration);
  // The same `scale` on all three axes.
  Tween tweenLocalScale(Transform& target, float scale, float duration);
  // A transform's scale, in the game's words, is always its local scale (a world scale cannot be set).
  Tween tweenScale(Transform& target, Vector3 scale, float duration) { return tweenLocalScale(target, scale, duration); }
  Tween tweenScale(Transform& target, float scale, float duration) { return tweenLocalScale(target, scale, duration); }

  // Jitters the local rotation around the rotation it has when the shake starts, about
  // `vibrato` times a second, up to `strengthDegrees` per axis (Euler offsets). Each swing heads
  // roughly opposite the last one, turned by up to `randomness` degrees (0: straight back and forth).
  // With `fadeOut` the swings shrink to nothing; in every case the shake ends exactly on the
  // start rotation. Easing does not apply to a shake; loops replay it.
  Tween shakeRotation(Transform& target, float duration, Vector3 strengthDegrees, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);
  // The same strength on all three axes.
  Tween shakeRotation(Transform& target, float duration, float strengthDegrees, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true) {
    return shakeRotation(target, duration, Vector3(strengthDegrees), vibrato, randomness, fadeOut);
  }

  // Kills, without completing, every tween tied to this transform's scene object; returns how many.
  int killAll(const Transform& target);
  // Kills, without completing, every tween whose owner (or whose transform's object) this is.
  int killAll(const Lifetime& owner);
  void killAll();
  // Tweens running or waiting out a delay. One whose target was destroyed counts until the next update.
  int activeCount() const { return activeCount_; }

  // Shakes draw their directions from the engine's own random stream; the same seed replays them.
  void setSeed(uint64_t seed);

  // One tween step of these scaled and unscaled seconds; the frame hook calls it with the clock's.
  void update(float deltaTime, float unscaledDeltaTime);

 private:
  friend class Tween;

  Tween add(TweenRecord&& record);
  TweenRecord* find(uint32_t slot, uint32_t generation);
  const TweenRecord* find(uint32_t slot, uint32_t generation) const;
  TweenCallbacks& callbacksOf(TweenRecord& record);
  void step(size_t index, float deltaTime, float unscaledDeltaTime);
  void begin(size_t index);
  void finish(size_t index);
  void runUpdateCallback(size_t index);
  void retire(TweenRecord& record);
  void kill(uint32_t slot, uint32_t generation, bool complete);
  void compact();
  float nextRandom01();

  FrameLoop* loop_;
  int hookId_ = 0;
  std::vector<TweenRecord> tweens_;  // in start order; ended ones are swept out after each update
  struct Slot {
    uint32_t index = 0;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  // Callbacks and getters sit apart from the records, at stable addresses, so that a callback
  // may start tweens (growing these vectors) while it runs.
  std::vector<std::unique_ptr<TweenCallbacks>> callbacks_;
  std::vector<uint32_t> freeCallbacks_;
  int activeCount_ = 0;
  int endedCount_ = 0;
  bool updating_ = false;
  uint64_t random_ = 0;
};

}  // namespace tall
