/*
 * Checks that tutorial hints appear in order as the giraffe reaches the step markers, pop in with
 * their authored scale, and vanish when the run ends. The fixture's fields describe the level, and
 * load() turns them into JSON, writes the assets and loads the scene, so a test has to set the
 * fields before it calls load(). After that a test raises StartGameEvent, places the giraffe with
 * at() and runs frames of an eighth of a second. What it reads back are the panels' active flags,
 * the pop-in scale and the animator's state.
 */
#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "flow/level_fault.h"
#include "platform/anim/anim.h"
#include "platform/log/log.h"
#include "ui/tutorial_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tall {
namespace {

using nlohmann::json;

// A run along -x with step markers at x = -4, -8, -12 (at the giraffe's height) and a tutorial
// canvas of hint panels three levels below an Animator whose "HandAnim" starts the "Hand" state.
class Tutorial : public testing::FlowTest {
 protected:
  static constexpr float kDt = 0.125f;

  int markers = 3;
  int panels = 3;
  json tutorialFields = json::object();
  bool withAnimator = true;
  bool secondManager = false;

  // The panel starts inactive, so a hint that shows has been switched on by the tutorial. The
  // scale differs on each axis so that a pop-in ending at a plain 1, or at one uniform factor,
  // would be noticed.
  json panel(int i) const {
    // The element that pops in is the first child of the panel's first child.
    return {{"name", "Hint" + std::to_string(i)},
            {"active", false},
            {"children",
             {{{"name", "Plate"},
               {"children", {{{"name", "Pop"}, {"transform", {{"scale", {2.0, 1.5, 1.0}}}}}}}}}}};
  }

  // Can be called again in one test to begin a fresh level with changed fields.
  void load() {
    json stepChildren = json::array();
    for (int i = 0; i < markers; ++i) {
      // Marker i stands at x = -4 * (i + 1), so the default three are at -4, -8 and -12.
      stepChildren.push_back(
          {{"name", "Step" + std::to_string(i)}, {"transform", {{"position", {-4.0 * (i + 1), 0.0, 0.0}}}}});
    }
    json panelChildren = json::array();
    for (int i = 0; i < panels; ++i) panelChildren.push_back(panel(i));
    json root = {{"name", "TutorialRoot"},
                 {"children",
                  {{{"name", "Frame"},
                    {"children",
                     {{{"name", "Hints"}, {"children", {{{"name", "Panels"}, {"children", panelChildren}}}}}}}}}}};
    // The Animator sits on TutorialRoot, three parents above Panels: Hints, Frame, TutorialRoot.
    // The manager looks for it at that distance, so adding or removing a level here breaks the
    // hand animation.
    if (withAnimator) root["components"] = {{{"type", "Animator"}, {"controller", "anim/tutorial.json"}}};
    json manager = {{"type", "TutorialManager"},
                    {"tutorialStepsObject", "Steps"},
                    {"tutorialCanvas", "TutorialRoot/Frame/Hints/Panels"}};
    // Merged last, so a test's fields override the defaults above.
    manager.update(tutorialFields);
    json objects = {
        {{"name", "SceneSystem"}, {"components", {{{"type", "SceneSystem"}, {"sceneType", "Game"}}}}},
        {{"name", "GameController"}, {"components", {{{"type", "GameController"}}}}},
        {{"name", "Giraffe"}, {"components", {{{"type", "Player"}}}}},
        {{"name", "Steps"}, {"children", stepChildren}},
        root,
        {{"name", "Tutorial"}, {"components", {manager}}}};
    // Added after the first manager, which is the one expected to remain.
    if (secondManager) objects.push_back({{"name", "Tutorial2"}, {"components", {manager}}});
    const json controller = {
        {"initial", "Idle"},
        {"states", {{{"name", "Idle"}, {"clip", {{"length", 0}}}}, {{"name", "Hand"}, {"clip", {{"length", 1}}}}}},
        {"transitions", {{{"from", "Any"}, {"to", "Hand"}, {"trigger", "HandAnim"}}}}};
    testing::writeFile(dir_ / "assets/anim/tutorial.json", controller.dump());
    startOneSceneBuild("tutorial.json", json{{"name", "Tutorial"}, {"objects", objects}}.dump(2),
                       R"({"layers": {"0": "Default"}})");
    // A failed ASSERT returns from load() alone; the calling test goes on, with its level missing.
    ASSERT_TRUE(engine().scenes.loadNow(0));
    frame();
  }

  void frame() { engine().runFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Needs a loaded level, since the result of find is used unchecked.
  void at(float x) { engine().world.find("Giraffe")->transform().setPosition(Vector3(x, 0.0f, 0.0f)); }
  std::string panelPath(int i) { return "TutorialRoot/Frame/Hints/Panels/Hint" + std::to_string(i); }
  // Which panels show, in order.
  std::vector<bool> shown() {
    // Reads each panel's own flag, which does not change when a parent is hidden. It also goes by
    // the current value of panels, so that field must not change between load() and this call.
    std::vector<bool> out;
    for (int i = 0; i < panels; ++i) out.push_back(engine().world.find(panelPath(i))->activeSelf());
    return out;
  }
  Vector3 popScale(int i) { return engine().world.find(panelPath(i) + "/Plate/Pop")->transform().localScale(); }
  std::string handState() {
    return engine().world.find("TutorialRoot")->getComponent<Animator>()->currentStateName();
  }
};

TEST_F(Tutorial, HintsShowOneByOneAtTheirMarkersAndTheFirstStartsTheHand) {
  load();
  EventManager::StartGameEvent();
  frames(2);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false})) << "the giraffe is 4 units from the first marker";
  // From x = -3 to the marker at -4 is 1 unit, so a distance equal to the limit already counts as
  // reached.
  at(-3.0f);  // exactly minStepActivationDistance away
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  // The hand needs one more frame: the step sets the trigger, and the animator has entered the
  // state by the following frame.
  frame();
  EXPECT_EQ(handState(), "Hand");
  at(-8.5f);  // near the third marker's predecessor only: the second
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false})) << "the previous hint goes as the next one comes";
  at(-12.0f);
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
  frames(8);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true})) << "the last hint stays";
}

