// Every level in the build list must stay playable to its end by a player who steers well: the
// autopilot plays each one and the check fails on a level it cannot finish.
#include "autopilot_fixture.h"

namespace tall {
namespace {

using testing::AutopilotTest;

// The build list: 0 the logo scene, 1 the loading scene, the levels after them.
constexpr int kFirstLevel = 2;
constexpr float kLevelLimit = 180.0f;  // game seconds: far longer than any level runs

TEST_F(AutopilotTest, EveryLevelInTheBuildListReachesTheFinishLineWithoutALoss) {
  std::string error;
  ASSERT_GT(engine().scenes.sceneCount(), kFirstLevel) << "the build list has no level";
  for (int level = kFirstLevel; level < engine().scenes.sceneCount(); ++level) {
    const std::string name = engine().scenes.sceneName(level);
    SCOPED_TRACE(name);
    outcome = {};
    load(level);
    // One more second past the finish line: a loss there would still count against the level.
    float finished = -1.0f;
    playUntil([&] {
      if (outcome.finishLines > 0 && finished < 0.0f) finished = engine().clock.time();
      return outcome.losses > 0 || outcome.wins > 0 || (finished >= 0.0f && engine().clock.time() > finished + 1.0f);
    }, kLevelLimit);
    EXPECT_EQ(outcome.starts, 1) << "the autopilot taps Play";
    EXPECT_EQ(outcome.finishLines, 1) << name << " was not finished";
    EXPECT_EQ(outcome.losses, 0) << name << " was lost (" << outcome.heartsLost << " hearts)";
  }
}

}  // namespace
}  // namespace tall
