/*
 * Drives a giraffe through corridors that narrow the space its head may move in, and checks the
 * head window, the start and end announcements and the faults of badly built corridors. A corridor
 * is written as json, loaded with the level and entered by setting the giraffe's x directly; the
 * window is measured by pushing the head far out and letting the player clamp it. Frame numbers
 * count from the load, whose own frame is 1, so the expected announcements depend on how many
 * frames a test runs.
 */
#include "flow/level_fault.h"
#include "level/restriction_area.h"
#include "level_fixture.h"
#include "support/hub_watcher.h"

#include <string>
#include <vector>

namespace tall {
namespace {

using testing::HubWatcher;
using testing::LevelTest;
using testing::vec;

// The hub's head-restrict announcements as "frame: start|end[ corridor]", in order. The hub
// outlives engines, so a watcher may listen before the level's engine starts.
std::vector<std::string> restricts(const HubWatcher& hub) {
  std::vector<std::string> calls;
  for (const HubWatcher::Fire& f : hub.fires()) {
    if (f.event != "OnHeadRestrict") continue;
    calls.push_back(std::to_string(f.frame) + ": " + (f.args.at(0) != 0.0 ? "start" : "end") +
                    (f.args.at(1) != 0.0 ? " corridor" : ""));
  }
  return calls;
}

// A corridor whose entrance marker stands at x = `entranceX`, 6 long along -x. Its walls, relative
// to the giraffe's line: the sides' inner faces at z = -0.7 and 0.7, the upper wall's lower face at
// y = 4.1, the lower wall's upper face at y = 2.0. The head (diameter 0.5) keeps clear by one
// diameter: across (-0.2, 0.2), up (2.5, 3.6). The giraffe's defaults: across (-1, 1), up (2, 4).
nlohmann::json corridor(const std::string& name, float entranceX, std::vector<bool> active = {true, true, true, true},
                        nlohmann::json fields = nlohmann::json::object()) {
  // Each face is the centre plus or minus half the scale: the first side, at z = -1.2 and 1 deep,
  // has its inner face at -0.7, and one head diameter more gives -0.2. For the upper wall, 4.6 -
  // 0.5 = 4.1, then 3.6.
  const Vector3 positions[] = {{0.0f, 3.0f, -1.2f}, {0.0f, 3.0f, 1.2f}, {0.0f, 4.6f, 0.0f}, {0.0f, 1.5f, 0.0f}};
  const Vector3 scales[] = {{6.0f, 4.0f, 1.0f}, {6.0f, 4.0f, 1.0f}, {6.0f, 1.0f, 3.0f}, {6.0f, 1.0f, 3.0f}};
  nlohmann::json walls = nlohmann::json::array();
  for (size_t i = 0; i < active.size(); ++i) {
    walls.push_back({{"name", "Wall" + std::to_string(i)},
                     {"active", static_cast<bool>(active[i])},
                     {"transform", {{"position", vec(positions[i])}, {"scale", vec(scales[i])}}}});
  }
  nlohmann::json area = {{"type", "RestrictionArea"}};
  // An empty {} in a case table gives a null json, on which update() would throw, so only an
  // object is merged.
  if (fields.is_object()) area.update(fields);
  // The order of the children matters: the walls are child 0 and the entrance is child 2. The
  // marker's local x undoes the corridor's own offset: for an entrance at -10 it is 90, and 90 -
  // 100 = -10 in the world.
  return {{"name", name},
          {"transform", {{"position", {-100.0, 0.0, 0.0}}}},  // the walls' frame is the corridor's local one
          {"components", {area}},
          {"children",
           {{{"name", "Walls"}, {"children", walls}},
            {{"name", "Looks"}},
            {{"name", "Entrance"},
             {"children", {{{"name", "Marker"}, {"transform", {{"position", {100.0 + entranceX, 0.0, 0.0}}}}}}}}}}};
}

class Corridor : public LevelTest {
 protected:
  Corridor() { branchPosition = Vector3(-5.0f, 3.0f, 30.0f); }  // out of the way

  void at(float x) { giraffe().setPosition(Vector3(x, 0.0f, 0.0f)); }

  // The head window as clamping sees it now (offsets from the giraffe): across min/max, up min/max.
  Vector4 window() {
    // Puts the head far beyond both upper bounds, then far below both lower ones, and reads where
    // the clamp leaves it. No frame runs in between, so measuring does not advance a lerp, and the
    // head is put back at the end for the frames that follow.
    const Vector3 g = giraffe().position();
    head().setPosition(g + Vector3(0.0f, 100.0f, 100.0f));
    player().SetHeadPositionXY(Vector3(0.0f), Vector3(0.0f, 1.0f, 1.0f));
    const Vector3 high = head().position() - g;
    head().setPosition(g + Vector3(0.0f, -100.0f, -100.0f));
    player().SetHeadPositionXY(Vector3(0.0f), Vector3(0.0f, 1.0f, 1.0f));
    const Vector3 low = head().position() - g;
    head().setPosition(g + headLocal);
    return {low.z, high.z, low.y, high.y};
  }
  void expectWindow(Vector4 expected, const char* what) {
    const Vector4 w = window();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], expected[i], 1e-4f) << what << ", bound " << i;
  }

