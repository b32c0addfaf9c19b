// The play screen names the level as the player counts them: the levels completed plus one, which
// goes on rising when the cycle of level scenes comes round to the first one again.
#include "content_fixture.h"

#include "flow/scene_system.h"
#include "platform/canvas/text.h"

namespace tall {
namespace {

using testing::ContentTest;

constexpr int kFirstLevel = 2;
constexpr const char* kCaption = "GameCanvas/PlayCanvas/LevelText";
constexpr const char* kNextLevel = "GameCanvas/WinCanvas/Panel/NextLevelButton";

TEST_F(ContentTest, ThePlayScreenCountsLevelsAsThePlayerDoesAndGoesOnPastTheCycle) {
  const int levels = engine().scenes.sceneCount() - kFirstLevel;
  ASSERT_GT(levels, 0);
  // A fresh start, the second level, the first scene again after one round, a later round.
  for (const int completed : {0, 1, levels, 3 * levels + 1}) {
    SCOPED_TRACE(completed);
    engine().store.setInt(kLevelToLoadKey, completed);
    ASSERT_TRUE(engine().scenes.loadNow(kFirstLevel + completed % levels));
    frames(1);
    EXPECT_EQ(object(kCaption).getComponent<Text>()->text(), "LEVEL " + std::to_string(completed + 1));
    EventManager::OnWinEvent();
    frames(1);
    press(kNextLevel);
    frames(1);
    EXPECT_EQ(engine().scenes.activeSceneIndex(), kFirstLevel + (completed + 1) % levels);
    EXPECT_EQ(object(kCaption).getComponent<Text>()->text(), "LEVEL " + std::to_string(completed + 2))
        << "Next Level counts the one just won";
  }
}

}  // namespace
}  // namespace tall
