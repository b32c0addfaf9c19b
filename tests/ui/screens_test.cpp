/*
 * Checks which of the four screens shows as a level starts, runs, ends and is left by a button,
 * and what the screens hold when they appear. Most steps go through the same path as play: a tap
 * or a hub event, some frames, then a look at the scene. HubWatcher counts the events a tap
 * raises, and the subscriber counts show whether a controller leaves the hub with its level. Timed
 * tests rely on the fixture's frame of an eighth of a second; the title animation uses a finer
 * step.
 */
#include "ui_fixture.h"
#include "support/hub_watcher.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

using testing::HubWatcher;
using testing::UiTest;

// The flags stand for the start, play, win and lose screens, in that order.
const std::vector<bool> kStartShown{true, false, false, false};
const std::vector<bool> kPlayShown{false, true, false, false};
const std::vector<bool> kWinShown{false, false, true, false};
const std::vector<bool> kLoseShown{false, false, false, true};

// The seven hub events that the screens listen to.
std::vector<size_t> screenEventSubscribers() {
  // Comparing these counts across a reload shows leaks: a controller that stayed subscribed would
  // raise them, and would go on receiving events after its level is gone.
  return {EventManager::OnSceneStart.subscriberCount(), EventManager::StartGame.subscriberCount(),
          EventManager::OnHeadHit.subscriberCount(),    EventManager::OnWin.subscriberCount(),
          EventManager::OnLose.subscriberCount(),       EventManager::NotifyUI.subscriberCount(),
          EventManager::OnFruitEaten.subscriberCount()};
}

TEST_F(UiTest, TheSceneStartShowsTheStartScreenAndPlayStartsTheRunOnce) {
  startLevel();
  ASSERT_TRUE(loaded_);
  EXPECT_EQ(screens(), kStartShown);

  HubWatcher starts({"StartGame"});
  tap("UI/StartScreen/Play");
  EXPECT_EQ(starts.count("StartGame"), 1);
  EXPECT_EQ(screens(), kPlayShown) << "the StartGame handler swaps the start screen for the play screen";

  tap("UI/StartScreen/Play");
  EXPECT_EQ(starts.count("StartGame"), 1) << "a second tap where Play was finds no button: the start screen is gone";
}

// The scene start replaces the code listeners instead of adding to them. startLevel has already
// run one start and the test adds a stray listener, so a start that merely added would leave three
// on a button and one tap could act more than once.
TEST_F(UiTest, ASceneStartLeavesEachButtonWithOneCodeListenerAndKeepsTheFilesBindings) {
  startLevel();
  const char* const buttons[] = {"UI/StartScreen/Play", "UI/WinScreen/NextLevel", "UI/LoseScreen/TryAgain"};
  int strayCalls = 0;
  for (const char* path : buttons) {
    buttonAt(path).onClick.addListener([&strayCalls] { ++strayCalls; });
    buttonAt(path).onClick.setBindings({UiCallBinding{ObjectRef(), "FromTheLevelFile"}});
  }

  EventManager::OnSceneStartEvent();

  for (const char* path : buttons) {
    SCOPED_TRACE(path);
    EXPECT_EQ(buttonAt(path).onClick.codeListenerCount(), 1u);
    EXPECT_EQ(buttonAt(path).onClick.bindings().size(), 1u) << "bindings the level data makes are not code's to remove";
  }
  // The bindings were there to be counted and point at no object. They are removed so that the tap
  // below runs the code listener alone.
  for (const char* path : buttons) buttonAt(path).onClick.setBindings({});
  HubWatcher starts({"StartGame"});
  tap("UI/StartScreen/Play");
  EXPECT_EQ(starts.count("StartGame"), 1);
  EXPECT_EQ(strayCalls, 0);
}

// Records the frames in which each part moves and then compares them, so the order of the three
// animations is tested without fixing their exact times.
TEST_F(UiTest, TheTitleRocksTheGiraffeThenBouncesTheBushThenGrowsTheTitle) {
  startLevel();
  Transform& giraffe = object("UI/StartScreen/Giraffe").transform();
  Transform& bush = object("UI/StartScreen/Bush").transform();
  Transform& title = object("UI/StartScreen/Title").transform();
  EXPECT_EQ(title.localScale(), Vector3(0.0f));

  // Steps of 1/64 s give enough samples to catch the peak of the rock and the lowest point of the
  // bush; 3 * 64 frames cover three seconds.
  constexpr float kDt = 1.0f / 64.0f;
  int lastRock = -1, firstBounce = -1, lastBounce = -1, firstGrow = -1;
  float peakRock = 0.0f, lowestBush = 1.0f;
  for (int frame = 0; frame < 3 * 64; ++frame) {
    runFrames(1, kDt);
    const float rock = giraffe.localEulerAngles().z;
    const float bushScale = bush.localScale().x;
    // The small thresholds keep rounding left over at rest from counting as movement.
    if (rock > 0.01f) lastRock = frame;
    if (bushScale < 0.999f) {
      if (firstBounce < 0) firstBounce = frame;
      lastBounce = frame;
    }
    if (title.localScale().x > 0.0f && firstGrow < 0) firstGrow = frame;
    peakRock = std::max(peakRock, rock);
    lowestBush = std::min(lowestBush, bushScale);
    EXPECT_EQ(bush.localScale(), Vector3(bushScale)) << "the bush scales uniformly";
  }
  EXPECT_GT(peakRock, 14.0f);
  EXPECT_LE(peakRock, 15.001f);
  EXPECT_GE(lowestBush, 0.5f - 1e-4f);
  EXPECT_LT(lowestBush, 0.55f);
  // -1 means the movement was never seen. Without these checks a bush that never bounced would
  // pass the comparison of lastBounce with firstGrow.
  ASSERT_GE(firstBounce, 0);
  ASSERT_GE(firstGrow, 0);
  EXPECT_LT(lastRock, firstBounce) << "the bush waits for the giraffe";
  EXPECT_LT(lastBounce, firstGrow) << "the title waits for the bush";
  EXPECT_NEAR(giraffe.localEulerAngles().z, 0.0f, 1e-3f) << "six yoyo plays end where they began";
  EXPECT_FLOAT_EQ(bush.localScale().x, 1.0f);
  EXPECT_EQ(title.localScale(), Vector3(1.0f));
}

