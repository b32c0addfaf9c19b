// The levels get harder along the cycle: a player at a person's pace loses more hearts and misses
// more fruit on the runs of the last three levels of the build list than on those of the first
// three (totals over each three, so one easy level among the last does not break the ramp, nor one
// hard one among the first). The walls past the finish line are the same in every level and are
// left out; that each level is won is checked level by level beside this. The six runs are played
// side by side, each in a child process of its own (the game's hub and instances are one per
// process), so the check takes the time of one run.
#include "autopilot_fixture.h"

#include "level/fruit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <vector>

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
  // Plays one level's run at a person's pace: hearts lost and fruit missed, or -1s when the finish
  // line was not reached.
  std::array<int, 2> playRun(int level) {
    hub.clear();
    load(level);
    const int offered = static_cast<int>(engine().world.findAllActive<Fruit>().size());
    playUntil([&] { return outcome().finishLines > 0 || outcome().losses > 0; }, kLevelLimit);
    if (outcome().finishLines != 1) return {-1, -1};
    return {outcome().heartsLost, offered - outcome().fruitEaten};
  }

  // The runs of the levels from `from` up to (not including) `to`, each in a child process.
  Totals play(int from, int to) {
    struct Child {
      int level;
      pid_t pid;
      int read;
    };
    std::vector<Child> children;
    for (int level = from; level < to; ++level) {
      int fds[2];
      if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        continue;
      }
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        const std::array<int, 2> result = playRun(level);
        const bool written = write(fds[1], result.data(), sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(written ? 0 : 1);
      }
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        ADD_FAILURE() << "no child process for " << engine().scenes.sceneName(level);
        continue;
      }
      children.push_back({level, pid, fds[0]});
    }
    Totals totals;
    for (const Child& c : children) {
      std::array<int, 2> result{-1, -1};
      const bool read = ::read(c.read, result.data(), sizeof result) == static_cast<ssize_t>(sizeof result);
      close(c.read);
      int status = 0;
      waitpid(c.pid, &status, 0);
      const std::string name = engine().scenes.sceneName(c.level);
      EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << "'s run did not report";
      EXPECT_GE(result[0], 0) << name << "'s finish line is reached at a person's pace";
      totals.heartsLost += std::max(result[0], 0);
      totals.fruitMissed += std::max(result[1], 0);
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
