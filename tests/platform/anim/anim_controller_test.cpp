/*
 * Exercises how an animator changes state and how a controller file is read or refused. The
 * trigger tests share a controller whose Idle, Run and Hurt states move Body at 1, 10 and 100
 * units per second, so x tells both which state plays and for how long it has played. A trigger
 * waits until an update takes it, so a frame has to run before its effect can be seen. The
 * parameterised cases load faulty JSON twice, directly and through an animator.
 */
#include "anim_fixture.h"

namespace tall {
namespace {

using AnimTriggers = AnimFixture;

TEST_F(AnimTriggers, ATriggerMovesToItsTargetStateAtTheNextUpdateAndIsConsumed) {
  Animator& a = rig(kThreeStates);
  frames(2);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_NEAR(body().localPosition().x, 0.5f, 1e-5f);

  a.setTrigger("StartRun");
  // Setting a trigger only marks it pending; the state changes inside the next update.
  EXPECT_EQ(a.currentStateName(), "Idle");
  frames(1);
  EXPECT_EQ(a.currentStateName(), "Run");
  EXPECT_FALSE(a.isTriggerPending("StartRun"));
  // Run starts from its beginning: one frame in.
  EXPECT_NEAR(a.normalizedTime(), 0.25f, 1e-5f);
  // A quarter second of Run at 10 units per second. Time carried over from Idle's 0.5 would give
  // 7.5.
  EXPECT_NEAR(body().localPosition().x, 2.5f, 1e-5f);

  // Consumed: setting it again from Run matches nothing and stays pending, harmlessly.
  a.setTrigger("StartRun");
  frames(2);
  EXPECT_EQ(a.currentStateName(), "Run");
  EXPECT_TRUE(a.isTriggerPending("StartRun"));
}

TEST_F(AnimTriggers, UnknownAndResetTriggersChangeNothing) {
  Animator& a = rig(kThreeStates);
  a.setTrigger("NoSuchTrigger");
  a.setTrigger("StartRun");
  a.resetTrigger("StartRun");
  frames(3);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_NEAR(body().localPosition().x, 0.75f, 1e-5f);
}

TEST_F(AnimTriggers, AnyStateTransitionsLeaveFromEveryState) {
  // Hurt is in the list because an Any transition also leaves from its own target.
  for (const char* start : {"Idle", "Run", "Hurt"}) {
    SCOPED_TRACE(start);
    // body() looks objects up by name, so the previous round's Rig has to go first.
    world.clear();
    Animator& a = rig(kThreeStates);
    frames(1);
    ASSERT_TRUE(a.play(start));
    frames(1);
    a.setTrigger("Hit");
    frames(1);
    EXPECT_EQ(a.currentStateName(), "Hurt");
    // One frame of Hurt from its start gives 25. In the Hurt round the state had already played a
    // frame, so without a restart this would read 50.
    EXPECT_NEAR(body().localPosition().x, 25.0f, 1e-4f);
  }
}

TEST_F(AnimTriggers, ADisabledAnimatorHoldsStillAndKeepsItsTrigger) {
  Animator& a = rig(kThreeStates);
  frames(1);
  a.setEnabled(false);
  a.setTrigger("StartRun");
  frames(4);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_NEAR(a.normalizedTime(), 0.25f, 1e-5f);
  EXPECT_NEAR(body().localPosition().x, 0.25f, 1e-5f);
  EXPECT_TRUE(a.isTriggerPending("StartRun"));

  a.setEnabled(true);
  frames(1);
  EXPECT_EQ(a.currentStateName(), "Run");
  EXPECT_FALSE(a.isTriggerPending("StartRun"));
}

TEST_F(AnimTriggers, PlayRestartsAStateAndRefusesUnknownNames) {
  Animator& a = rig(kThreeStates);
  frames(3);
  EXPECT_FALSE(a.play("Jump"));
  EXPECT_EQ(log.count("has no state Jump"), 1);
  EXPECT_EQ(a.currentStateName(), "Idle");
  // Playing the current state again rewinds it: it stood at 0.75, and one more frame gives 0.25,
  // not 1.
  ASSERT_TRUE(a.play("Idle"));
  frames(1);
  EXPECT_NEAR(a.normalizedTime(), 0.25f, 1e-5f);
}

TEST_F(AnimTriggers, ControllersAreReadOncePerAssetPath) {
  write("anim/rig.json", kThreeStates);
  auto first = anim.controllers().get("anim/rig.json");
  write("anim/rig.json", "not json any more");
  auto second = anim.controllers().get("anim/rig.json");
  // The overwritten text cannot be parsed, so getting the same non-null pointer shows that the
  // second get did not read the file. Without the null check, two failed loads would compare
  // equal.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

// Each bad document names the file, the line and column, and the field at fault.
struct BadController {
  // Becomes the suffix of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  const char* text;
  const char* expected;  // a part of the error after "<file>:"
};

class AnimControllerErrors : public AnimFixture, public ::testing::WithParamInterface<BadController> {};

TEST_P(AnimControllerErrors, AreLocatedAndLeaveTheAnimatorInert) {
  const BadController& c = GetParam();
  const std::string file = (root / "anim" / "bad.json").string();
  write("anim/bad.json", c.text);
  AnimController out;
  std::string error;
  EXPECT_FALSE(loadAnimController(file, out, error));
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  EXPECT_NE(error.find(".json:"), std::string::npos) << error;

  // The same file on an animator: one error line, and frames go on.
  Animator& a = rig(c.text, "bad.json");
  // The bad controller is met by three frames and by play, yet may be logged once. With nothing
  // loaded there is no current state, so its name is empty.
  frames(3);
  EXPECT_EQ(a.currentStateName(), "");
  EXPECT_FALSE(a.play("Idle"));
  EXPECT_EQ(log.count("animator on Rig: "), 1);
}

// Lines and columns count from 1 and point at the offending value, even for an unknown key: in
// MisspeltLoop column 37 is where true begins, while the key lop is at 30. In Syntax, 2:19 is the
// second comma. A missing field is placed at its enclosing object, hence 1:1 in NoStates. Key
// indexes include the time, so keys[0][2] in KeyValueBeyondFloat is the second of the three
// values, 1e39, which is above the largest float (about 3.4e38).
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimControllerErrors,
    ::testing::Values(
        BadController{"Syntax", "{\"states\": [\n  {\"name\": \"Idle\",,}]}", "bad.json:2:19: JSON"},
        BadController{"NoStates", "{\"initial\": \"Idle\"}", "bad.json:1:1: states: expected a non-empty array"},
        BadController{"UnknownProperty",
                      "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1, \"tracks\": [\n"
                      "  {\"path\": \"\", \"property\": \"localPos\", \"keys\": [[0, 1, 2, 3]]}]}}]}",
                      "bad.json:2:28: states[0].clip.tracks[0].property: expected localPosition"},
        BadController{"ShortKey",
                      "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1, \"tracks\": [\n"
                      "  {\"property\": \"localScale\", \"keys\": [[0, 1, 2, 3], [1, 2]]}]}}]}",
                      "states[0].clip.tracks[0].keys[1]: expected [time, 3 values]"},
        BadController{"KeysOutOfOrder",
                      "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1, \"tracks\": [\n"
                      "  {\"property\": \"active\", \"keys\": [[0.5, 1], [0.2, 0]]}]}}]}",
                      "states[0].clip.tracks[0].keys[1][0]: expected a time no earlier"},
        BadController{"EventPastTheEnd",
                      "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1, \"events\": [\n"
                      "  {\"time\": 2, \"call\": \"DisableHearts\"}]}}]}",
                      "bad.json:2:12: states[0].clip.events[0].time: expected a time within the clip"},
        BadController{"TransitionToNowhere",
                      "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1}}],\n"
                      " \"transitions\": [{\"from\": \"Any\", \"to\": \"Run\", \"trigger\": \"Go\"}]}",
                      "bad.json:2:40: transitions[0].to: expected a state name, found \"Run\""},
        BadController{"UnknownInitial", "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1}}], \"initial\": \"Run\"}",
                      "initial: expected the name of a state"},
        BadController{"MisspeltLoop", "{\"states\": [{\"name\": \"Idle\", \"lop\": true, \"clip\": {\"length\": 1}}]}",
                      "bad.json:1:37: states[0].lop: unknown key; expected one of name, clip, loop, speed (did you mean loop?)"},
        BadController{"UnknownTopKey", "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1}}], \"intial\": \"Idle\"}",
                      "intial: unknown key; expected one of initial, states, transitions (did you mean initial?)"},
        BadController{"KeyValueBeyondFloat",
                      "{\"states\": [{\"name\": \"Idle\", \"clip\": {\"length\": 1, \"tracks\": [\n"
                      "  {\"property\": \"localScale\", \"keys\": [[0, 1, 1e39, 1]]}]}}]}",
                      "bad.json:2:46: states[0].clip.tracks[0].keys[0][2]: expected a number, found 1e+39"},
        BadController{"MissingClipFile", "{\"states\": [{\"name\": \"Idle\", \"clip\": \"clips/none.json\"}]}",
                      "states[0].clip: expected a readable clip file"}),
    [](const ::testing::TestParamInfo<BadController>& info) { return std::string(info.param.name); });

TEST_F(AnimTriggers, AFaultInAClipFileNamesTheClipFile) {
  write("anim/clips/idle.json", "{\"length\": 1,\n \"tracks\": [{\"property\": \"color\", \"keys\": [[0, \"red\"]]}]}");
  write("anim/rig.json", "{\"states\": [{\"name\": \"Idle\", \"clip\": \"clips/idle.json\"}]}");
  AnimController out;
  std::string error;
  EXPECT_FALSE(loadAnimController((root / "anim" / "rig.json").string(), out, error));
  EXPECT_NE(error.find("clips/idle.json:2:"), std::string::npos) << error;
  EXPECT_NE(error.find("clip.tracks[0].keys[0]"), std::string::npos) << error;
}

}  // namespace
}  // namespace tall
