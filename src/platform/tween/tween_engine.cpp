#include "platform/core/scene_object.h"
#include "platform/tween/shake.h"
#include "platform/tween/tween_record.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace tall {
namespace {

constexpr uint64_t kDefaultShakeSeed = 0x5EED7A11C0FFEEULL;
// Frame times summed in floats drift by a few ulps: 30 frames of 1/60 s may add up to a hair under
// 0.5 s. A delay or a play that is this close to its end counts as over, so it ends on the frame the
// game expects and not one frame late.
constexpr float kTimeSlack = 1e-5f;

// Negative and NaN durations and delays from level data mean "none", not a hang or a crash.
float nonNegative(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

// ---- the handle ----

Tween& Tween::setEase(Ease ease) {
  if (engine_) {
    if (TweenRecord* r = engine_->find(slot_, generation_)) r->ease = ease;
  }
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  if (engine_) {
    if (TweenRecord* r = engine_->find(slot_, generation_); r && !r->started) r->delay = nonNegative(seconds);
  }
  return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
  if (engine_) {
    if (TweenRecord* r = engine_->find(slot_, generation_)) {
      r->loops = count < 0 ? -1 : (count == 0 ? 1 : count);
      r->loopType = type;
    }
  }
  return *this;
}

Tween& Tween::setUnscaled(bool unscaled) {
  if (engine_) {
    if (TweenRecord* r = engine_->find(slot_, generation_)) r->unscaled = unscaled;
  }
  return *this;
}

Tween& Tween::onUpdate(SmallFunction<void()> callback) {
  if (engine_) {
    if (TweenRecord* r = engine_->find(slot_, generation_)) engine_->callbacksOf(*r).onUpdate = std::move(callback);
  }
  return *this;
}

Tween& Tween::onComplete(SmallFunction<void()> callback) {
  if (engine_) {
    if (TweenRecord* r = engine_->find(slot_, generation_)) engine_->callbacksOf(*r).onComplete = std::move(callback);
  }
  return *this;
}

void Tween::kill(bool complete) {
  if (engine_) engine_->kill(slot_, generation_, complete);
}

bool Tween::isActive() const {
  if (!engine_) return false;
  const TweenRecord* r = engine_->find(slot_, generation_);
  return r && r->targetAlive();
}

// ---- the engine ----

TweenEngine::TweenEngine(FrameLoop& loop) : loop_(&loop), random_(kDefaultShakeSeed) {
  hookId_ = loop.addHook(FramePhase::AfterLateTicks, [this] {
    const Clock& clock = loop_->clock();
    update(clock.deltaTime(), clock.unscaledDeltaTime());
  });
}

TweenEngine::~TweenEngine() { loop_->removeHook(hookId_); }

void TweenEngine::setSeed(uint64_t seed) { random_ = seed != 0 ? seed : kDefaultShakeSeed; }

float TweenEngine::nextRandom01() { return nextShakeRandom01(random_); }

TweenRecord* TweenEngine::find(uint32_t slot, uint32_t generation) {
  if (slot >= slots_.size() || slots_[slot].generation != generation) return nullptr;
  TweenRecord& r = tweens_[slots_[slot].index];
  return r.ended ? nullptr : &r;
}

const TweenRecord* TweenEngine::find(uint32_t slot, uint32_t generation) const {
  return const_cast<TweenEngine*>(this)->find(slot, generation);
}

TweenCallbacks& TweenEngine::callbacksOf(TweenRecord& r) {
  if (r.callbacks == kNoCallbacks) {
    if (freeCallbacks_.empty()) {
      r.callbacks = static_cast<uint32_t>(callbacks_.size());
      callbacks_.push_back(std::make_unique<TweenCallbacks>());
      // Room for every one of them to come free, so that ending tweens never allocates.
      freeCallbacks_.reserve(callbacks_.capacity());
    } else {
      r.callbacks = freeCallbacks_.back();
      freeCallbacks_.pop_back();
    }
  }
  return *callbacks_[r.callbacks];
}

Tween TweenEngine::add(TweenRecord&& record) {
  uint32_t slot;
  if (freeSlots_.empty()) {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
    freeSlots_.reserve(slots_.capacity());
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  record.slot = slot;
  record.duration = nonNegative(record.duration);
  slots_[slot].index = static_cast<uint32_t>(tweens_.size());
  tweens_.push_back(std::move(record));
  ++activeCount_;
  return Tween(this, slot, slots_[slot].generation);
}

Tween TweenEngine::tweenFloat(SmallFunction<float()> getter, SmallFunction<void(float)> setter, float target,
                              float duration, const Lifetime* owner) {
  TweenRecord r;
  r.kind = TweenKind::Float;
  r.to.x = target;
  r.duration = duration;
  if (owner) r.token = owner->lifeToken();
  Tween handle = add(std::move(r));
  TweenCallbacks& cb = callbacksOf(tweens_.back());
  cb.getFloat = std::move(getter);
  cb.setFloat = std::move(setter);
  return handle;
}

Tween TweenEngine::tweenVector2(SmallFunction<Vector2()> getter, SmallFunction<void(Vector2)> setter,
                                Vector2 target, float duration, const Lifetime* owner) {
  TweenRecord r;
  r.kind = TweenKind::Vector2;
  r.to = Vector4(target, 0.0f, 0.0f);
  r.duration = duration;
  if (owner) r.token = owner->lifeToken();
  Tween handle = add(std::move(r));
  TweenCallbacks& cb = callbacksOf(tweens_.back());
  cb.getVector2 = std::move(getter);
  cb.setVector2 = std::move(setter);
  return handle;
}

namespace {

TweenRecord transformRecord(TweenKind kind, Transform& target, Vector4 to, float duration) {
  TweenRecord r;
  r.kind = kind;
  r.transform = &target;
  r.token = target.object().lifeToken();
  r.to = to;
  r.duration = duration;
  return r;
}

}  // namespace

Tween TweenEngine::tweenPosition(Transform& target, Vector3 worldPosition, float duration) {
  return add(transformRecord(TweenKind::Position, target, Vector4(worldPosition, 0.0f), duration));
}

Tween TweenEngine::tweenLocalPosition(Transform& target, Vector3 localPosition, float duration) {
  return add(transformRecord(TweenKind::LocalPosition, target, Vector4(localPosition, 0.0f), duration));
}

Tween TweenEngine::tweenRotation(Transform& target, Vector3 worldEulerDegrees, float duration) {
  return add(transformRecord(TweenKind::Rotation, target, toVector4(eulerToRotation(worldEulerDegrees)), duration));
}

Tween TweenEngine::tweenLocalRotation(Transform& target, Vector3 localEulerDegrees, float duration) {
  return add(
      transformRecord(TweenKind::LocalRotation, target, toVector4(eulerToRotation(localEulerDegrees)), duration));
}

Tween TweenEngine::tweenLocalScale(Transform& target, Vector3 scale, float duration) {
  return add(transformRecord(TweenKind::LocalScale, target, Vector4(scale, 0.0f), duration));
}

Tween TweenEngine::tweenLocalScale(Transform& target, float scale, float duration) {
  return tweenLocalScale(target, Vector3(scale), duration);
}

Tween TweenEngine::shakeRotation(Transform& target, float duration, Vector3 strengthDegrees, int vibrato,
                                 float randomness, bool fadeOut) {
  TweenRecord r = transformRecord(TweenKind::ShakeRotation, target, Vector4(strengthDegrees, 0.0f), duration);
  r.turn = Vector4(static_cast<float>(vibrato), randomness, fadeOut ? 1.0f : 0.0f, 0.0f);
  return add(std::move(r));
}

// ---- ending ----

void TweenEngine::retire(TweenRecord& r) {
  if (r.ended) return;
  r.ended = true;
  --activeCount_;
  ++endedCount_;
}

int TweenEngine::killAll(const Transform& target) { return killAll(static_cast<const Lifetime&>(target.object())); }

int TweenEngine::killAll(const Lifetime& owner) {
  const LifeToken* token = owner.lifeToken().get();
  int killed = 0;
  for (TweenRecord& r : tweens_) {
    if (!r.ended && r.token.get() == token) {
      retire(r);
      ++killed;
    }
  }
  return killed;
}

void TweenEngine::killAll() {
  for (TweenRecord& r : tweens_) retire(r);
}

void TweenEngine::kill(uint32_t slot, uint32_t generation, bool complete) {
  TweenRecord* r = find(slot, generation);
  if (!r) return;
  if (!complete || !r->targetAlive()) {
    retire(*r);
    return;
  }
  size_t index = slots_[slot].index;
  if (!r->started) {
    begin(index);
    if (tweens_[index].ended) return;  // its getter killed it
  }
  finish(index);
}

void TweenEngine::compact() {
  size_t kept = 0;
  for (size_t i = 0; i < tweens_.size(); ++i) {
    TweenRecord& r = tweens_[i];
    if (r.ended) {
      ++slots_[r.slot].generation;  // every handle to this tween goes stale
      freeSlots_.push_back(r.slot);
      if (r.callbacks != kNoCallbacks) {
        callbacks_[r.callbacks]->clear();
        freeCallbacks_.push_back(r.callbacks);
      }
      continue;
    }
    if (kept != i) tweens_[kept] = std::move(r);
    slots_[tweens_[kept].slot].index = static_cast<uint32_t>(kept);
    ++kept;
  }
  tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(kept), tweens_.end());
  endedCount_ = 0;
}

// ---- running ----

// Records are re-read by index after every call into game code: a callback may start tweens,
// which can move the records.
void TweenEngine::begin(size_t index) {
  TweenRecord& r = tweens_[index];
  r.started = true;
  switch (r.kind) {
    case TweenKind::Float: {
      TweenCallbacks* cb = callbacks_[r.callbacks].get();
      float start = cb->getFloat ? cb->getFloat() : 0.0f;
      tweens_[index].from.x = start;
      break;
    }
    case TweenKind::Vector2: {
      TweenCallbacks* cb = callbacks_[r.callbacks].get();
      Vector2 start = cb->getVector2 ? cb->getVector2() : Vector2(0.0f);
      tweens_[index].from = Vector4(start, 0.0f, 0.0f);
      break;
    }
    case TweenKind::ShakeRotation: {
      readTransformStart(r);
      ShakeSettings s{r.duration, Vector3(r.to), static_cast<int>(r.turn.x), r.turn.y, r.turn.z != 0.0f};
      buildShakePoints(s, random_, callbacksOf(r).shakePoints);
      break;
    }
    default: readTransformStart(r); break;
  }
}

void TweenEngine::runUpdateCallback(size_t index) {
  uint32_t c = tweens_[index].callbacks;
  if (c == kNoCallbacks) return;
  TweenCallbacks* cb = callbacks_[c].get();  // stable while it runs: slots are freed only by compact()
  if (cb->onUpdate) cb->onUpdate();
}

namespace {

void writeValue(const TweenRecord& r, float t, float e, const TweenCallbacks* cb) {
  switch (r.kind) {
    case TweenKind::Float:
      if (cb->setFloat) cb->setFloat(lerp(r.from.x, r.to.x, e));
      break;
    case TweenKind::Vector2:
      if (cb->setVector2) cb->setVector2(glm::mix(Vector2(r.from), Vector2(r.to), e));
      break;
    default: writeTransform(r, t, e, cb); break;
  }
}

void writeFinalValue(const TweenRecord& r, const TweenCallbacks* cb) {
  const Vector4& v = r.endsAtStart() ? r.from : r.to;
  switch (r.kind) {
    case TweenKind::Float:
      if (cb->setFloat) cb->setFloat(v.x);
      break;
    case TweenKind::Vector2:
      if (cb->setVector2) cb->setVector2(Vector2(v));
      break;
    default: writeTransformFinal(r); break;
  }
}

}  // namespace

void TweenEngine::finish(size_t index) {
  // Ended before anything runs: a kill from its own callbacks is then a no-op, never a second finish.
  retire(tweens_[index]);
  {
    const TweenRecord& r = tweens_[index];
    const TweenCallbacks* cb = r.callbacks == kNoCallbacks ? nullptr : callbacks_[r.callbacks].get();
    writeFinalValue(r, cb);
  }
  runUpdateCallback(index);
  uint32_t c = tweens_[index].callbacks;
  if (c == kNoCallbacks) return;
  // Moved out first: it runs once, and may safely set new callbacks or start tweens.
  SmallFunction<void()> done = std::move(callbacks_[c]->onComplete);
  callbacks_[c]->onComplete = nullptr;
  if (done) done();
}

void TweenEngine::step(size_t index, float deltaTime, float unscaledDeltaTime) {
  TweenRecord* r = &tweens_[index];
  if (r->ended) return;
  if (!r->targetAlive()) {
    retire(*r);  // its target is gone: no value, no callbacks
    return;
  }
  float dt = r->unscaled ? unscaledDeltaTime : deltaTime;
  bool justStarted = false;
  if (!r->started) {
    r->delay -= dt;
    if (r->delay > kTimeSlack) return;
    dt = std::max(0.0f, -r->delay);  // the part of this frame after the delay ran out
    r->delay = 0.0f;
    begin(index);
    r = &tweens_[index];
    if (r->ended) return;
    justStarted = true;
  }
  if (dt <= 0.0f && !justStarted && r->duration > 0.0f) return;  // time stands still: nothing moves

  r->elapsed += dt;
  if (r->duration <= 0.0f) {
    finish(index);
    return;
  }
  if (r->elapsed + kTimeSlack >= r->duration) {
    // Whole plays in one go, so a long frame over a short looping tween costs no more than a short one.
    double plays = std::floor((static_cast<double>(r->elapsed) + kTimeSlack) / r->duration);
    if (r->loops >= 0 && r->playsDone + plays >= r->loops) {
      r->playsDone = r->loops;
      finish(index);
      return;
    }
    // A tween that loops for ever needs only the parity of its plays (the yoyo direction).
    r->playsDone = r->loops < 0 ? (r->playsDone + static_cast<int32_t>(std::fmod(plays, 2.0))) & 1
                                : r->playsDone + static_cast<int32_t>(plays);
    r->elapsed = std::clamp(static_cast<float>(r->elapsed - plays * r->duration), 0.0f, r->duration);
  }
  float t = r->elapsed / r->duration;
  if (r->loopType == LoopType::Yoyo && (r->playsDone & 1)) t = 1.0f - t;
  const TweenCallbacks* cb = r->callbacks == kNoCallbacks ? nullptr : callbacks_[r->callbacks].get();
  writeValue(*r, t, evaluateEase(r->ease, t), cb);
  runUpdateCallback(index);
}

void TweenEngine::update(float deltaTime, float unscaledDeltaTime) {
  assert(!updating_ && "a tween callback must not run the tween update");
  updating_ = true;
  deltaTime = nonNegative(deltaTime);
  unscaledDeltaTime = nonNegative(unscaledDeltaTime);
  // Tweens started by callbacks during this pass are appended and wait for the next frame.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) step(i, deltaTime, unscaledDeltaTime);
  updating_ = false;
  if (endedCount_ > 0) compact();
}

}  // namespace tall
