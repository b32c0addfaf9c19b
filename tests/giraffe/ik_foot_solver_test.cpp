/*
 * Plays a level with a four-footed giraffe through the engine's frame loop and checks, frame by
 * frame, where the feet stand, step, land and bob. Tuning such as footFields goes into the scene
 * text when loadLevel() runs, so it has to be set first, and a loop over cases loads the level
 * anew for each one. The feet hold still until EventManager::StartGameEvent(); after that, moving
 * the giraffe opens the gap that calls for a step. A foot's transform shows the solver's result
 * one frame late, while IsMoving() is current, so position checks run a frame behind state checks.
 */
#include "legs_fixture.h"
#include "flow/level_fault.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace tall {
namespace {

using testing::LegsTest;
using testing::str;

// Compares by distance, so the errors of the three axes count together against one tolerance. A
// miss is reported without ending the test, and the caller's later checks still run.
void expectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-5f) {
  EXPECT_LT(glm::distance(actual, expected), tolerance) << what << ": " << str(actual) << ", expected " << str(expected);
}

using LegSteps = LegsTest;

TEST_F(LegSteps, FeetStandStillUntilTheGameStartsAndStepOnceItHas) {
  loadLevel();
  const Vector3 planted = footAt("FootFL");
  moveGiraffe({0.0f, 0.0f, 3.0f});
  frames(3);
  EXPECT_FALSE(solver("FootFL").IsMoving());
  expectNear(footAt("FootFL"), planted + Vector3(0.0f, 0.0f, 3.0f), "carried along with the giraffe, not stepping");

  // Undoing the first shift puts the carried foot back over its planted spot before the start. The
  // second shift then leaves the ground spot at z 3 and the foot at 0.5, a gap of 2.5 against a
  // step distance of 2.
  moveGiraffe({0.0f, 0.0f, -3.0f});
  frame();
  EventManager::StartGameEvent();
  moveGiraffe({0.0f, 0.0f, 3.0f});
  frame();
  EXPECT_TRUE(solver("FootFL").IsMoving()) << "the game start switched the legs on";
  expectNear(footAt("FootFL"), planted, "a step shows its start in its first frame");
}

TEST_F(LegSteps, AStepLastsOneOverSpeedSecondsWithTheArcTopAtTheMiddleAndLandsOnItsSpot) {
  for (float speed : {1.0f, 2.0f, 4.0f}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    footFields = {{"speed", speed}, {"stepHeight", 0.5}};
    loadLevel();
    EventManager::StartGameEvent();
    const Vector3 from = footAt("FootFL");  // (-0.25, 0, 0.5)
    moveGiraffe({0.0f, 0.0f, 3.0f});
    // The ground spot is at z 3; the foot lands a step length past it plus its offset.
    const Vector3 to(-0.25f, 0.0f, 3.0f + 1.0f + 0.5f);
    // Speeds 1, 2 and 4 give 8, 4 and 2 frames. Each count is even, so one frame falls exactly on
    // the middle of the step, where the sine is 1 and the full step height shows.
    const int stepFrames = static_cast<int>(std::lround(1.0f / (speed * kDt)));

    std::vector<Vector3> shown;
    std::vector<bool> moving;
    // Two frames more than the step lasts: one because the foot is shown a frame late, one to see
    // the landing itself. At speed 4 the four frames show the start, the start again, the middle
    // and the landing.
    for (int i = 0; i < stepFrames + 2; ++i) {
      frame();
      shown.push_back(footAt("FootFL"));
      moving.push_back(solver("FootFL").IsMoving());
    }
    // The starting frame already advances the blend, so the last of the step's frames completes it
    // and reads as not moving. With 8 frames, the foot moves after frames 0 to 6 and is done after
    // frame 7.
    for (int i = 0; i < stepFrames + 2; ++i) {
      EXPECT_EQ(moving[i], i < stepFrames - 1) << "after frame " << i;
    }
    // The target shows the previous frame's blend: frame i shows the step at (i - 1) / stepFrames.
    float top = 0.0f;
    int topFrame = -1;
    // Frame 0 is left out because the formula would give it a negative fraction; the foot still
    // shows its start there.
    for (int i = 1; i <= stepFrames; ++i) {
      const float t = static_cast<float>(i - 1) / static_cast<float>(stepFrames);
      expectNear(shown[i], glm::mix(from, to, t) + Vector3(0.0f, std::sin(t * kPi) * 0.5f, 0.0f),
                 "frame " + std::to_string(i));
      if (shown[i].y > top) {
        top = shown[i].y;
        topFrame = i;
      }
    }
    EXPECT_NEAR(top, 0.5f, 1e-5f) << "the arc's top is the step height";
    EXPECT_EQ(topFrame - 1, stepFrames / 2) << "at the middle of the step";
    expectNear(shown[stepFrames + 1], to, "landed on its spot, on the ground");
    expectNear(dust("FootFL").transform().position(), to, "the dust waits at the planted spot");
  }
}