// Just the next marker in line is tested. At x = -12 the giraffe stands on the third, but the
// first is 8 units away and was never reached, so no hint shows. With a limit of 100 all three are
// near, and still one step is taken per frame.
TEST_F(Tutorial, StepsAreReachedInOrderOnePerFrameAndAMissedMarkerHoldsBackTheRest) {
  load();
  EventManager::StartGameEvent();
  at(-12.0f);  // at the last marker, never near the first
  frames(4);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
  tutorialFields = {{"minStepActivationDistance", 100.0}};  // every marker is near
  load();
  EventManager::StartGameEvent();  // the routine's first pass runs at once
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
}

// The scale is exactly zero in the frame that reaches the marker. Four more frames of 0.125 s make
// the half second, so three are checked for negative values and the fourth must give the authored
// scale.
TEST_F(Tutorial, ThePopInGrowsFromZeroToItsAuthoredScaleInHalfASecondAndNeverMirrors) {
  load();
  EventManager::StartGameEvent();
  at(-4.0f);
  frame();
  EXPECT_EQ(popScale(0), Vector3(0.0f));
  for (int i = 0; i < 3; ++i) {
    frame();
    const Vector3 s = popScale(0);
    EXPECT_GE(s.x, 0.0f) << "the overshooting curve dips below zero at first; the scale does not";
    EXPECT_GE(s.y, 0.0f);
    EXPECT_GE(s.z, 0.0f);
  }
  frame();
  EXPECT_EQ(popScale(0), Vector3(2.0f, 1.5f, 1.0f)) << "0.5 s after the step";
}

TEST_F(Tutorial, TheFinishLineOrALossHidesTheWholeTutorial) {
  // Each ending needs its own level, as the first one leaves the tutorial hidden.
  for (void (*end)() : {&EventManager::FinishLinePassedEvent, &EventManager::OnLoseEvent}) {
    load();
    EventManager::StartGameEvent();
    at(-4.0f);
    frame();
    end();
    // The container itself is switched off, so the hint that was showing goes with it whatever its
    // own flag says.
    EXPECT_FALSE(engine().world.find("TutorialRoot/Frame/Hints/Panels")->activeSelf());
  }
}

// The number of steps is the smaller of the two counts: 3 markers and 2 panels give 2. A
// difference is reported once; two empty lists match and are not a fault.
TEST_F(Tutorial, UnevenOrEmptyListsRunOverTheShorterOneAndSayWhy) {
  struct Case {
    const char* name;
    int markers, panels;
    int reached;
    bool logged;
  };
  const Case cases[] = {
      {"fewer panels than markers", 3, 2, 2, true},
      {"fewer markers than panels", 1, 3, 1, true},
      {"no markers", 0, 3, 0, true},
      {"neither markers nor panels", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both captures exist before load(), so a fault reported while the level starts is counted
    // too.
    LogCapture log(true);
    FaultCapture faults;
    markers = c.markers;
    panels = c.panels;
    tutorialFields = {{"minStepActivationDistance", 100.0}};
    load();
    EventManager::StartGameEvent();
    // At one step per frame and at most three steps, six frames also show that the index stops at
    // the end of the shorter list instead of running on.
    frames(6);
    EXPECT_EQ(engine().world.find("Tutorial")->getComponent<TutorialManager>()->CurrentStepIndex(), c.reached);
    EXPECT_EQ(faults.count("TutorialManager", ""), c.logged ? 1 : 0) << ::testing::PrintToString(log.lines());
  }
}

// The animator drives the hand alone, so losing it costs one fault and not the hints.
TEST_F(Tutorial, AMissingAnimatorIsReportedAndTheHintsStillShow) {
  withAnimator = false;
  LogCapture log(true);
  FaultCapture faults;
  load();
  EXPECT_EQ(faults.count("TutorialManager", "tutorialCanvas"), 1) << "no Animator three levels above it";
  EventManager::StartGameEvent();
  at(-4.0f);
  frame();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
}

// load() ends with a frame, and by then the second manager's whole object is gone, not just its
// component. Instance still points to the first manager.
TEST_F(Tutorial, ASecondManagerTakesItsObjectAway) {
  secondManager = true;
  load();
  EXPECT_EQ(engine().world.find("Tutorial2"), nullptr);
  ASSERT_NE(TutorialManager::Instance.get(), nullptr);
  EXPECT_EQ(&TutorialManager::Instance->object(), engine().world.find("Tutorial"));
}

}  // namespace
}  // namespace tall
