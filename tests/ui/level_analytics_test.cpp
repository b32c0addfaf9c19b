/*
 * Checks what the game reports to analytics and to the social layer as levels start, end and are
 * left. startWithManagers puts an SDKManager into the played level and the next one.
 * AnalyticsCalls listens from its construction on, so the first level's start event, sent while
 * that level loads, is looked for in the log or in the queue instead. Other tests end the engine
 * to see queued events reach the disk, make the social layer unavailable before the load, or hide
 * the game and watch its clock.
 */
#include "flow/sdk_manager.h"
#include "platform/log/log.h"
#include "ui_fixture.h"

#include <climits>
#include <fstream>

namespace tall {
namespace {

using testing::UiTest;

// Every call the game makes of the analytics service, as "event value".
struct AnalyticsCalls {
  // The listener keeps a pointer to this object, so the object must not be copied or moved. The
  // engine must outlive it too, because the destructor calls the engine to remove the listener.
  explicit AnalyticsCalls(Engine& e) : engine(&e) {
    id = e.analytics.addListener([this](const AnalyticsCall& c) { calls.push_back(c.event + " " + c.value); });
  }
  ~AnalyticsCalls() { engine->analytics.removeListener(id); }
  Engine* engine;
  int id = 0;
  std::vector<std::string> calls;
};

nlohmann::json sdkManagerObject() { return {{"name", "SDK"}, {"components", {{{"type", "SDKManager"}}}}}; }

// The label is the counter plus one, padded to three digits and free to grow past them: 11 gives
// Level_012 and 999 gives Level_1000. A negative counter counts as zero completed levels. INT_MAX
// plus one does not fit a 32-bit int, so the sum has to be made in 64 bits.
TEST(LevelLabel, CountsCompletedLevelsPlusOneInAtLeastThreeDigits) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "Level_001"},    {11, "Level_012"},           {998, "Level_999"},
      {999, "Level_1000"}, {-5, "Level_001"},           {INT_MIN, "Level_001"},
      {INT_MAX, "Level_2147483648"},
  };
  for (const auto& [counter, label] : cases) EXPECT_EQ(levelLabel(counter), label) << counter;
}

class LevelAnalytics : public UiTest {
 protected:
  Engine& startWithManagers(int completedLevels = -1) {
    nlohmann::json level = testing::uiLevel();
    level["objects"].push_back(sdkManagerObject());
    // The next level is rebuilt from its first object and one manager instead of being appended
    // to, so a second call in the same test does not leave two managers there.
    nextLevel["objects"] = {nextLevel["objects"][0], sdkManagerObject()};
    if (completedLevels >= 0) {
      std::filesystem::create_directories(dir_);
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before startLevel opens the store that reads it.
      std::ofstream(settingsPath_) << R"({"ints": {"LevelToLoad": )" << completedLevels << "}}";
      keepSettings_ = true;
    }
    return startLevel(level);
  }
};

