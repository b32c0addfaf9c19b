/*
 * Plays a small scene through the real frame loop and checks which view the camera rig ends up in
 * as level events fire. The fixture writes a controller, a scene and a build list into the test's
 * own folder, starts an engine over them and loads the scene. The tests then fire events on the
 * static EventManager hub, run a frame and read the Animator's state name. Events must come after
 * loadLevel, when the rig's manager is subscribed, and a frame must pass before the state is read,
 * because triggers are consumed in the animator's tick.
 */
#include "flow/camera_manager.h"
#include "flow/level_fault.h"
#include "flow_fixture.h"
#include "platform/log/log.h"

#include <functional>

namespace tall {
namespace {

using testing::FlowTest;

// One state per view, each reached from any state by its trigger, so the current state names
// the last trigger the rig received.
const char* kRigController = R"({
  "states": [
    {"name": "Start", "clip": {"length": 1}},
    {"name": "Play", "clip": {"length": 1}},
    {"name": "Death", "clip": {"length": 1}},
    {"name": "Dance", "clip": {"length": 1}},
    {"name": "Obstacle", "clip": {"length": 1}},
    {"name": "Corridor", "clip": {"length": 1}}
  ],
  "initial": "Start",
  "transitions": [
    {"from": "Any", "to": "Play", "trigger": "PlayCamera"},
    {"from": "Any", "to": "Death", "trigger": "DeathCamera"},
    {"from": "Any", "to": "Dance", "trigger": "DanceCamera"},
    {"from": "Any", "to": "Obstacle", "trigger": "ObstacleCamera"},
    {"from": "Any", "to": "Corridor", "trigger": "ObstacleCorridorCamera"}
  ]
})";

class CameraManagerTest : public FlowTest {
 protected:
  // A level whose "Rig" carries the CameraManager and, with `withAnimator`, the rig's
  // controller; `childAnimator` puts the controller on a child of the rig instead.
  Engine& loadLevel(bool withAnimator, bool childAnimator = false) {
    const auto assets = dir_ / "assets";
    // The animator text below refers to this file by its path relative to the assets root, so the
    // two strings have to change together.
    testing::writeFile(assets / "anim/rig.json", kRigController);
    const std::string animator = R"({"type": "Animator", "controller": "anim/rig.json"})";
    // The object is assembled in pieces: the components array is left open here and closed after
    // the optional animator, so each combination stays valid JSON. Arguments (true, false) give
    // the rig two components, while (true, true) gives it one and adds a child "Lens" that holds
    // the animator.
    std::string rig = R"({"name": "Rig", "components": [{"type": "CameraManager"})";
    if (withAnimator && !childAnimator) rig += ", " + animator;
    rig += "]";
    if (childAnimator) rig += R"(, "children": [{"name": "Lens", "components": [)" + animator + "]}]";
    rig += "}";
    testing::writeFile(assets / "scenes/level.json", R"({"name": "Level", "objects": [
      {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Game"}]},
      )" + rig + "]}");
    testing::writeFile(assets / "build.json", R"({"scenes": ["scenes/level.json"]})");
    Engine& e = startEngine(assets.string());
    // A fatal ASSERT returns without a value, which does not compile in a function that returns a
    // reference. A failed load is therefore recorded here and the test runs on.
    EXPECT_TRUE(e.scenes.loadNow(0));
    runFrames(1);  // the scene starts
    return e;
  }
  // Prefers the child's animator, as "Lens" exists just in the childAnimator layout. A rig must be
  // loaded, since its lookup is dereferenced directly; the result is null when the rig carries no
  // animator.
  Animator* rigAnimator() {
    SceneObject* lens = engine().world.find("Rig/Lens");
    return lens ? lens->getComponent<Animator>() : engine().world.find("Rig")->getComponent<Animator>();
  }
};

