// With lions on or beside the giraffe, the autopilot knocks a crossing bird's load down among
// them, so that in every level with both lions and birds some lions are blown away before the
// finish line throws the rest.
#include "autopilot_fixture.h"

#include "enemies/enemy_controller.h"
#include "enemies/enemy_spawner.h"
#include "level/bird.h"

#include <unordered_set>

namespace tall {
namespace {

using testing::AutopilotTest;

constexpr int kFirstLevel = 2;

TEST_F(AutopilotTest, EveryLevelWithLionsAndBirdsSeesLionsBlownAwayBeforeTheFinishLine) {
  for (int level = kFirstLevel; level < engine().scenes.sceneCount(); ++level) {
    const std::string name = engine().scenes.sceneName(level);
    SCOPED_TRACE(name);
    hub.clear();
    load(level);
    if (engine().world.findAllActive<EnemySpawner>().empty() || engine().world.findAllActive<Bird>().empty()) continue;
    std::unordered_set<const EnemyController*> blown;
    playUntil(
        [&] {
          if (outcome().finishLines > 0 || outcome().losses > 0) return true;
          for (const EnemyController* lion : engine().world.findAllActive<EnemyController>()) {
            if (lion->BIsExploded()) blown.insert(lion);
          }
          return false;
        },
        180.0f);
    ASSERT_EQ(outcome().finishLines, 1);
    EXPECT_GE(blown.size(), 1u) << "lions blown away before the finish line";
  }
}

}  // namespace
}  // namespace tall