TEST_F(UiTest, TheWinScreenShowsAtOnceWithTheFruitsEatenAndTheGiraffesHearts) {
  startLevel();
  tap("UI/StartScreen/Play");
  // The three fruits are counted before the win, as the win screen takes its figures when it
  // appears.
  for (int i = 0; i < 3; ++i) GameController::Instance->IncreaseFruitCount();

  EventManager::OnWinEvent();

  EXPECT_EQ(screens(), kWinShown);
  EXPECT_EQ(text("UI/WinScreen/Fruit"), "3");
  EXPECT_EQ(text("UI/WinScreen/Hearts"), std::to_string(testing::kGiraffeHealth))
      << "the hearts left come from the giraffe, not from the hearts row";
}

TEST_F(UiTest, TheLoseScreenShowsTwoSecondsLaterAndTheTearGrowsInOvershooting) {
  startLevel();
  tap("UI/StartScreen/Play");
  EventManager::OnLoseEvent();

  // A frame is 0.125 s, so 15 frames are 1.875 s and the sixteenth completes the two seconds.
  frames(15);
  EXPECT_EQ(screens(), kPlayShown) << "1.875 s after the loss the play screen still shows";
  frames(1);
  ASSERT_EQ(screens(), kLoseShown) << "two seconds after the loss";

  Transform& tear = object("UI/LoseScreen/Tear").transform();
  EXPECT_EQ(tear.localScale(), Vector3(0.0f));
  frames(1);
  EXPECT_EQ(tear.localScale(), Vector3(0.0f)) << "the tear waits out its quarter second";
  float peak = 0.0f;
  // The tear's delay is two frames and one has passed. These twelve frames, 1.5 s, cover the rest
  // of the delay, the overshoot and the settling at exactly 1.
  for (int i = 0; i < 12; ++i) {
    frames(1);
    const Vector3 s = tear.localScale();
    EXPECT_TRUE(s.x == s.y && s.y == s.z) << "the tear grows uniformly";
    peak = std::max(peak, s.x);
  }
  EXPECT_GT(peak, 1.05f) << "OutBack passes its target before it settles";
  EXPECT_EQ(tear.localScale(), Vector3(1.0f));
}

TEST_F(UiTest, TheEndScreensButtonsLoadTheNextLevelOrTheSameOneAgain) {
  struct Case {
    const char* name;
    void (*end)();
    int waitFrames;
    const char* button;
    int sceneIndex;
    int completedLevels;
  };
  const Case cases[] = {
      {"win, Next Level", &EventManager::OnWinEvent, 0, "UI/WinScreen/NextLevel", kNextLevelIndex, 1},
      {"loss, Try Again", &EventManager::OnLoseEvent, 16, "UI/LoseScreen/TryAgain", kLevelIndex, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine& e = startLevel();
    // Taken while the first controller is subscribed, as the figure that the reloaded level has to
    // match.
    const std::vector<size_t> subscribers = screenEventSubscribers();
    // The handle turns false once its controller is destroyed, so it can be tested after the load
    // without touching freed memory.
    Handle<UIController> before = e.world.findFirstActive<UIController>();
    tap("UI/StartScreen/Play");
    c.end();
    frames(c.waitFrames);

    // Two taps land in one frame, before the load at its end. The win case would store 2 completed
    // levels if the second tap acted as well.
    tap(c.button, 2);

    EXPECT_EQ(e.scenes.activeSceneIndex(), c.sceneIndex) << "the level loads at the end of the tap's frame";
    EXPECT_EQ(e.store.getInt(kLevelToLoadKey, 0), c.completedLevels) << "two taps in the frame act once";
    EXPECT_FALSE(before) << "the old level's screens are gone";
    frames(1);
    if (c.sceneIndex == kLevelIndex) {
      EXPECT_EQ(screens(), kStartShown) << "the reloaded level begins at its start screen";
      EXPECT_EQ(screenEventSubscribers(), subscribers) << "the old controller left the hub as the new one joined";
    } else {
      // The next level has no screens of its own, so all seven counts must fall to zero and not
      // merely return to what they were.
      EXPECT_EQ(screenEventSubscribers(), std::vector<size_t>(7, 0)) << "the old controller left the hub";
    }
  }
}

}  // namespace
}  // namespace tall
