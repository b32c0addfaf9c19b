// The row of walls as the level data may give it (no templates, fewer than asked for), the
// celebration's place whatever the run's direction, and a death once the last wall is passed.
#include "end_level_fixture.h"

#include "flow/level_fault.h"

#include <set>

namespace tall {
namespace {

using testing::EndLevelFixture;
using testing::HubWatcher;
using testing::json;

class EndLevelControllerTest : public EndLevelFixture {
 protected:
  // Goes through controller(), which throws while no EndLevelController instance exists, so call
  // it after enterEndLevel().
  std::string controllerPath() { return controller().transform().path(); }
};

TEST_F(EndLevelControllerTest, WithNoTemplatesNoWallIsMadeAndNothingHappensUntilTheDanceHidesTheDummy) {
  // loadLevel() writes one template file and one wallPrefabs entry per count, so zero gives an
  // empty list. It has to be set before the load to have any effect.
  templateCount = 0;
  loadLevel();
  LogCapture log(true);
  // The capture must be in place before enterEndLevel(), because the area lays out its walls, and
  // reports what is wrong with them, in the first frame that call runs.
  FaultCapture faults;
  HubWatcher hub({"OnWin", "OnDance"});
  enterEndLevel();
  EXPECT_TRUE(controller().SpawnedWalls().empty());
  EXPECT_EQ(object("EndLevel/Walls").transform().childCount(), 0);
  ASSERT_EQ(faults.faults().size(), 1u) << "the level designer hears of it once";
  EXPECT_EQ(faults.count("EndLevelController", "wallPrefabs"), 1);
  EXPECT_EQ(faults.faults()[0].path, controllerPath());

  // The head runs on past where the walls would stand: nothing counts, nothing wins.
  for (float x = kEndLevelX + 5.0f; x > kEndLevelX - 130.0f; x -= 0.5f) {
    // The sweep goes from x = -15 down to -149.5 at the gap's height and side. Five walls 30 apart
    // would stand at -20 to -140, so the head crosses each of those planes lined up.
    head().setPosition(Vector3(x, kGapY, kGapZ));
    frame();
  }
  EXPECT_EQ(controller().SuccessCount(), 0);
  EXPECT_EQ(hub.count("OnWin"), 0);
  EXPECT_TRUE(object("EndLevel/DummyGiraffe").activeSelf());

  // A death in the end level still dances, and the dance hides the dummy giraffe.
  player().DecreaseHealth(3);
  frame();
  EXPECT_EQ(hub.count("OnDance"), 1);
  EXPECT_FALSE(object("EndLevel/DummyGiraffe").activeSelf());
  EXPECT_FALSE(object("EndLevel/Walls").activeSelf());
  // 704 frames of 1/64 s, long enough for the win that follows the dance to arrive.
  seconds(11.0f);
  EXPECT_EQ(hub.count("OnWin"), 1);
  EXPECT_EQ(controller().SuccessCount(), 0);
}

TEST_F(EndLevelControllerTest, MoreWallsAskedForThanTemplatesMakesOneWallPerTemplateAndSaysSoInOneLine) {
  templateCount = 3;
  // Five walls against three templates: the shortfall has to be reported, and the row ends up as
  // long as the template list.
  controllerFields = {{"wallSpawnAmount", 5}};
  loadLevel();
  LogCapture log(true);
  FaultCapture faults;
  HubWatcher hub({"OnWin"});
  enterEndLevel();

  ASSERT_EQ(faults.faults().size(), 1u) << "one fault, the controller's";
  const LevelFault& fault = faults.faults()[0];
  EXPECT_EQ(fault.component, "EndLevelController");
  EXPECT_EQ(fault.field, "wallSpawnAmount");
  EXPECT_EQ(fault.path, controllerPath());
  EXPECT_NE(fault.message.find('5'), std::string::npos) << fault.message;
  EXPECT_NE(fault.message.find('3'), std::string::npos) << fault.message;

  ASSERT_EQ(controller().SpawnedWalls().size(), 3u);
  std::set<std::string> templates;
  for (int k = 0; k < 3; ++k) {
    const std::string name = wall(k).name();
    // Names end in "__" and the wall's place counted from 1. Cutting three characters works
    // because these places have one digit.
    EXPECT_EQ(name.substr(name.size() - 3), "__" + std::to_string(k + 1));
    // What is left once the suffix is cut names the template. A set is used because the order in
    // which templates are drawn is not fixed here; a repeat would leave fewer than three entries.
    templates.insert(name.substr(0, name.size() - 3));
    // With the area at x = -20 the walls stand at -20, -50 and -80.
    EXPECT_NEAR(wall(k).transform().position().x, kEndLevelX - 30.0f * static_cast<float>(k), 1e-4f);
  }
  EXPECT_EQ(templates.size(), 3u) << "each template once";

  // Three walls passed are every wall there is: the win comes, once.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(wall(k).activeSelf()) << "wall " << k + 1 << " shows when its turn comes";
    passWall(k);
    EXPECT_EQ(controller().SuccessCount(), k + 1);
  }
  // The win does not come in the frame of the last pass, so time has to run before it is counted.
  seconds(3.0f);
  EXPECT_EQ(hub.count("OnWin"), 1);
  EXPECT_EQ(player().Health(), 3);
}

struct DirectionCase {
  const char* name;
  Vector3 direction;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class CelebrationTest : public EndLevelControllerTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(CelebrationTest, GoesUpSixteenAlongWorldXAndElevenUpFromTheGiraffe) {
  // The direction is written into the scene's game controller object, so it must be chosen before
  // loadLevel().
  gameDirection = GetParam().direction;
  templateCount = 1;
  controllerFields = {{"wallSpawnAmount", 1}};
  loadLevel();
  // A place off the origin on both x and z, so an offset taken from the origin or from the
  // end-level area would give a different answer.
  const Vector3 giraffeAt(-7.0f, 0.0f, 2.0f);
  object("Giraffe").transform().setPosition(giraffeAt);
  enterEndLevel();
  ASSERT_TRUE(rootsNamed("Confetti").empty());
  passWall(0);
  ASSERT_EQ(controller().SuccessCount(), 1);

  // rootsNamed() would miss this effect, since it hangs below EndLevel and is not a root. Direct
  // children alone are searched.
  const std::vector<SceneObject*> under = [&] {
    std::vector<SceneObject*> found;
    Transform& area = object("EndLevel").transform();
    for (int i = 0; i < area.childCount(); ++i) {
      if (area.child(i)->object().name() == "Confetti") found.push_back(&area.child(i)->object());
    }
    return found;
  }();
  ASSERT_EQ(under.size(), 1u) << "one celebration, beside the controller";
  const Transform& confetti = under[0]->transform();
  // For a giraffe at (-7, 0, 2) this is (9, 11, 2) in all five direction cases; an offset turned
  // with the run would fail some of them.
  const Vector3 expected = giraffeAt + Vector3(16.0f, 11.0f, 0.0f);
  EXPECT_NEAR(glm::distance(confetti.position(), expected), 0.0f, 1e-4f)
      << "at (" << confetti.position().x << ", " << confetti.position().y << ", " << confetti.position().z << ")";
  EXPECT_LT(angleBetween(confetti.rotation(), eulerToRotation(Vector3(-90.0f, 0.0f, 0.0f))), 0.01f) << "its own rotation";
}

INSTANTIATE_TEST_SUITE_P(EndLevel, CelebrationTest,
                         ::testing::Values(DirectionCase{"AlongMinusX", {-1.0f, 0.0f, 0.0f}},
                                           DirectionCase{"AlongPlusX", {1.0f, 0.0f, 0.0f}},
                                           DirectionCase{"AlongPlusZ", {0.0f, 0.0f, 1.0f}},
                                           DirectionCase{"AlongMinusZ", {0.0f, 0.0f, -1.0f}},
                                           DirectionCase{"Diagonal", {-0.70710678f, 0.0f, 0.70710678f}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeathCase {
  const char* name;
  float after;    // seconds from the last pass
  bool attacked;  // a lion's attack (OnDeath) rather than a last heart lost
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class DeathAfterTheLastWallTest : public EndLevelControllerTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathAfterTheLastWallTest, TheLevelIsWonOnceWithEveryWallCounted) {
  const DeathCase& c = GetParam();
  templateCount = 2;
  // The 2.5 s delay sets the cases apart: deaths at 0.2 s and 1.0 s fall before the win, the one
  // at 3.0 s after it.
  controllerFields = {{"wallSpawnAmount", 2}, {"levelTransitionDelay", 2.5}};
  loadLevel();
  HubWatcher hub({"OnWin", "OnLose", "OnDance"});
  enterEndLevel();
  passWall(0);
  passWall(1);
  ASSERT_EQ(controller().SuccessCount(), 2);
  // passWall() leaves the head half a unit from the wall's plane. Moving it away keeps wall pieces
  // from costing health before the chosen death.
  head().setPosition(kHeadAway);

  // seconds() rounds to whole frames: 0.2 s becomes 13 frames, about 0.203 s.
  seconds(c.after);
  if (c.attacked) {
    player().OnDeath(true);
  } else {
    player().DecreaseHealth(3);
  }
  // Both ways of dying must really end the giraffe's life, or the counts below would say nothing
  // about a death.
  EXPECT_FALSE(player().BIsAlive());
  seconds(15.0f);  // past the dance's own delay to the win
  // The last wall passed and the death's dance can each bring a win, so an exact count shows that
  // the two do not add up.
  EXPECT_EQ(hub.count("OnWin"), 1) << "one win";
  EXPECT_EQ(hub.count("OnDance"), 1) << "one dance";
  EXPECT_EQ(hub.count("OnLose"), 0);
  EXPECT_EQ(controller().SuccessCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(EndLevel, DeathAfterTheLastWallTest,
                         ::testing::Values(DeathCase{"BeforeTheDance", 0.2f, false},
                                           DeathCase{"DuringTheDance", 1.0f, false},
                                           DeathCase{"AfterTheWin", 3.0f, false},
                                           DeathCase{"ByALionBeforeTheDance", 0.2f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
