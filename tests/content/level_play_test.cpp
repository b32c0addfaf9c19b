#include "run_fixture.h"
#include "support/hub_watcher.h"
#include "platform/anim/anim.h"
#include "platform/camera/camera.h"
#include "platform/render/render.h"


namespace tall {
namespace {

using testing::HubWatcher;
using testing::RunTest;

constexpr Vector2 kScreen{540.0f, 960.0f};
// The giraffe's head window in the levels: across the run (world z) and height (world y), offsets
// from its feet.
constexpr Vector2 kAcross{-1.6f, 1.6f};
constexpr Vector2 kHeight{2.9f, 4.7f};
// The HUD's top band (hearts, progress bar, fruit counter) covers this much of the screen.
constexpr float kHudBand = 160.0f;

class LevelPlay : public RunTest {
 protected:
  bool headPixel(Vector2& pixel) {
    return worldToScreen(mainCameraView(world(), kScreen), head().position(), kScreen, pixel);
  }
};

struct LevelRun {
  const char* level;
  float seconds;  // distance to the finish over the run speed
};

TEST_F(LevelPlay, TheGiraffeReachesTheFinishLineWithTheHeadInItsWindowAndOnScreen) {
  const LevelRun runs[] = {{"Level1", 222.0f / 6.0f}, {"Level2", 250.0f / 6.5f}};
  for (const LevelRun& run : runs) {
    SCOPED_TRACE(run.level);
    HubWatcher finish({"OnPassFinishLine"});
    startRun(run.level);
    const float started = engine().clock.time();

    Vector2 lowest{1e9f}, highest{-1e9f};
    int outsideWindow = 0, offScreen = 0;
    const auto watch = [&] {
      const Vector2 o = headOffset();
      lowest = glm::min(lowest, o);
      highest = glm::max(highest, o);
      if (o.x < kAcross.x - 1e-3f || o.x > kAcross.y + 1e-3f || o.y < kHeight.x - 1e-3f || o.y > kHeight.y + 1e-3f) {
        ++outsideWindow;
      }
      Vector2 px;
      // After the blend from the start view the run view keeps the head clear of the HUD.
      if (engine().clock.time() - started > 1.0f &&
          (!headPixel(px) || px.x < 0 || px.x > kScreen.x || px.y < 0 || px.y > kScreen.y - kHudBand)) {
        ++offScreen;
      }
    };
    // A player sweeping far past every edge of the window, then letting go.
    seconds(1.0f, watch);
    drag({270, 480}, {540, 960}, 30, watch);
    drag({540, 960}, {0, 0}, 40, watch);
    drag({0, 300}, {540, 300}, 40, watch);
    drag({400, 100}, {100, 700}, 25, watch);
    // Then steering clear of every branch, as the level asks of a player.
    for (int i = 0; i < 60 * 45 && finish.count("OnPassFinishLine") == 0; ++i) {
      dodgeBranches();
      watch();
    }

    ASSERT_EQ(finish.count("OnPassFinishLine"), 1);
    EXPECT_NEAR(finish.first("OnPassFinishLine")->time - started, run.seconds, 0.5f);
    EXPECT_EQ(outsideWindow, 0);
    EXPECT_EQ(offScreen, 0);
    EXPECT_NEAR(lowest.x, kAcross.x, 1e-3f) << "the drags reach every edge of the window";
    EXPECT_NEAR(highest.x, kAcross.y, 1e-3f);
    EXPECT_NEAR(lowest.y, kHeight.x, 1e-3f);
    EXPECT_NEAR(highest.y, kHeight.y, 1e-3f);
    EXPECT_EQ(player().Health(), 3) << "every branch can be dodged";
  }
}

// Steering is tuned so that one drag across the phone's width takes the head from one side of
// its window to the other, and half of it from a side to the middle.
TEST_F(LevelPlay, ADragAcrossTheScreenSweepsTheHeadAcrossItsWindow) {
  startRun("Level1");
  drag({540, 480}, {0, 480}, 30);
  EXPECT_NEAR(headOffset().x, kAcross.x, 1e-3f);
  drag({0, 480}, {270, 480}, 30);
  EXPECT_NEAR(headOffset().x, 0.5f * (kAcross.x + kAcross.y), 0.1f);
  drag({270, 480}, {540, 480}, 30);
  EXPECT_NEAR(headOffset().x, kAcross.y, 1e-3f);

  // Up and down take a third of the screen's height for the whole window.
  drag({270, 100}, {270, 420}, 30);
  EXPECT_NEAR(headOffset().y, kHeight.y, 1e-3f);
  drag({270, 420}, {270, 100}, 30);
  EXPECT_NEAR(headOffset().y, kHeight.x, 1e-3f);
}

TEST_F(LevelPlay, TheRunViewFramesTheHeadInTheLowerMiddleOfTheScreen) {
  startRun("Level1");
  seconds(1.5f);
  Vector2 px;
  ASSERT_TRUE(headPixel(px));
  EXPECT_NEAR(px.x, 0.5f * kScreen.x, 2.0f);
  EXPECT_GT(px.y, 0.25f * kScreen.y);
  EXPECT_LT(px.y, 0.5f * kScreen.y);
}

TEST_F(LevelPlay, TheProgressFillStartsHiddenUnderTheHeartsAndEndsFillingTheBar) {
  startRun("Level1");
  const std::string bar = "GameCanvas/PlayCanvas/ProgressBar";
  const std::string plate = "GameCanvas/PlayCanvas/HeartsPlate";
  // Nothing masks the fill: what sticks out of the bar must lie under the hearts plate, which is
  // drawn after the bar.
  EXPECT_GT(object(plate).transform().siblingIndex(), object(bar).transform().siblingIndex());
  const ScreenRect fill = screenRectOf(bar + "/Fill"), cover = screenRectOf(plate), frame = screenRectOf(bar);
  EXPECT_LE(fill.max().x, cover.max().x);
  EXPECT_LE(fill.max().x, frame.min.x + 1.0f) << "no progress shows before the run";
  EXPECT_GE(fill.min.y, cover.min.y);
  EXPECT_LE(fill.max().y, cover.max().y);

  HubWatcher finish({"OnPassFinishLine"});
  for (int i = 0; i < 60 * 45 && finish.count("OnPassFinishLine") == 0; ++i) dodgeBranches();
  ASSERT_EQ(finish.count("OnPassFinishLine"), 1);
  const ScreenRect full = screenRectOf(bar + "/Fill");
  EXPECT_NEAR(full.center().x, frame.center().x, 1.0f);
  EXPECT_LE(full.size.x, frame.size.x);
  EXPECT_EQ(object("GameCanvas/PlayCanvas/PercentText").getComponent<Text>()->text(), "%100");
}

TEST_F(LevelPlay, AHitOfTwoShowsTheLastTwoHeartsBrokenAtOnceAndAnimatesThemOneAfterTheOther) {
  startRun("Level1");
  const auto active = [&](const std::string& part) {
    return object("GameCanvas/PlayCanvas/HeartsPlate/" + part).activeSelf();
  };
  EventManager::HeadHitEvent(2);
  frames(1);
  EXPECT_FALSE(active("Heart3/Whole"));
  EXPECT_TRUE(active("Heart3/Broken"));
  EXPECT_FALSE(active("Heart2/Whole")) << "the HUD shows the hearts left at once";
  EXPECT_TRUE(active("Heart2/Broken")) << "its animation waits for the first one's";

  seconds(1.2f);  // two break animations, each ending in DisableHearts
  for (const char* h : {"Heart3", "Heart2"}) {
    SCOPED_TRACE(h);
    EXPECT_FALSE(active(std::string(h) + "/Whole"));
    EXPECT_FALSE(active(std::string(h) + "/Broken"));
  }
  EXPECT_TRUE(active("Heart1/Whole"));
  EXPECT_FALSE(active("Heart1/Broken"));
}

TEST_F(LevelPlay, EveryCameraTriggerHasAView) {
  loadLevel("Level1");
  CameraRig* rig = object("CameraRig").getComponent<CameraRig>();
  Animator* animator = object("CameraRig").getComponent<Animator>();
  ASSERT_TRUE(rig && animator);
  EXPECT_EQ(rig->activeState(), "Start");
  struct Mode {
    const char* trigger;
    const char* state;
  };
  const Mode modes[] = {{"PlayCamera", "Play"},
                        {"DeathCamera", "Death"},
                        {"DanceCamera", "Dance"},
                        {"ObstacleCamera", "Obstacle"},
                        {"ObstacleCorridorCamera", "ObstacleCorridor"},
                        {"PlayCamera", "Play"}};
  LogCapture log(true);
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.trigger);
    animator->setTrigger(m.trigger);
    frames(2);
    EXPECT_EQ(rig->activeState(), m.state);
    // Every view keeps the giraffe's head in front of the camera.
    seconds(1.2f);
    Vector2 px;
    EXPECT_TRUE(headPixel(px));
  }
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(LevelPlay, TheWinScreenLeadsToTheNextLevelAndTheLoseScreenBackToTheSameOne) {
  startRun("Level1");
  EventManager::OnWinEvent();
  frames(1);
  ASSERT_TRUE(object("GameCanvas/WinCanvas").activeSelf());
  press("GameCanvas/WinCanvas/Panel/NextLevelButton");
  frames(1);
  EXPECT_EQ(engine().scenes.activeSceneName(), "Level2");

  startRun("Level2");
  EventManager::OnLoseEvent();
  seconds(2.5f);
  ASSERT_TRUE(object("GameCanvas/LoseCanvas").activeSelf());
  EXPECT_EQ(object("CameraRig").getComponent<CameraRig>()->activeState(), "Death");
  press("GameCanvas/LoseCanvas/Panel/TryAgainButton");
  frames(1);
  EXPECT_EQ(engine().scenes.activeSceneName(), "Level2");
  EXPECT_TRUE(object("GameCanvas/StartCanvas").activeSelf()) << "the level starts again from its start screen";
  EXPECT_FALSE(object("GameCanvas/LoseCanvas").activeSelf());
}

}  // namespace
}  // namespace tall