// The end of a level is reported when its button is tapped, followed by the start of the level
// that loads. A loss keeps the counter, so Level_001 fails and starts again; a win reports
// Level_001 as complete and then starts Level_002.
TEST_F(LevelAnalytics, TryAgainFailsAndRestartsTheSameLabelAndNextLevelCompletesAndStartsTheNext) {
  struct Case {
    const char* name;
    void (*end)();
    int waitFrames;
    const char* button;
    std::vector<std::string> calls;
    std::vector<std::string> logLines;
  };
  const Case cases[] = {
      {"loss, Try Again", &EventManager::OnLoseEvent, 16, "UI/LoseScreen/TryAgain",
       {"fail Level_001", "start Level_001"},
       {"Event Debug Level Fail Level_001", "Event Debug Level Start Level_001"}},
      {"win, Next Level", &EventManager::OnWinEvent, 0, "UI/WinScreen/NextLevel",
       {"complete Level_001", "start Level_002"},
       {"Event Debug Level Win Level_001", "Event Debug Level Start Level_002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up before the level starts, since the first start line is logged during the load.
    LogCapture firstLog;
    Engine& e = startWithManagers();
    EXPECT_TRUE(firstLog.contains("Event Debug Level Start Level_001")) << "a fresh installation starts at Level_001";
    AnalyticsCalls analytics(e);
    tap("UI/StartScreen/Play");
    c.end();
    frames(c.waitFrames);
    // A second capture begins just before the tap, so the first start line is not among the
    // reports compared below.
    LogCapture log;
    tap(c.button);
    frames(1);
    EXPECT_EQ(analytics.calls, c.calls);
    std::vector<std::string> reports;
    for (const std::string& line : log.lines()) {
      // rfind with position 0 can match only at the line's beginning, so this is a prefix test.
      if (line.rfind("Event Debug", 0) == 0) reports.push_back(line);
    }
    EXPECT_EQ(reports, c.logLines);
  }
}

// Leaving a level must not depend on the manager: without one, nothing is reported, but both
// buttons still load their scene.
TEST_F(LevelAnalytics, ALevelWithoutAManagerStillLeavesThroughEitherButton) {
  for (const char* button : {"UI/LoseScreen/TryAgain", "UI/WinScreen/NextLevel"}) {
    SCOPED_TRACE(button);
    Engine& e = startLevel();  // no SDKManager anywhere
    AnalyticsCalls analytics(e);
    tap("UI/StartScreen/Play");
    if (std::string(button).find("Lose") != std::string::npos) {
      EventManager::OnLoseEvent();
      // The lose screen comes two seconds after the loss, which is 16 frames, and its button
      // cannot be tapped before that. The win screen shows at once.
      frames(16);
    } else {
      EventManager::OnWinEvent();
    }
    tap(button);
    EXPECT_EQ(e.scenes.activeSceneIndex(), std::string(button).find("Lose") != std::string::npos ? kLevelIndex
                                                                                                : kNextLevelIndex);
    EXPECT_TRUE(analytics.calls.empty());
  }
}

TEST_F(LevelAnalytics, AHandEditedCounterGivesASaneLabel) {
  const std::pair<int, const char*> cases[] = {{-7, "Level_001"}, {41, "Level_042"}};
  for (const auto& [counter, label] : cases) {
    SCOPED_TRACE(counter);
    LogCapture log;
    // The counter holds completed levels, so 41 starts Level_042.
    startWithManagers(counter);
    EXPECT_TRUE(log.contains(std::string("Event Debug Level Start ") + label)) << ::testing::PrintToString(log.lines());
  }
}

TEST_F(LevelAnalytics, EventsOfALevelPlayedBeforeTheLogoAreQueuedUntilTheServiceStarts) {
  Engine& e = startWithManagers();
  EXPECT_FALSE(e.analytics.isInitialized()) << "the service starts only in the logo scene";
  EXPECT_EQ(e.analytics.queuedEvents(), 1u);
  const std::filesystem::path ndjson = dir_ / "analytics.ndjson";
  EXPECT_FALSE(std::filesystem::exists(ndjson));
  // Ending the engine is what writes the queue out, so the file must be opened after this line.
  // The reference e is dangling from here on.
  engine_.reset();  // the run ends before any logo scene
  std::ifstream in(ndjson);
  std::string line;
  ASSERT_TRUE(std::getline(in, line)) << "the queued start is kept, not lost";
  EXPECT_NE(line.find(R"("status":"start","label":"Level_001")"), std::string::npos) << line;
}

TEST_F(LevelAnalytics, AManagerInEverySceneAfterTheFirstReportsAnAppActivationAndOnlyTheFirstIsTheInstance) {
  nlohmann::json level = testing::uiLevel();
  level["objects"].push_back(sdkManagerObject());
  nlohmann::json second = sdkManagerObject();
  second["name"] = "SDK2";
  level["objects"].push_back(second);
  nextLevel["objects"].push_back(sdkManagerObject());
  Engine& e = startLevel(level);
  EXPECT_TRUE(e.social.isInitialized());
  // Two managers in one scene make two activations: one from the callback of the initialisation,
  // one from the second manager. The win then loads a level with one more manager, which makes
  // three.
  EXPECT_EQ(e.social.activations(), 2) << "the init callback's, then the second manager's";
  ASSERT_NE(SDKManager::instance.get(), nullptr);
  EXPECT_EQ(&SDKManager::instance->object(), &object("SDK"));
  EXPECT_TRUE(object("SDK2").getComponent<SDKManager>()) << "a later manager lives on";
  tap("UI/StartScreen/Play");
  EventManager::OnWinEvent();
  tap("UI/WinScreen/NextLevel");
  EXPECT_EQ(e.social.activations(), 3) << "the next level's manager";
}

TEST_F(LevelAnalytics, ASocialLayerThatFailsToInitialiseIsLogged) {
  setLogToStderr(false);
  std::filesystem::remove(settingsPath_);
  LogCapture log;
  nlohmann::json level = testing::uiLevel();
  level["objects"].push_back(sdkManagerObject());
  const std::filesystem::path assets = dir_ / "assets";
  testing::writeFile(assets / "scenes/level.json", level.dump());
  testing::writeFile(assets / "anim/hearts.json", testing::heartsController().dump());
  testing::writeFile(assets / "build.json", R"({"scenes": ["scenes/level.json"]})");
  // The assets are written by hand because the social layer has to be made unavailable between the
  // engine's start and the level's load, and startLevel does both in one call.
  Engine& e = startEngine(assets.string());
  e.social.setAvailable(false);
  ASSERT_TRUE(e.scenes.loadNow(0));
  EXPECT_FALSE(e.social.isInitialized());
  EXPECT_EQ(e.social.activations(), 0);
  EXPECT_TRUE(log.contains("Failed to Initialize the Social SDK"));
}

TEST_F(LevelAnalytics, HidingTheGameStandsPlayStillAndShowingItGoesOn) {
  Engine& e = startWithManagers();
  tap("UI/StartScreen/Play");
  e.social.setGameShown(false);
  EXPECT_EQ(e.clock.timeScale(), 0.0f);
  // Read after the game is hidden, so the eight frames that follow must leave it exactly equal.
  // Frames still run while hidden; it is the time scale of 0 that holds game time.
  const double before = e.clock.timeExact();
  frames(8);
  EXPECT_EQ(e.clock.timeExact(), before) << "no game time passes while hidden";
  e.social.setGameShown(true);
  EXPECT_EQ(e.clock.timeScale(), 1.0f);
  frames(8);
  EXPECT_GT(e.clock.timeExact(), before);
}

}  // namespace
}  // namespace tall
