// Every level in the build list must stay winnable by a player who steers well: the autopilot
// plays each one (each level its own test, so that they run side by side) and the check fails on a
// level it does not win with every wall passed.
#include "autopilot_fixture.h"

#include "flow/end_level_area.h"
#include "flow/scene_system.h"

namespace tall {
namespace {

using testing::AutopilotTest;

constexpr float kLevelLimit = 180.0f;  // game seconds: far longer than any level runs
constexpr int kWalls = 5;

class AutopilotLevels : public AutopilotTest, public ::testing::WithParamInterface<int> {};

TEST(AutopilotBuildList, HoldsLevels) { EXPECT_FALSE(testing::levelIndexes().empty()) << "the build list has no level"; }

TEST_P(AutopilotLevels, IsWonWithEveryWallPassedAndNextLevelCountsIt) {
  {
    const int level = GetParam();
    const std::string name = engine().scenes.sceneName(level);
    SCOPED_TRACE(name);
    hub.clear();
    load(level);
    const int counter = engine().store.getInt(kLevelToLoadKey, 0);
    int wallsPassed = -1;
    playUntil([&] {
      if (outcome().wins > 0 && wallsPassed < 0) {
        const EndLevelArea* end = EndLevelArea::Instance.get();
        wallsPassed = end ? end->SuccessCount() : 0;
      }
      return outcome().losses > 0 || engine().scenes.activeSceneIndex() != level;
    }, kLevelLimit);
    EXPECT_EQ(outcome().starts, 1) << "the autopilot taps Play";
    EXPECT_EQ(outcome().finishLines, 1);
    EXPECT_EQ(outcome().losses, 0) << name << " was lost (" << outcome().heartsLost << " hearts)";
    EXPECT_EQ(outcome().wins, 1) << name << " was not won";
    EXPECT_EQ(wallsPassed, kWalls);
    // Hearts may go: the later levels of the cycle are meant to cost even a good player some.
    EXPECT_NE(engine().scenes.activeSceneIndex(), level) << "the autopilot taps Next Level";
    EXPECT_EQ(engine().store.getInt(kLevelToLoadKey, 0), counter + 1) << "Next Level stores one more level won";
  }
}

INSTANTIATE_TEST_SUITE_P(BuildList, AutopilotLevels, ::testing::ValuesIn(testing::levelIndexes()), testing::sceneParamName);

}  // namespace
}  // namespace tall