// A foot may start only while its partner is not stepping, and a larger gap gives it no priority.
// Both front feet are 2.5 from their spots here, so tick order alone decides.
TEST_F(LegSteps, OfTwoFeetDueTogetherTheFirstStepsAndItsPartnerWaitsHoweverFarItLags) {
  loadLevel();
  EventManager::StartGameEvent();
  const Vector3 lagging = footAt("FootFR");
  moveGiraffe({0.0f, 0.0f, 3.0f});
  frame();
  ASSERT_TRUE(solver("FootFL").IsMoving()) << "the left foot ticks first";
  EXPECT_FALSE(solver("FootFR").IsMoving());
  moveGiraffe({0.0f, 0.0f, 3.0f});  // the right foot now lags 5.5 behind its ground spot
  // This test sets no speed, and the step takes eight frames: the one before the loop, the six in
  // it, and the one after it that completes the blend.
  for (int i = 1; i < 7; ++i) {
    frame();
    ASSERT_TRUE(solver("FootFL").IsMoving()) << "frame " << i;
    EXPECT_FALSE(solver("FootFR").IsMoving()) << "frame " << i;
    expectNear(footAt("FootFR"), lagging, "the waiting foot stays planted");
  }
  frame();  // the left step ends in this frame's tick; the right one starts after it
  EXPECT_FALSE(solver("FootFL").IsMoving());
  EXPECT_TRUE(solver("FootFR").IsMoving());
}

// The partner rule has to hold while the body moves on its own every frame, not just after a
// single shift.
TEST_F(LegSteps, PartnerFeetNeverStepTogetherOnARun) {
  runSpeed = 3.0f;
  footFields = {{"speed", 4.0}, {"stepHeight", 0.2}};
  loadLevel();
  EventManager::StartGameEvent();
  int steps[4] = {0, 0, 0, 0};
  bool was[4] = {false, false, false, false};
  for (int i = 0; i < 120; ++i) {
    frame();
    for (int f = 0; f < 4; ++f) {
      const bool now = solver(kFeet[f]).IsMoving();
      // Counts a step where the state turns from still to moving. At speed 4 a step takes two
      // frames and reads as moving only after the first, so two steps in a row still have a still
      // reading between them.
      if (now && !was[f]) ++steps[f];
      was[f] = now;
    }
    ASSERT_FALSE(was[0] && was[1]) << "front feet together in frame " << i;
    ASSERT_FALSE(was[2] && was[3]) << "back feet together in frame " << i;
  }
  for (int f = 0; f < 4; ++f) EXPECT_GE(steps[f], 5) << kFeet[f];
  // 120 frames of 0.125 s at speed 3 cover about 45 units, while the ground box ends at z 20. The
  // steps counted above therefore all come from the first part of the run.
  EXPECT_GT(giraffe().position().z, 40.0f) << "the giraffe ran off the ground box, and the feet stopped there";
}