TEST_F(CameraManagerTest, EachMomentOfTheLevelSetsItsView) {
  using Fire = std::function<void()>;
  struct Case {
    const char* name;
    std::vector<Fire> events;
    const char* state;
  };
  const Fire play = [] { EventManager::StartGameEvent(); };
  // For HeadRestrictEvent the first argument tells a start from an end, and the second picks
  // between the two corridor views: (true, false) gives Obstacle, (true, true) gives Corridor, and
  // a false first argument gives Play with either flag.
  const Case cases[] = {
      {"nothing yet: the default view", {}, "Start"},
      {"play", {play}, "Play"},
      {"death", {play, [] { EventManager::OnLoseEvent(); }}, "Death"},
      {"dance", {play, [] { EventManager::DanceEvent(); }}, "Dance"},
      {"corridor without its camera flag", {play, [] { EventManager::HeadRestrictEvent(true, false); }}, "Obstacle"},
      {"corridor with its camera flag", {play, [] { EventManager::HeadRestrictEvent(true, true); }}, "Corridor"},
      {"corridor ends",
       {play, [] { EventManager::HeadRestrictEvent(true, false); }, [] { EventManager::HeadRestrictEvent(false, false); }},
       "Play"},
      {"corridor ends, whatever its flag",
       {play, [] { EventManager::HeadRestrictEvent(true, true); }, [] { EventManager::HeadRestrictEvent(false, true); }},
       "Play"},
      {"a win keeps the dance view",
       {play, [] { EventManager::DanceEvent(); }, [] { EventManager::OnWinEvent(); }},
       "Dance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine and scene for each case, so no state or pending trigger carries over from the
    // case before.
    loadLevel(true);
    for (const Fire& fire : c.events) {
      fire();
      runFrames(1);  // the animator takes the trigger in its tick
    }
    runFrames(1);
    ASSERT_NE(rigAnimator(), nullptr);
    EXPECT_EQ(rigAnimator()->currentStateName(), c.state);
  }
}

TEST_F(CameraManagerTest, WithoutAnAnimatorOnItsOwnObjectTheViewStaysAndPlayAndDeathAreLogged) {
  // The loop value goes into both arguments: false builds a rig with no animator at all, true
  // builds one whose animator sits on the child alone.
  for (bool childAnimator : {false, true}) {
    SCOPED_TRACE(childAnimator ? "animator on a child" : "no animator");
    LogCapture log(true);
    FaultCapture faults;
    loadLevel(childAnimator, childAnimator);
    EventManager::DanceEvent();
    EventManager::HeadRestrictEvent(true, true);
    EventManager::HeadRestrictEvent(false, false);
    // Checked before play and death are fired, so that a fault from the dance or a corridor could
    // not hide among the two expected below.
    EXPECT_FALSE(faults.has("CameraManager", "")) << "the dance and the corridors say nothing";
    EventManager::StartGameEvent();
    EventManager::OnLoseEvent();
    // Fatal on a wrong count, because the first two faults are read by index next.
    ASSERT_EQ(faults.count("CameraManager", ""), 2) << "one fault for each view it cannot change";
    const std::vector<LevelFault> views = faults.of("CameraManager", "");
    EXPECT_EQ(views[0].path, "Rig");
    EXPECT_NE(views[0].message.find("PlayCamera"), std::string::npos);
    EXPECT_NE(views[1].message.find("DeathCamera"), std::string::npos);
    runFrames(1);
    if (Animator* a = rigAnimator()) {
      EXPECT_EQ(a->currentStateName(), "Start") << "only the rig's own object is looked at";
    }
  }
}

TEST_F(CameraManagerTest, AnInactiveRigHearsNothingAndAReplacedSceneLeavesTheHubClean) {
  // Taken before the level loads, so the later checks measure what the level itself adds.
  const size_t before = EventManager::StartGame.subscriberCount();
  Engine& e = loadLevel(true);
  EXPECT_EQ(EventManager::StartGame.subscriberCount(), before + 1);
  e.world.find("Rig")->setActive(false);
  EventManager::StartGameEvent();
  // No frame has run since the event, so a trigger that had been set would still be waiting. False
  // here means it was never set, not that it was already used.
  EXPECT_FALSE(rigAnimator()->isTriggerPending("PlayCamera"));
  e.world.find("Rig")->setActive(true);
  EventManager::StartGameEvent();
  runFrames(1);
  EXPECT_EQ(rigAnimator()->currentStateName(), "Play");

  // The same scene is loaded again, so an old manager that stayed subscribed would show up as
  // before + 2.
  e.scenes.loadScene(0);
  runFrames(2);  // replaced at the end of the first frame, started in the second
  EXPECT_EQ(EventManager::StartGame.subscriberCount(), before + 1) << "the new scene's manager only";
  EXPECT_EQ(EventManager::OnHeadRestrict.subscriberCount(), 1u);
  EventManager::StartGameEvent();
  runFrames(1);
  EXPECT_EQ(rigAnimator()->currentStateName(), "Play");
}

}  // namespace
}  // namespace tall
