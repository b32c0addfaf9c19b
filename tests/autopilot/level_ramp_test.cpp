// The levels get harder along the cycle: a player at a person's pace loses more hearts and misses
// more fruit on the runs of the last three levels of the build list than on those of the first
// three (totals over each three, so one easy level among the last does not break the ramp, nor one
// hard one among the first). The walls past the finish line are the same in every level and are
// left out; that each level is won is checked level by level beside this.
#include "autopilot_fixture.h"

#include "level/fruit.h"

namespace tall {
namespace {

using testing::AutopilotTest;

using testing::kFirstLevel;
constexpr int kEnds = 3;
constexpr float kLevelLimit = 240.0f;

struct Totals {
  int heartsLost = 0;
  int fruitMissed = 0;
};

class LevelRamp : public AutopilotTest {
 protected:
  // Plays the runs of the levels from `from` up to (not including) `to` at a person's pace.
  Totals play(int from, int to) {
    Totals totals;
    for (int level = from; level < to; ++level) {
      const std::string name = engine().scenes.sceneName(level);
      hub.clear();
      load(level);
      const int offered = static_cast<int>(engine().world.findAllActive<Fruit>().size());
      playUntil([&] { return outcome().finishLines > 0 || outcome().losses > 0; }, kLevelLimit);
      EXPECT_EQ(outcome().finishLines, 1) << name << "'s finish line is reached at a person's pace";
      totals.heartsLost += outcome().heartsLost;
      totals.fruitMissed += offered - outcome().fruitEaten;
    }
    return totals;
  }
};

TEST_F(LevelRamp, AtAPersonsPaceTheLastThreeLevelsCostMoreHeartsAndMissMoreFruitThanTheFirstThree) {
  const int count = engine().scenes.sceneCount();
  ASSERT_GE(count - kFirstLevel, 2 * kEnds) << "a ramp needs three levels at each end";
  usePilot(humanPacedAutopilot());
  const Totals first = play(kFirstLevel, kFirstLevel + kEnds);
  const Totals last = play(count - kEnds, count);
  EXPECT_GT(last.heartsLost, first.heartsLost) << "hearts lost: first three " << first.heartsLost << ", last three "
                                               << last.heartsLost;
  EXPECT_GT(last.fruitMissed, first.fruitMissed) << "fruit missed: first three " << first.fruitMissed
                                                 << ", last three " << last.fruitMissed;
}

}  // namespace
}  // namespace tall