  const Vector4 kDefault{-1.0f, 1.0f, 2.0f, 4.0f};
};

TEST_F(Corridor, ItsActiveWallsNarrowTheHeadWindowAndTheRestKeepTheLevelsBounds) {
  struct Case {
    const char* name;
    std::vector<bool> active;
    nlohmann::json fields;
    Vector4 inside;  // across min, max, up min, max
  };
  // The level's bounds lose one head diameter just as walls do: 0.6 - 0.5 = 0.1. Their zero up
  // entries leave the giraffe's 2 and 4. In the last case the wall sets the lower side to -0.2,
  // while the bound still sets the other: 0.9 - 0.5 = 0.4.
  const Case cases[] = {
      {"all four walls", {true, true, true, true}, {}, {-0.2f, 0.2f, 2.5f, 3.6f}},
      {"the two sides", {true, true, false, false}, {}, {-0.2f, 0.2f, 2.0f, 4.0f}},
      {"the upper wall only", {false, false, true, false}, {}, {-1.0f, 1.0f, 2.0f, 3.6f}},
      {"no wall: the level's bounds", {false, false, false, false},
       {{"headRestrictionBounds", {-0.6, 0.6, 0.0, 0.0}}}, {-0.1f, 0.1f, 2.0f, 4.0f}},
      {"no wall and no bounds", {false, false, false, false}, {}, kDefault},
      {"a side wall replaces the level's bound", {true, false, false, false},
       {{"headRestrictionBounds", {-0.9, 0.9, 0.0, 0.0}}}, {-0.2f, 0.4f, 2.0f, 4.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extraObjects = {corridor("Corridor", -10.0f, c.active, c.fields)};
    loadLevel();
    HubWatcher watch({"OnHeadRestrict"});
    expectWindow(kDefault, "before the corridor");
    at(-10.5f);
    frames(3);  // past the 0.25 s lerp
    expectWindow(c.inside, "inside");
    at(-16.5f);
    frame();
    expectWindow(kDefault, "past its end, at once");
    frames(8);
    // Entry falls in frame 2 and the exit in frame 5; one second is 8 frames, hence 13.
    EXPECT_EQ(restricts(watch), (std::vector<std::string>{"2: start", "13: end"}))
        << "announced at the entry and one second after the exit, whatever walls it has";
  }
}

TEST_F(Corridor, EntryAtTheMarkerExitAtItsLengthAndTheEndASecondLater) {
  extraObjects = {corridor("Corridor", -10.0f, {true, true, true, true}, {{"bEffectCorridorCamera", true}})};
  loadLevel();
  HubWatcher watch({"OnHeadRestrict"});
  LogCapture log;
  at(-9.99f);
  frame();
  EXPECT_TRUE(restricts(watch).empty()) << "short of the marker";
  at(-10.0f);
  frame();
  EXPECT_EQ(restricts(watch), (std::vector<std::string>{"3: start corridor"})) << "at the marker exactly";
  at(-15.99f);
  frames(2);
  EXPECT_EQ(log.count("GIRDIM"), 0);
  // The entrance at -10 minus the length of 6. This is frame 6, so the one-second delay ends in
  // frame 14.
  at(-16.0f);
  frame();
  EXPECT_EQ(log.count("GIRDIM"), 1) << "at its length exactly";
  expectWindow(kDefault, "the exit pass restores the window");
  frames(7);
  EXPECT_EQ(restricts(watch).size(), 1u) << "the end waits the camera's transition delay";
  frame();
  EXPECT_EQ(restricts(watch), (std::vector<std::string>{"3: start corridor", "14: end"})) << "the end is never a corridor view";
  RestrictionArea& area = *engine().world.find("Corridor")->getComponent<RestrictionArea>();
  EXPECT_FALSE(area.enabled());
  // Back inside and out again: a corridor that rearmed would announce twice more.
  at(-10.5f);
  frames(4);
  at(-17.0f);
  frames(12);
  EXPECT_EQ(restricts(watch).size(), 2u) << "a corridor works once per scene";
  EXPECT_EQ(log.count("GIRDIM"), 1);
}

TEST_F(Corridor, AGiraffeAlreadyPastTheEntranceStartsAtTheScenesStartAndExitsAtTheNextPass) {
  // Beyond both the entrance at -10 and the end at -16, so the start and the exit fall in one
  // frame, on separate passes.
  giraffeStart = Vector3(-30.0f, 0.0f, 0.0f);
  extraObjects = {corridor("Corridor", -10.0f, {true, true, true, true}, {{"cameraTransitionDelay", 0.25}})};
  HubWatcher early({"OnHeadRestrict"});  // the scene starts inside loadLevel's first frame
  std::vector<std::string> order;
  LogCapture log;
  // Records how many announcements exist when the exit's log line appears, which shows that the
  // start came first. The lambda refers to locals, so it must be removed before they go out of
  // scope.
  const int listener = addLogListener([&](std::string_view line) {
    if (line == "GIRDIM") order.push_back(std::to_string(restricts(early).size()) + " announced at GIRDIM");
  });
  loadLevel();
  removeLogListener(listener);
  EXPECT_EQ(restricts(early), (std::vector<std::string>{"1: start"}));
  EXPECT_EQ(order, (std::vector<std::string>{"1 announced at GIRDIM"}))
      << "started on the scene start's pass, left on the pass at that frame's end";
  expectWindow(kDefault, "left");
  // The delay is 0.25 s here, so the end comes 2 frames after frame 1.
  frames(2);
  EXPECT_EQ(restricts(early), (std::vector<std::string>{"1: start", "3: end"}));
}

TEST_F(Corridor, AFastCorridorAndTwoOverlappingOnesLeaveTheDefaultWindowBehind) {
  struct Case {
    const char* name;
    std::vector<nlohmann::json> corridors;
    std::vector<float> steps;  // the giraffe's x, one frame each
  };
  // In the first case the giraffe is inside for one frame, 0.125 s of the 0.25 s lerp, so the exit
  // must also win over an unfinished narrowing. In the second, A spans -10 to -16 and B -13 to
  // -19, so A ends while B is still occupied. In the third, B starts at -16, just where A ends.
  const Case cases[] = {
      {"crossed in one frame (under the lerp time)", {corridor("Fast", -10.0f)}, {-10.5f, -16.5f}},
      {"two overlapping", {corridor("A", -10.0f), corridor("B", -13.0f)}, {-10.5f, -12.0f, -13.5f, -17.0f, -20.0f}},
      {"the second entered in the first's exit frame", {corridor("A", -10.0f), corridor("B", -16.0f)},
       {-10.5f, -16.0f, -16.1f, -22.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extraObjects = c.corridors;
    loadLevel();
    for (float x : c.steps) {
      at(x);
      frame();
    }
    frames(12);
    expectWindow(kDefault, "after the last corridor");
  }
}

TEST_F(Corridor, AMalformedCorridorIsReportedOnceAndNeverStarts) {
  struct Case {
    const char* name;
    nlohmann::json object;
    const char* says;  // how the fault's message begins
  };
  nlohmann::json noEntrance = corridor("Corridor", -10.0f);
  noEntrance["children"].erase(2);
  nlohmann::json emptyEntrance = corridor("Corridor", -10.0f);
  emptyEntrance["children"][2]["children"] = nlohmann::json::array();
  // An empty list of walls is a fault, whereas four inactive walls are accepted in the window test
  // above.
  nlohmann::json noWalls = corridor("Corridor", -10.0f);
  noWalls["children"][0]["children"] = nlohmann::json::array();
  // Lacks the entrance too, yet the message expected is the one about walls, so that check comes
  // first.
  nlohmann::json nothing = {{"name", "Corridor"}, {"components", {{{"type", "RestrictionArea"}}}}};
  const Case cases[] = {
      {"no child 2", noEntrance, "no entrance marker"},
      {"an entrance without its marker", emptyEntrance, "no entrance marker"},
      {"no walls", noWalls, "no walls under child 0"},
      {"no children at all", nothing, "no walls under child 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log(true);
    FaultCapture faults;
    extraObjects = {c.object};
    loadLevel();
    HubWatcher watch({"OnHeadRestrict"});
    // Inside the corridor's span and then past its end, so that both an entry and an exit would be
    // due.
    at(-12.0f);
    frames(3);
    at(-30.0f);
    frames(12);
    EXPECT_TRUE(restricts(watch).empty());
    ASSERT_EQ(faults.faults().size(), 1u) << ::testing::PrintToString(log.lines());
    const LevelFault& fault = faults.faults()[0];
    EXPECT_EQ(fault.component, "RestrictionArea");
    EXPECT_EQ(fault.field, "");
    EXPECT_EQ(fault.path, "Corridor");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(fault.message.rfind(c.says, 0), 0u) << fault.message;
    expectWindow(kDefault, "the head keeps its window");
  }
}

}  // namespace
}  // namespace tall
