/*
 * Plays clips through a real animator and reads the result from the Body child. A test passes
 * controller JSON to rig(), steps the frame loop and compares the pose, normalized time or log. A
 * frame is 0.25 s and key and event times are multiples of it, so expected values follow from
 * counting frames. Components that take events or colours are added after rig() returns and before
 * the first frame, so the animator has to find them from there.
 */
#include "anim_fixture.h"

namespace tall {
namespace {

using AnimClips = AnimFixture;

// Body moves 4 units in one second, so a 0.25 s frame is worth one unit. The %LOOP% mark is not
// valid JSON until slide() replaces it.
const char* kSlide = R"({"states": [{"name": "Slide", "loop": %LOOP%, "clip": {"length": 1, "tracks": [
  {"path": "Body", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 4, 0, 0]]}]}}]})";

std::string slide(bool loop) {
  std::string s = kSlide;
  s.replace(s.find("%LOOP%"), 6, loop ? "true" : "false");
  return s;
}

TEST_F(AnimClips, ANonLoopingClipHoldsItsLastKey) {
  Animator& a = rig(slide(false));
  frames(3);
  EXPECT_NEAR(body().localPosition().x, 3.0f, 1e-5f);
  // Eight frames make 2 s, twice the clip's length: the pose stays on the last key and normalized
  // time stops at 1.
  frames(5);
  EXPECT_NEAR(body().localPosition().x, 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a.normalizedTime(), 1.0f);
}

TEST_F(AnimClips, ALoopingClipWrapsAndCountsItsLoops) {
  Animator& a = rig(slide(true));
  frames(5);  // 1.25 s
  EXPECT_NEAR(body().localPosition().x, 1.0f, 1e-5f);
  // Normalized time keeps the finished loops in front of the fraction: 1.25 is one loop and a
  // quarter of the next. The pose uses the fraction alone, 0.25 * 4 = 1.
  EXPECT_NEAR(a.normalizedTime(), 1.25f, 1e-5f);
  frames(4);
  EXPECT_NEAR(a.normalizedTime(), 2.25f, 1e-5f);
}

TEST_F(AnimClips, StateSpeedScalesPlaybackAndScaledTimeDrivesIt) {
  Animator& a = rig(R"({"states": [{"name": "Fast", "speed": 2, "clip": {"length": 1}}]})");
  frames(1);
  EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-5f);
  clock.setTimeScale(0.0f);
  frames(3);
  EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-5f);
}

TEST_F(AnimClips, TracksWriteTheirPropertiesAtTheRightTimes) {
  rig(R"({"states": [{"name": "Wave", "clip": {"length": 1, "tracks": [
    {"path": "Body", "property": "localPosition", "keys": [[0, 0, 0, 0], [0.5, 0, 2, 0], [1, 0, 2, 4]]},
    {"path": "Body", "property": "localRotation", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]},
    {"path": "Body", "property": "localScale", "keys": [[0.5, 1, 1, 1], [1, 3, 1, 1]]},
    {"path": "Body/Flag", "property": "active", "keys": [[0, true], [0.5, 0], [0.75, 1]]}]}}]})");
  SceneObject& flag = world.spawnObject("Flag", &body());

  struct Row {
    float time;
    Vector3 position;
    float yaw;
    float scaleX;
    bool flagActive;
  };
  // Position, rotation and scale blend between keys, while active steps from key to key. Scale has
  // no key before 0.5, so at 0.25 it holds the first key's 1; at 0.75 it is halfway from 1 to 3.
  const Row rows[] = {
      {0.25f, {0, 1, 0}, 22.5f, 1.0f, true},
      {0.5f, {0, 2, 0}, 45.0f, 1.0f, false},  // the active key at 0.5 takes effect at 0.5
      {0.75f, {0, 2, 2}, 67.5f, 2.0f, true},
      {1.0f, {0, 2, 4}, 90.0f, 3.0f, true},
      {1.25f, {0, 2, 4}, 90.0f, 3.0f, true},  // held
  };
  for (const Row& r : rows) {
    frames(1);
    SCOPED_TRACE(r.time);
    EXPECT_NEAR(body().localPosition().x, r.position.x, 1e-4f);
    EXPECT_NEAR(body().localPosition().y, r.position.y, 1e-4f);
    EXPECT_NEAR(body().localPosition().z, r.position.z, 1e-4f);
    EXPECT_NEAR(angleBetween(body().localRotation(), eulerToRotation({0, r.yaw, 0})), 0.0f, 1e-2f);
    EXPECT_NEAR(body().localScale().x, r.scaleX, 1e-4f);
    EXPECT_EQ(flag.activeSelf(), r.flagActive);
  }
}

TEST_F(AnimClips, RotationKeysTurnTheShortWay) {
  AnimTrack t;
  t.property = AnimProperty::LocalRotation;
  t.keys = {{0.0f, {0, 350, 0, 0}}, {1.0f, {0, 10, 0, 0}}};
  // From 350 to 10 degrees the short way is 20 degrees through 0, so the midpoint is no rotation.
  // Blending the plain numbers would give 180.
  EXPECT_NEAR(angleBetween(sampleRotationTrack(t, 0.5f), identityRotation()), 0.0f, 1e-2f);
}

