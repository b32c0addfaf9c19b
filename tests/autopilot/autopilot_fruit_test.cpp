// The autopilot goes for the fruit it can reach and keeps clear of the bee hives, in every level.
#include "autopilot_fixture.h"

#include "flow/game_controller.h"
#include "level/bee_hive.h"

namespace tall {
namespace {

using testing::AutopilotTest;

constexpr int kFirstLevel = 2;

TEST_F(AutopilotTest, EveryLevelIsRunEatingFruitWithoutABeeSting) {
  for (int level = kFirstLevel; level < engine().scenes.sceneCount(); ++level) {
    const std::string name = engine().scenes.sceneName(level);
    SCOPED_TRACE(name);
    hub.clear();
    load(level);
    playUntil([&] { return outcome().finishLines > 0 || outcome().losses > 0; }, 180.0f);
    ASSERT_EQ(outcome().finishLines, 1);
    const GameController* controller = GameController::Instance.get();
    ASSERT_NE(controller, nullptr);
    EXPECT_GE(controller->FruitCount(), 3) << "the fruit in reach along the run";
    int stung = 0;
    for (const Transform* root : engine().world.roots()) {
      for (const BeeHive* hive : root->object().getComponentsInChildren<BeeHive>(true)) stung += hive->BStung() ? 1 : 0;
    }
    EXPECT_EQ(stung, 0);
  }
}

}  // namespace
}  // namespace tall