// The comparison is strict, in both directions. Moves of 2.5 and -1.5 put the spot exactly 2 from
// the foot at 0.5 and start nothing; 2.625 and -1.625 make it 2.125 and do. These values are exact
// in binary, so rounding cannot tip the equal cases.
TEST_F(LegSteps, AGroundSpotExactlyStepDistanceAwayStartsNoStep) {
  struct Case {
    float move;
    bool steps;
  };
  // The front-left foot is planted at z 0.5; the ground spot moves with the giraffe.
  const Case cases[] = {{2.5f, false}, {2.625f, true}, {-1.5f, false}, {-1.625f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("giraffe moved by " + std::to_string(c.move));
    loadLevel();
    EventManager::StartGameEvent();
    moveGiraffe({0.0f, 0.0f, c.move});
    frame();
    EXPECT_EQ(solver("FootFL").IsMoving(), c.steps);
  }
}

// The step length takes the sign of the side the spot lies on, but the foot's own offset is added
// forward either way. Moved by 3, the foot lands at 3 + 1 + 0.5 = 4.5; moved by -2, at -2 - 1 +
// 0.5 = -2.5.
TEST_F(LegSteps, AStepLandsPastTheGroundSpotAlongTheBodyForwardAxis) {
  struct Case {
    const char* what;
    float yaw;
    float stepLength;
    Vector3 move;
    Vector3 landing;  // front-left foot
  };
  const Case cases[] = {
      {"left behind: forward past the spot", 0.0f, 1.0f, {0, 0, 3}, {-0.25f, 0.0f, 4.5f}},
      {"ahead: back past the spot", 0.0f, 1.0f, {0, 0, -2}, {-0.25f, 0.0f, -2.5f}},
      {"a shorter step", 0.0f, 0.5f, {0, 0, 3}, {-0.25f, 0.0f, 4.0f}},
      // Turned to face +x: the giraffe's right is world -z, so the left foot's ray is at z +0.25.
      {"giraffe facing +x", 90.0f, 1.0f, {3, 0, 0}, {4.5f, 0.0f, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    giraffeYaw = c.yaw;
    footFields = {{"stepLength", c.stepLength}, {"speed", 4.0}};
    loadLevel();
    EventManager::StartGameEvent();
    moveGiraffe(c.move);
    frame();
    ASSERT_TRUE(solver("FootFL").IsMoving());
    // At speed 4 the step is over after two frames, but its landing shows only in the fourth,
    // counting the one above.
    frames(3);
    expectNear(footAt("FootFL"), c.landing, "landing");
  }
}

TEST_F(LegSteps, OnlyTheGroundLayersStopTheRayAndAStepUnderwayEndsWithoutGround) {
  struct Case {
    const char* what;
    std::string groundLayer;
    nlohmann::json rayLayers;
    Vector3 move;
    bool steps;
  };
  const Case cases[] = {
      {"ground on its layer", "Ground", {"Ground"}, {0, 0, 3}, true},
      {"ground on another layer", "Default", {"Ground"}, {0, 0, 3}, false},
      {"either layer", "Default", {"Obstacle", "Default"}, {0, 0, 3}, true},
      {"no ground below the body", "Ground", {"Ground"}, {0, 0, 30}, false},
  };
  // Each case has a gap that would call for a step, so only the ray's result decides. In the last
  // one the body is at z 30, beyond the ground's edge at z 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    groundLayer = c.groundLayer;
    rayLayers = c.rayLayers;
    loadLevel();
    EventManager::StartGameEvent();
    moveGiraffe(c.move);
    frame();
    EXPECT_EQ(solver("FootFL").IsMoving(), c.steps);
  }

  groundLayer = "Ground";
  rayLayers = {"Ground"};
  footFields = {{"speed", 2.0}};
  loadLevel();
  EventManager::StartGameEvent();
  moveGiraffe({0.0f, 0.0f, 3.0f});
  frame();
  ASSERT_TRUE(solver("FootFL").IsMoving());
  // Switched off only once the step is underway: the landing at 4.5 comes from the ground hit that
  // started it, and no later ray can supply one.
  engine().world.find("Ground")->setActive(false);
  frames(5);  // blends at 0.25, 0.5 and 0.75, the last one shown, then the landing
  expectNear(footAt("FootFL"), {-0.25f, 0.0f, 4.5f}, "the step went on to its spot");
}

TEST_F(LegSteps, ALayerNameNoLayerHasIsReportedWithTheFoot) {
  rayLayers = {"Grund"};
  LogCapture log(true);
  FaultCapture faults;
  loadLevel();
  const LevelFault* fault = faults.find("IKFootSolver", "layer");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->path, "Giraffe/FootFL");
  EXPECT_NE(fault->message.find("\"Grund\""), std::string::npos) << "the unknown name is quoted";
  // Four feet with two faults each make 8.
  EXPECT_EQ(faults.count("IKFootSolver", "layer"), 8) << "per leg: the unknown name, then no ground layer at all";
  // The gap is 2.5, so a foot with a usable layer would step here; without one its ray finds no
  // ground.
  EventManager::StartGameEvent();
  moveGiraffe({0.0f, 0.0f, 3.0f});
  frame();
  EXPECT_FALSE(solver("FootFL").IsMoving());
}

TEST_F(LegSteps, ALevelWithoutTheFootsPartnerIsRefusedByName) {
  loadLevel();  // writes the files
  std::string text;
  {
    // The inner block closes the file before it is written again below.
    std::ifstream in(dir_ / "assets/scenes/legs.json");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  nlohmann::json scene = nlohmann::json::parse(text);
  for (auto& o : scene["objects"]) {
    if (o["name"] != "Giraffe") continue;
    for (auto& c : o["children"]) {
      // The fixture gives a foot its solver as its sole component, hence index 0. The other three
      // feet keep their partners, so one missing reference must be enough to refuse the level.
      if (c["name"] == "FootBR") c["components"][0].erase("otherFoot");
    }
  }
  testing::writeFile(dir_ / "assets/scenes/legs.json", scene.dump());
  LogCapture log(true);
  EXPECT_FALSE(engine().scenes.loadNow(0));
  bool named = false;
  for (const std::string& line : log.lines()) {
    // Both names must be in the same log line, so that the message alone leads to the file and the
    // field.
    named = named || (line.find("legs.json") != std::string::npos && line.find("otherFoot") != std::string::npos);
  }
  EXPECT_TRUE(named) << (log.lines().empty() ? std::string("nothing logged") : log.lines().back());
}

using LegDance = LegsTest;

TEST_F(LegDance, TheFirstDanceFrameSetsTheHeightsThenTheSidesBobInOppositePhase) {
  struct Case {
    const char* what;
    bool throughThePlayer;
  };
  // Both ways of starting the dance must give the same heights in the same frames, so they share
  // all the checks below.
  for (const Case& c : {Case{"StartDance()", false}, Case{"the giraffe's own dance flag", true}}) {
    SCOPED_TRACE(c.what);
    loadLevel();
    EventManager::StartGameEvent();
    frame();
    const Vector3 startLocal[4] = {footLocal("FootFL"), footLocal("FootFR"), footLocal("FootBL"), footLocal("FootBR")};
    if (c.throughThePlayer) {
      player().BCanDance(true);
    } else {
      IKFootSolver::StartDance();
    }
    frame();
    for (int f = 0; f < 4; ++f) {
      const float height = (f % 2 == 0) ? 0.181f : 0.183f;
      expectNear(footLocal(kFeet[f]), {startLocal[f].x, height, startLocal[f].z}, kFeet[f]);
    }
    frame();
    EXPECT_NEAR(footLocal("FootFL").y, 0.181f, 1e-6f) << "the target shows the previous frame's height";
    // Feet tick FL, FR, BL, BR, and each adds 0.125 to its side's phase: the back feet read the
    // phase their front partners on the same side have just advanced.
    const float expected[][4] = {
        {0.5f, 0.5f, 0.5f + 0.5f * std::sin(0.0625f), 0.5f - 0.5f * std::sin(0.0625f)},
        {0.5f + 0.5f * std::sin(0.125f), 0.5f - 0.5f * std::sin(0.125f), 0.5f + 0.5f * std::sin(0.1875f),
         0.5f - 0.5f * std::sin(0.1875f)},
    };
    // The rows follow 0.5 plus or minus 0.5 times the sine of half the side's phase. FL reads 0
    // and BL 0.125, giving sin(0.0625); a frame later FL reads 0.25 and BL 0.375, giving
    // sin(0.125) and sin(0.1875).
    for (const auto& row : expected) {
      frame();
      for (int f = 0; f < 4; ++f) EXPECT_NEAR(footLocal(kFeet[f]).y, row[f], 1e-5f) << kFeet[f];
    }
    float swing = 0.0f;
    // The sine's angle grows by 0.125 a frame, so 40 frames add 5 radians. That takes it past both
    // its top and its bottom, and the swing must come close to 0.5.
    for (int i = 0; i < 40; ++i) {
      frame();
      for (int pair = 0; pair < 2; ++pair) {
        const float left = footLocal(kFeet[2 * pair]).y;
        const float right = footLocal(kFeet[2 * pair + 1]).y;
        ASSERT_NEAR(left - 0.5f, 0.5f - right, 1e-5f) << "opposite phases, frame " << i;
        ASSERT_GE(left, 0.0f);
        ASSERT_LE(left, 1.0f);
        swing = std::max(swing, std::fabs(left - 0.5f));
      }
      // Compared exactly, because the dance changes the height alone and leaves the other two
      // coordinates as they were.
      EXPECT_EQ(footLocal("FootFL").x, startLocal[0].x);
      EXPECT_EQ(footLocal("FootFL").z, startLocal[0].z);
    }
    EXPECT_GT(swing, 0.4f) << "they really bob";
  }
}

TEST_F(LegDance, DancingFeetNoLongerStep) {
  loadLevel();
  EventManager::StartGameEvent();
  IKFootSolver::StartDance();
  // A shift of 5 is far over the step distance, so it is the dance that holds the step back.
  moveGiraffe({0.0f, 0.0f, 5.0f});
  for (int i = 0; i < 10; ++i) {
    frame();
    for (const char* f : kFeet) ASSERT_FALSE(solver(f).IsMoving()) << f;
  }
}

TEST_F(LegDance, TheEndOfTheLevelHidesTheLegsUnlessTheyDanceAndAlwaysTheDust) {
  struct Case {
    const char* what;
    bool dance;
    std::vector<void (*)()> ends;
    bool feetActive;
  };
  const Case cases[] = {
      {"lost while running", false, {&EventManager::OnLoseEvent}, false},
      {"lost, then won", false, {&EventManager::OnLoseEvent, &EventManager::OnWinEvent}, false},
      {"won while dancing", true, {&EventManager::OnWinEvent}, true},
      {"lost while dancing", true, {&EventManager::OnLoseEvent}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loadLevel();
    EventManager::StartGameEvent();
    if (c.dance) IKFootSolver::StartDance();
    frames(2);
    // A frame runs after each event, so in the case with two events the win reaches legs that the
    // loss has already hidden, and must not bring them back.
    for (auto end : c.ends) {
      end();
      frame();
    }
    for (const char* f : kFeet) {
      EXPECT_EQ(footObject(f).activeSelf(), c.feetActive) << f;
      EXPECT_FALSE(dust(f).activeSelf()) << f;
    }
    if (c.dance) {
      // Read early in the dance, while the sine is still rising, so three more frames give a
      // clearly different height.
      const float before = footLocal("FootFL").y;
      frames(3);
      EXPECT_NE(footLocal("FootFL").y, before) << "the dance goes on";
    }
  }
}

TEST_F(LegDance, AReloadedLevelStartsWithItsLegsStillUntilTheGameStarts) {
  loadLevel();
  EventManager::StartGameEvent();
  IKFootSolver::StartDance();
  frames(3);
  // StartDance() is called on the class and not on a foot, so what it sets could outlive the
  // scene; the reload has to clear both it and the game start.
  ASSERT_TRUE(engine().scenes.loadNow(0));
  frame();
  // Taken in the giraffe's space, where a foot that is merely carried along keeps its position;
  // its world position would change with the shift below.
  const Vector3 planted = footLocal("FootFL");
  moveGiraffe({0.0f, 0.0f, 3.0f});
  frames(3);
  for (const char* f : kFeet) EXPECT_FALSE(solver(f).IsMoving()) << f;
  expectNear(footLocal("FootFL"), planted, "neither dancing nor stepping");
  // The giraffe is not moved back first. The carried foot is at z 3.5, only 0.5 from the ground
  // spot at 3, so a step starts only if the gap is measured from the spot planted at loading: 3 -
  // 0.5 = 2.5.
  EventManager::StartGameEvent();
  frame();
  EXPECT_TRUE(solver("FootFL").IsMoving()) << "stepping after the new game start";
}

using LegBones = LegsTest;

// The bones have to be solved after both the body and the feet have moved. The body covers 3 x
// 0.125 = 0.375 a frame, so bones solved from last frame's positions would miss the 1e-3 tolerance
// by far.
TEST_F(LegBones, TheLegBonesFollowTheirFootInTheFrameTheRunMovesTheBody) {
  runSpeed = 3.0f;
  footFields = {{"speed", 4.0}, {"stepHeight", 0.2}};
  // A thigh and a shin of 1 each from a hip on the body, reaching for the front-left foot.
  bodyChildren = {{{"name", "HipFL"},
                   {"transform", {{"position", {-0.25, 0.0, 0.5}}}},
                   {"components",
                    {{{"type", "TwoBoneIK"},
                      {"upper", "Giraffe/Body/HipFL/Thigh"},
                      {"lower", "Giraffe/Body/HipFL/Thigh/Shin"},
                      {"end", "Giraffe/Body/HipFL/Thigh/Shin/Hoof"},
                      {"target", "Giraffe/FootFL"},
                      {"pole", "Giraffe/Body/HipFL/KneeHint"}}}},
                   {"children",
                    {{{"name", "Thigh"},
                      {"children",
                       {{{"name", "Shin"},
                         {"transform", {{"position", {0.0, -1.0, 0.0}}}},
                         {"children", {{{"name", "Hoof"}, {"transform", {{"position", {0.0, -1.0, 0.0}}}}}}}}}}},
                     {{"name", "KneeHint"}, {"transform", {{"position", {0.0, -0.5, 2.0}}}}}}}}};
  loadLevel();
  EventManager::StartGameEvent();
  const Transform& hip = engine().world.find("Giraffe/Body/HipFL/Thigh")->transform();
  const Transform& knee = engine().world.find("Giraffe/Body/HipFL/Thigh/Shin")->transform();
  const Transform& hoof = engine().world.find("Giraffe/Body/HipFL/Thigh/Shin/Hoof")->transform();
  const Transform& hint = engine().world.find("Giraffe/Body/HipFL/KneeHint")->transform();
  int reached = 0;
  for (int i = 0; i < 60; ++i) {
    frame();
    const Vector3 foot = footAt("FootFL");
    const Vector3 line = normalizedOrZero(foot - hip.position());
    // Thigh and shin reach 2 together. From a hip 1 above the ground, that covers a planted foot
    // up to about 1.73 away horizontally, and a foot can lag further than that before it steps.
    // The leg then has to point straight at it.
    if (glm::distance(hip.position(), foot) > 2.0f) {
      ASSERT_LT(glm::distance(hoof.position(), hip.position() + line * 2.0f), 1e-3f) << "straight, frame " << i;
      continue;
    }
    ASSERT_LT(glm::distance(hoof.position(), foot), 1e-3f) << "frame " << i;
    // Taking out the part along the hip-to-foot line leaves only the sideways bend, and a positive
    // product means the knee bends to the hint's side.
    ASSERT_GT(glm::dot(projectOnPlane(knee.position() - hip.position(), line),
                       projectOnPlane(hint.position() - hip.position(), line)),
              0.0f)
        << "the knee bends forward, frame " << i;
    ++reached;
  }
  // Keeps the test from passing on stretched legs alone, since those frames skip the hoof and knee
  // checks.
  EXPECT_GT(reached, 30);
}

}  // namespace
}  // namespace tall