TEST_F(AnimClips, ColourTracksLerpIntoTheObjectsColourTarget) {
  Animator& a = rig(R"({"states": [{"name": "Fade", "clip": {"length": 1, "tracks": [
    {"path": "Body", "property": "color", "keys": [[0, 1, 1, 1, 1], [1, 1, 0, 0, 0]]},
    {"path": "", "property": "color", "keys": [[0, 0, 0, 0]]}]}}]})");
  Tint& tint = body().object().addComponent<Tint>();
  frames(2);
  EXPECT_NEAR(tint.color.y, 0.5f, 1e-5f);
  EXPECT_NEAR(tint.color.w, 0.5f, 1e-5f);
  EXPECT_NEAR(tint.color.x, 1.0f, 1e-5f);
  // The rig itself takes no colour: said once, and the Body track still plays.
  EXPECT_EQ(log.count("has no component that takes a colour"), 1);
  EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-5f);
}

TEST_F(AnimClips, AMissingTrackPathLogsOneLineAndTheRestPlays) {
  rig(R"({"states": [{"name": "Idle", "loop": true, "clip": {"length": 1, "tracks": [
    {"path": "Body/Gone", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 5, 0, 0]]},
    {"path": "Body", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 8, 0, 0]]}]}}]})");
  // 1.5 s is half a clip into the second loop, so x is 4. The missing path may be reported once
  // over all six frames.
  frames(6);
  EXPECT_NEAR(body().localPosition().x, 4.0f, 1e-5f);
  EXPECT_EQ(log.count("no object at \"Body/Gone\""), 1);
  EXPECT_EQ(log.count("animator on Rig"), 1);
}

TEST_F(AnimClips, AnEventAtTheEndOfAClipCallsItsOperationExactlyOnce) {
  Animator& a = rig(R"({"states": [
    {"name": "Idle", "clip": {"length": 0}},
    {"name": "HeartBreak", "clip": {"length": 0.75, "tracks": [
      {"path": "Body", "property": "localScale", "keys": [[0, 1, 1, 1], [0.75, 0, 0, 0]]}],
      "events": [{"time": 0.75, "call": "DisableHearts"}]}}],
   "transitions": [{"from": "Any", "to": "HeartBreak", "trigger": "Break"}]})");
  HeartsCanvas& canvas = a.object().addComponent<HeartsCanvas>();
  frames(2);
  // The next update takes the trigger and also advances the new state, so two frames reach 0.5 and
  // the third lands on the event at 0.75.
  a.setTrigger("Break");
  frames(2);
  EXPECT_EQ(canvas.disableHeartsCalls, 0);
  frames(1);
  EXPECT_EQ(canvas.disableHeartsCalls, 1);
  EXPECT_NEAR(body().localScale().x, 0.0f, 1e-5f);
  frames(8);
  EXPECT_EQ(canvas.disableHeartsCalls, 1);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnimClips, LoopingEventsFireOncePerLoopEvenInLongFrames) {
  Animator& a = rig(R"({"states": [{"name": "Pulse", "loop": true, "clip": {"length": 0.5,
    "events": [{"time": 0, "call": "DisableHearts"}, {"time": 0.5, "call": "DisableHearts"}]}}]})");
  HeartsCanvas& canvas = a.object().addComponent<HeartsCanvas>();
  frames(8);  // 2 s: four loops begin (0, 0.5, 1, 1.5) and four end (0.5, 1, 1.5, 2)
  // The end event at 2 has fired but the start event at 2 has not: a loop's opening event is left
  // to the update that moves on from it.
  EXPECT_EQ(canvas.disableHeartsCalls, 8);
  // One update of 1.25 s crosses the starts at 2, 2.5 and 3 and the ends at 2.5 and 3.
  a.update(1.25f);
  EXPECT_EQ(canvas.disableHeartsCalls, 13);
}

TEST_F(AnimClips, AnEventNobodyHandlesLogsOneLineNamingTheClipAndTheEvent) {
  write("anim/clips/pop.json", R"({"length": 0.25, "events": [{"time": 0.25, "call": "Pop"}]})");
  Animator& a = rig(R"({"states": [{"name": "Pop", "loop": true, "clip": "clips/pop.json"}]})");
  // A receiver is present but returns false for Pop, so the event still counts as unhandled. Four
  // loops raise it four times for one log line.
  HeartsCanvas& canvas = a.object().addComponent<HeartsCanvas>();
  frames(4);
  EXPECT_EQ(canvas.disableHeartsCalls, 0);
  ASSERT_EQ(log.count("event \"Pop\""), 1);
  EXPECT_EQ(log.count("clips/pop.json"), 1);
}

// An event handler that switches state ends the old clip's events at once.
struct Switcher : Component, AnimationEventReceiver {
  int calls = 0;
  bool onAnimationEvent(std::string_view name) override {
    ++calls;
    // Calls back into the animator while it is still delivering events. The Animator must sit on
    // the same object, as the pointer is not checked.
    if (name == "Switch") object().getComponent<Animator>()->play("Other");
    return true;
  }
};

TEST_F(AnimClips, AnEventThatChangesStateStopsTheRestOfTheOldClipsEvents) {
  Animator& a = rig(R"({"states": [
    {"name": "First", "clip": {"length": 1, "events": [{"time": 0.25, "call": "Switch"}, {"time": 0.5, "call": "Late"}]}},
    {"name": "Other", "clip": {"length": 1}}]})");
  Switcher& s = a.object().addComponent<Switcher>();
  // One step passes the events at 0.25 and 0.5. Switcher counts any name, so a count of 1 proves
  // Late was not delivered.
  a.update(0.75f);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(a.currentStateName(), "Other");
}

}  // namespace
}  // namespace tall
