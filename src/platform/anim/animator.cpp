/*
 * Runs a controller's state machine on a scene object: once per tick it takes at most one
 * triggered transition, moves time along the current state's clip, poses the objects the clip's
 * tracks name, then fires the events that were passed. Setting a trigger only queues it, and the
 * next update looks at the queue. Entering a state by any route raises a serial number, which the
 * event code compares to notice that a handler has changed the state under it. The controller
 * loads on first need.
 */
#include "platform/anim/anim.h"

#include "platform/core/scene_object.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>

namespace tall {

namespace {
// A huge frame over a tiny looping clip would otherwise spin; the pose still lands where it should.
constexpr int kMaxLoopsPerUpdate = 1000;

std::string seconds(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g s", static_cast<double>(t));
  return buf;
}
// Room for a trigger's name, so that a longer one set later reuses the string.
constexpr size_t kTriggerRoom = 32;

}  // namespace

void Animator::declareFields(FieldList<Animator>& fields) { fields.field("controller", &Animator::controller); }

// A null controller, or one without states, leaves the animator idle until this is called again,
// since ensureController gives up while loadFailed_ is set. Pending triggers survive the swap.
void Animator::setController(std::shared_ptr<const AnimController> asset) {
  triggers_.reserve(4);
  asset_ = std::move(asset);
  loadFailed_ = !asset_ || asset_->states.empty();
  if (loadFailed_) {
    asset_.reset();
    state_ = -1;
    return;
  }
  enterState(asset_->initial);
}

void Animator::setTrigger(std::string_view name) {
  if (isTriggerPending(name)) return;
  // Strings past the pending ones keep their room from earlier triggers: setting the same few
  // triggers over and over allocates nothing.
  if (pendingTriggers_ == triggers_.size()) triggers_.emplace_back().reserve(kTriggerRoom);
  triggers_[pendingTriggers_++].assign(name);
}

void Animator::resetTrigger(std::string_view name) {
  // Kept in the order they were set; the reset ones move behind, their strings kept for reuse.
  size_t kept = 0;
  // With A, B, C pending, resetting A swaps B and then C forward, giving B, C, A with two pending;
  // A's string is now spare room.
  for (size_t i = 0; i < pendingTriggers_; ++i) {
    if (triggers_[i] == name) continue;
    if (i != kept) std::swap(triggers_[i], triggers_[kept]);
    ++kept;
  }
  pendingTriggers_ = kept;
}

bool Animator::isTriggerPending(std::string_view name) const {
  const auto pending = triggers_.begin() + static_cast<std::ptrdiff_t>(pendingTriggers_);
  return std::find(triggers_.begin(), pending, name) != pending;
}

// Playing the state that is already current restarts it from time 0; an unknown name leaves the
// current state running.
bool Animator::play(std::string_view stateName) {
  if (!ensureController()) return false;
  const int index = asset_->stateIndex(stateName);
  if (index < 0) {
    logError("animator on " + object().transform().path() + ": " + asset_->file + " has no state " +
             std::string(stateName));
    return false;
  }
  enterState(index);
  return true;
}

const std::string& Animator::currentStateName() const {
  static const std::string kNone;
  return asset_ && state_ >= 0 ? asset_->states[static_cast<size_t>(state_)].name : kNone;
}

// The whole part counts finished loops: two loops and 0.5 s into a 2 s clip give 2.25. A clip of
// no length reads 0 until its first update and 1 afterwards, which avoids dividing by zero.
float Animator::normalizedTime() const {
  if (!asset_ || state_ < 0) return 0.0f;
  const float length = asset_->states[static_cast<size_t>(state_)].clip->length;
  if (length <= 0.0f) return atStart_ ? 0.0f : 1.0f;
  return static_cast<float>(loops_) + time_ / length;
}

void Animator::onTick() {
  if (AnimationSystem* system = currentAnimationSystem()) update(system->clock().deltaTime());
}

// A missing or unloadable asset is remembered, so it is not tried again every tick. A missing
// animation system is not, so loading is tried again on the next call.
bool Animator::ensureController() {
  if (asset_) return true;
  if (loadFailed_) return false;
  if (controller.empty()) {
    warnOnce("controller", "animator on " + object().transform().path() + ": no controller asset is set");
    loadFailed_ = true;
    return false;
  }
  AnimationSystem* system = currentAnimationSystem();
  if (!system) return false;
  std::string error;
  std::shared_ptr<const AnimController> asset = system->controllers().get(controller, &error);
  if (!asset) {
    logError("animator on " + object().transform().path() + ": " + error);
    loadFailed_ = true;
    return false;
  }
  setController(std::move(asset));
  return true;
}

void Animator::enterState(int index) {
  state_ = index;
  time_ = 0.0f;
  loops_ = 0;
  atStart_ = true;
  ++stateSerial_;
}

// Transitions are tried in the controller's order, not the order the triggers were set, and the
// first match wins. Only its trigger is used up; the others stay pending, even those the current
// state has no transition for.
bool Animator::consumeTrigger() {
  const std::string& current = asset_->states[static_cast<size_t>(state_)].name;
  for (const AnimTransition& t : asset_->transitions) {
    if (t.from != "Any" && t.from != current) continue;
    if (!isTriggerPending(t.trigger)) continue;
    resetTrigger(t.trigger);
    enterState(asset_->stateIndex(t.to));
    return true;
  }
  return false;
}

void Animator::update(float deltaTime) {
  if (!enabled() || !ensureController()) return;
  consumeTrigger();
  // Read after consumeTrigger, which may have changed the state.
  const AnimState& state = asset_->states[static_cast<size_t>(state_)];
  const AnimClip& clip = *state.clip;
  const float length = clip.length;
  // Time never runs backwards; a negative speed holds the clip still.
  const float step = std::max(0.0f, deltaTime * state.speed);

  struct Span {
    float from;
    float to;
    bool includeFrom;
  };
  // Nearly always one or two spans: those stay on the stack; only many loops in one update
  // (a huge step) spill over into the heap.
  struct Spans {
    Span first[4];
    size_t count = 0;
    std::vector<Span> more;
    void push_back(Span s) {
      if (count < 4) {
        first[count++] = s;
      } else {
        more.push_back(s);
      }
    }
  } spans;
  // Time stops at the clip's end. Later updates then give a span from the end to the end with its
  // start left out, so the last events do not fire again.
  if (length <= 0.0f || !state.loop) {
    const float from = time_;
    time_ = std::min(length, time_ + step);
    spans.push_back({from, time_, atStart_});
    atStart_ = false;
  } else {
    float remaining = step;
    // For a 1 s clip at 0.75 with a step of 0.5, this records 0.75 to 1, counts a loop, then
    // records 0 to 0.25 with its start included.
    for (int i = 0; i < kMaxLoopsPerUpdate; ++i) {
      if (time_ + remaining < length) {
        spans.push_back({time_, time_ + remaining, atStart_});
        time_ += remaining;
        atStart_ = false;
        break;
      }
      spans.push_back({time_, length, atStart_});
      remaining -= length - time_;
      time_ = 0.0f;
      ++loops_;
      // Events at 0 belong to the next loop, which has begun only once time moves on.
      atStart_ = true;
      if (remaining <= 0.0f) break;
    }
  }

  const std::shared_ptr<const AnimController> keep = asset_;  // an event may swap the controller
  // Taken after consumeTrigger, so only a state change made by an event handler ends the loop
  // below; the old clip's remaining spans are then dropped.
  const uint32_t serial = stateSerial_;
  // The pose comes before the events, so handlers see the objects where this update put them.
  applyPose();
  for (size_t i = 0; i < spans.count + spans.more.size(); ++i) {
    if (stateSerial_ != serial) break;
    const Span& s = i < spans.count ? spans.first[i] : spans.more[i - spans.count];
    fireEvents(s.from, s.to, s.includeFrom, serial);
  }
}

void Animator::applyPose() {
  const AnimState& state = asset_->states[static_cast<size_t>(state_)];
  const AnimClip& clip = *state.clip;
  for (const AnimTrack& track : clip.tracks) {
    SceneObject* target = resolve(track.path);
    if (!target) {
      warnOnce("path\n" + clip.name + "\n" + track.path,
               "animator on " + object().transform().path() + ": clip " + clip.name + ": no object at \"" +
                   track.path + "\"; its track is skipped");
      continue;
    }
    Transform& t = target->transform();
    switch (track.property) {
      case AnimProperty::LocalPosition:
        t.setLocalPosition(Vector3(sampleTrack(track, time_)));
        break;
      case AnimProperty::LocalRotation:
        t.setLocalRotation(sampleRotationTrack(track, time_));
        break;
      case AnimProperty::LocalScale:
        t.setLocalScale(Vector3(sampleTrack(track, time_)));
        break;
      case AnimProperty::Active: {
        // Sampling does not blend this property, so the value is that of the last key reached.
        const bool active = sampleTrack(track, time_).x > 0.5f;
        if (target->activeSelf() != active) target->setActive(active);
        break;
      }
      case AnimProperty::Color: {
        ColorTarget* colorTarget = nullptr;
        for (const auto& c : target->components()) {
          if ((colorTarget = dynamic_cast<ColorTarget*>(c.get()))) break;
        }
        if (colorTarget) {
          colorTarget->setAnimatedColor(sampleTrack(track, time_));
        } else {
          warnOnce("color\n" + clip.name + "\n" + track.path,
                   "animator on " + object().transform().path() + ": clip " + clip.name + ": \"" + track.path +
                       "\" has no component that takes a colour; its track is skipped");
        }
        break;
      }
    }
  }
}

void Animator::fireEvents(float from, float to, bool includeFrom, uint32_t serial) {
  const AnimClip& clip = *asset_->states[static_cast<size_t>(state_)].clip;
  // Keeps the clip and its event list alive if a handler replaces the controller during the walk.
  const std::shared_ptr<const AnimController> keep = asset_;
  for (const AnimEvent& e : clip.events) {
    if (stateSerial_ != serial) return;
    const bool after = includeFrom ? e.time >= from : e.time > from;
    if (after && e.time <= to) dispatch(e);
  }
}

void Animator::dispatch(const AnimEvent& event) {
  // A handler may add or destroy components of the object; walk a copy, by handle.
  std::vector<std::pair<Handle<Component>, AnimationEventReceiver*>> receivers;
  for (const auto& c : object().components()) {
    if (auto* r = dynamic_cast<AnimationEventReceiver*>(c.get())) receivers.emplace_back(Handle<Component>(c.get()), r);
  }
  for (const auto& [handle, receiver] : receivers) {
    // The handle is tested before the raw pointer is used, because an earlier handler may have
    // destroyed this component. The first receiver to return true ends the search.
    if (handle && receiver->onAnimationEvent(event.call)) return;
  }
  const std::string& clipName = asset_->states[static_cast<size_t>(state_)].clip->name;
  warnOnce("event\n" + clipName + "\n" + event.call,
           "animator on " + object().transform().path() + ": clip " + clipName + ": event \"" + event.call +
               "\" at " + seconds(event.time) + ": no component on the object handles it");
}

// An empty path means the animator's own object; other paths are looked up from its transform.
SceneObject* Animator::resolve(const std::string& path) {
  if (path.empty()) return &object();
  Transform* t = object().transform().find(path);
  return t ? &t->object() : nullptr;
}

// The key, not the message, decides what counts as a repeat. Callers start it with the kind of
// problem, so a missing object and a missing colour component on one track are reported
// separately.
void Animator::warnOnce(const std::string& key, const std::string& message) {
  if (warned_.insert(key).second) logError(message);
}

}  // namespace tall
