// Animation controllers from asset files: states that play keyframed clips, transitions on named
// triggers, and clip events that call named operations of components on the animated object.
#pragma once

#include "platform/anim/two_bone_ik.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/registry.h"
#include "platform/time/clock.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tall {

enum class AnimProperty { LocalPosition, LocalRotation, LocalScale, Active, Color };

// One key: its time in seconds and up to four values (position xyz, Euler degrees xyz, scale xyz,
// active 0/1, colour rgba).
struct AnimKey {
  float time = 0.0f;
  Vector4 value{0.0f};
};

// Keys ascend in time. Before the first key the first value holds, after the last the last one.
// Position, scale and colour interpolate linearly, rotation by slerp; active steps at each key.
struct AnimTrack {
  std::string path;  // below the animated object, "Child/Sub"; "" is the object itself
  AnimProperty property = AnimProperty::LocalPosition;
  std::vector<AnimKey> keys;
};

struct AnimEvent {
  float time = 0.0f;
  std::string call;  // an operation name that an AnimationEventReceiver on the object answers to
};

struct AnimClip {
  std::string name;  // the clip's file, or "<controller file>#<state>" for an inline clip
  float length = 0.0f;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // in time order
};

struct AnimState {
  std::string name;
  std::shared_ptr<const AnimClip> clip;
  bool loop = false;
  float speed = 1.0f;
};

// "from" is a state name or "Any".
struct AnimTransition {
  std::string from;
  std::string to;
  std::string trigger;
  float duration = 0.0f;  // read and kept; the switch itself happens at once
};

struct AnimController {
  std::string file;
  std::vector<AnimState> states;
  int initial = 0;
  std::vector<AnimTransition> transitions;
  // -1 when no state has that name.
  int stateIndex(std::string_view name) const;
};

// The value of `track` at `time` (see AnimTrack for the rules); a rotation comes back as Euler degrees.
Vector4 sampleTrack(const AnimTrack& track, float time);
// A rotation track's value at `time`, without the trip through Euler angles.
Quaternion sampleRotationTrack(const AnimTrack& track, float time);

// Parses a controller document. Clip files named by states are read relative to `clipDir`. On failure
// `error` has one line per fault: "<file>:<line>:<col>: <field>: expected ..., found ...".
bool parseAnimController(std::string text, const std::string& fileName, const std::string& clipDir,
                         AnimController& out, std::string& error);
bool loadAnimController(const std::string& path, AnimController& out, std::string& error);

// Controllers by asset path ("anim/hearts.json", relative to the assets root), read once each;
// a file that failed stays failed (with its error) until clear().
class AnimControllerCache {
 public:
  explicit AnimControllerCache(std::string assetsRoot) : assetsRoot_(std::move(assetsRoot)) {}
  // Null on failure, with the reason in `error` when given.
  std::shared_ptr<const AnimController> get(const std::string& assetPath, std::string* error = nullptr);
  void clear() { entries_.clear(); }
  const std::string& assetsRoot() const { return assetsRoot_; }

 private:
  struct Entry {
    std::shared_ptr<const AnimController> controller;
    std::string error;
  };
  std::string assetsRoot_;
  std::unordered_map<std::string, Entry> entries_;
};

// What animators need from the running engine: the game clock and the controller cache. One at a
// time; animators find the current one themselves, and do nothing while there is none.
class AnimationSystem {
 public:
  AnimationSystem(Clock& clock, std::string assetsRoot);
  ~AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  Clock& clock() const { return *clock_; }
  AnimControllerCache& controllers() { return controllers_; }

 private:
  Clock* clock_;
  AnimControllerCache controllers_;
};
AnimationSystem* currentAnimationSystem();

// A component that clips may call: derive from it beside Component and answer the operation names
// you support (return false for the rest).
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual bool onAnimationEvent(std::string_view name) = 0;
};

// A component whose colour clips may drive (the renderer's image and mesh components).
class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  virtual void setAnimatedColor(Color color) = 0;
};

class Animator : public Component {
 public:
  TALL_COMPONENT(Animator)
  static void declareFields(FieldList<Animator>& fields);

  std::string controller;  // asset path of the controller file

  // Uses this controller instead of the asset (code-built controllers).
  void setController(std::shared_ptr<const AnimController> asset);
  // Pending until a transition from the current state (or from Any) consumes it, however long
  // that takes; a trigger no transition uses stays pending and does nothing.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerPending(std::string_view name) const;
  // Starts the named state from its beginning; false (and a log line) for an unknown name.
  bool play(std::string_view stateName);
  // "" while no controller is loaded.
  const std::string& currentStateName() const;
  // Played time over the clip's length: runs 0..1 and holds 1 at the end of a non-looping clip;
  // a looping clip counts its loops (2.25 is a quarter into the third loop).
  float normalizedTime() const;

  // Advances by `deltaTime` seconds of game time (onTick does this with the frame's scaled time).
  void update(float deltaTime);

  void onTick() override;

 private:
  bool ensureController();
  void enterState(int index);
  bool consumeTrigger();
  void applyPose();
  void fireEvents(float from, float to, bool includeFrom, uint32_t serial);
  void dispatch(const AnimEvent& event);
  SceneObject* resolve(const std::string& path);
  void warnOnce(const std::string& key, const std::string& message);

  std::shared_ptr<const AnimController> asset_;
  bool loadFailed_ = false;
  int state_ = -1;
  float time_ = 0.0f;   // within the current loop
  int loops_ = 0;
  bool atStart_ = true;  // events at time 0 are still due
  uint32_t stateSerial_ = 0;
  std::vector<std::string> triggers_;  // the first pendingTriggers_ are set
  size_t pendingTriggers_ = 0;
  std::unordered_set<std::string> warned_;
};

void registerAnimComponents(ComponentRegistry& registry);

}  // namespace tall
