/*
 * Follows the game from logo to loading scene to level, and then through next level, restart and a
 * new run of the application. Two tests check the level arithmetic alone; the others start an
 * engine over the project's assets or a small build of their own, load a scene at once with
 * loadNow and move on by frames. The saved counter of completed levels decides which level scene
 * comes next. NextLevel changes that counter during the call, but the scene itself is replaced in
 * a following frame, so a frame has to run before the active scene is checked.
 * SceneSystem::instance and GameController::Instance pass to the new scene's objects with each
 * replacement.
 */
#include "flow/game_controller.h"
#include "support/hub_watcher.h"
#include "flow/scene_system.h"
#include "flow_fixture.h"

namespace tall {
namespace {

using testing::FlowTest;
using testing::HubWatcher;

TEST(LevelSceneIndex, LevelsPlayInACycleAfterTheLogoAndLoadingScenes) {
  struct Case {
    int completed, sceneCount, index;
  };
  // Scenes 0 and 1 are not levels, so the result is 2 plus the remainder of completed by
  // (sceneCount - 2). With 7 scenes there are five levels, and 11 completed gives 2 + 1 = 3. For
  // -1 and two levels the C++ remainder is -1, which would name scene 1, so it has to be brought
  // back into range to give 3. Fewer than three scenes give -1.
  const Case cases[] = {
      {0, 7, 2}, {4, 7, 6}, {5, 7, 2}, {10, 7, 2}, {11, 7, 3},  // five levels
      {0, 3, 2}, {1, 3, 2}, {99, 3, 2},                          // a single level
      {3, 4, 3}, {2147483647, 4, 3},                             // the counter's far end
      {-1, 4, 3},                                                // an edited file still lands on a level
      {0, 2, -1}, {0, 0, -1},                                    // no level scene at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(levelSceneIndex(c.completed, c.sceneCount), c.index) << c.completed << " of " << c.sceneCount;
  }
}

TEST_F(FlowTest, FirstStartRunsLogoThenLoadingThenTheFirstLevel) {
  Engine& e = startEngine();
  // Set up before the first scene loads, so that the logo's own start is among the three counted.
  HubWatcher starts({"OnSceneStart"});
  LogCapture log(true);
  ASSERT_TRUE(e.scenes.loadNow(0));
  EXPECT_EQ(e.scenes.activeSceneName(), "Logo");

  // At 1/60 second a frame this is 90 frames, after which the logo must still be showing. The two
  // frames that follow cover the switch.
  runSeconds(1.5);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 0) << "the logo shows for 1.5 seconds";
  runFrames(2);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 1);

  runSeconds(1.5);
  runFrames(10);  // the asynchronous load takes a few frames
  EXPECT_EQ(e.scenes.activeSceneIndex(), 2);
  EXPECT_FALSE(e.store.hasKey(kLevelToLoadKey)) << "loading a level does not touch the counter";
  // A scene starts in a frame after it has become active, so one more frame runs before the starts
  // are counted.
  runFrames(1);
  EXPECT_EQ(starts.count("OnSceneStart"), 3) << "OnSceneStart fires once in every scene, logo and loading included";
  EXPECT_EQ(log.count("XXX" + std::to_string(e.scenes.sceneCount())), 3) << "one XXX line per scene, with the scene count";
  ASSERT_TRUE(SceneSystem::instance);
  EXPECT_EQ(SceneSystem::instance->sceneType, SceneTypes::Game);
}

TEST_F(FlowTest, LoadingReportsProgressWhileTheLevelLoads) {
  Engine& e = startEngine();
  ASSERT_TRUE(e.scenes.loadNow(1));
  runSeconds(1.5);
  std::vector<float> progress;
  // Ends as soon as the level is active. The limit of 20 frames keeps a load that never finishes
  // from hanging the test.
  for (int i = 0; i < 20 && e.scenes.activeSceneIndex() == 1; ++i) {
    runFrames(1);
    // The frame just run may have replaced the scene. The instance is then the level's own
    // SceneSystem, whose progress must not be mixed into the samples.
    if (SceneSystem::instance && SceneSystem::instance->sceneType == SceneTypes::Loading) {
      progress.push_back(SceneSystem::instance->LoadingProgress());
    }
  }
  EXPECT_EQ(e.scenes.activeSceneIndex(), 2);
  ASSERT_GE(progress.size(), 2u);
  // Equal neighbours are allowed, a fall is not. The size check above makes sure that there is at
  // least one pair to compare.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
  EXPECT_GT(progress.back(), 0.0f);
}

TEST_F(FlowTest, NextLevelRaisesTheCounterByOneAndLoadsTheNextLevelDirectly) {
  Engine& e = startEngine();
  ASSERT_TRUE(e.scenes.loadNow(2));
  runFrames(2);
  SceneSystem::instance->NextLevel();
  // Read before another frame runs: the counter is already raised while the old scene is still
  // active.
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 1);
  runFrames(1);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3);
  SceneSystem::instance->NextLevel();
  runFrames(1);
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 2);
  // The number of levels comes from the build list, so added levels do not break the test; it
  // needs at least two, since scene 3 is expected above. After two wins, five levels give 2 + 2 =
  // 4, and two levels give 2 + 0 = 2.
  const int levels = e.scenes.sceneCount() - 2;
  EXPECT_EQ(e.scenes.activeSceneIndex(), 2 + 2 % levels) << "the third level, or the first again after a round";
}

TEST(NextCompletedLevels, RisesByOneAndAtTheLargestValueStartsAgainAtTheSameNextLevel) {
  struct Case {
    int completed, sceneCount, next;
  };
  // The result is completed + 1, except at 2147483647, where adding one would overflow an int.
  // There the counter drops to the remainder of 2^31 by the number of levels, which names the same
  // next level: with 5 scenes, 2^31 mod 3 is 2. Without a level there is nothing to divide by and
  // the value stays.
  const Case cases[] = {
      {0, 4, 1}, {41, 7, 42}, {-3, 4, -2},
      {2147483646, 4, 2147483647},
      {2147483647, 4, 0},  // 2^31 mod 2 levels: the first level follows the last
      {2147483647, 5, 2},  // 2^31 mod 3
      {2147483647, 3, 0},
      {2147483647, 2, 2147483647},  // no level to name: the counter stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.completed) + " of " + std::to_string(c.sceneCount));
    const int next = nextCompletedLevels(c.completed, c.sceneCount);
    EXPECT_EQ(next, c.next);
    if (c.sceneCount > 2 && c.completed == 2147483647) {
      // Computed in 64 bits, as 2^31 does not fit an int. For 5 scenes the counter restarts at 2
      // and both sides give scene 4.
      EXPECT_EQ(levelSceneIndex(next, c.sceneCount), 2 + static_cast<int>((2147483648LL) % (c.sceneCount - 2)))
          << "the level that 2^31 would name";
    }
  }
}

TEST_F(FlowTest, AWinAtTheLargestCounterGoesOnToTheNextLevel) {
  Engine& e = startEngine();
  // Set once the engine has its store and before the level is loaded, so the win below starts from
  // the largest value.
  e.store.setInt(kLevelToLoadKey, 2147483647);
  ASSERT_TRUE(e.scenes.loadNow(3));
  runFrames(2);
  SceneSystem::instance->NextLevel();
  runFrames(1);
  // The counter starts again where 2^31 would have named the same next level.
  const int levels = e.scenes.sceneCount() - 2;
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), static_cast<int>(2147483648LL % levels));
  EXPECT_EQ(e.scenes.activeSceneIndex(), 2 + static_cast<int>(2147483648LL % levels));
}

TEST_F(FlowTest, LevelOperationsOfALeavingSceneActOnce) {
  Engine& e = startEngine();
  ASSERT_TRUE(e.scenes.loadNow(2));
  runFrames(2);
  // All three calls come before the next frame, while the old scene is still there. The first one
  // claims the departure, so the counter ends at 1 rather than 2 and the restart is dropped.
  SceneSystem::instance->NextLevel();
  SceneSystem::instance->NextLevel();
  SceneSystem::instance->RestartLevel();
  runFrames(1);
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 1);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3) << "the first operation holds";
  // The same rule in the other order, on the new scene's instance: the restart comes first, so the
  // NextLevel after it must neither raise the counter nor change the scene.
  SceneSystem::instance->RestartLevel();
  SceneSystem::instance->NextLevel();
  runFrames(1);
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 1);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3);
}

TEST_F(FlowTest, RestartLevelReloadsTheSameSceneAndKeepsTheCounter) {
  Engine& e = startEngine();
  e.store.setInt(kLevelToLoadKey, 5);
  ASSERT_TRUE(e.scenes.loadNow(3));
  runFrames(2);
  // Held as a handle rather than a pointer, because it is asked after the reload whether its
  // target still exists; a plain pointer would dangle by then.
  Handle<GameController> before = GameController::Instance;
  ASSERT_TRUE(before);
  // Lifts the count above zero, so that a count carried across the reload would be noticed at the
  // end.
  before->IncreaseFruitCount();
  SceneSystem::instance->RestartLevel();
  runFrames(1);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3);
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 5);
  EXPECT_FALSE(before) << "the old scene's controller is gone";
  ASSERT_TRUE(GameController::Instance);
  EXPECT_EQ(GameController::Instance->FruitCount(), 0) << "a reloaded level starts from scratch";
}

TEST_F(FlowTest, AnApplicationRestartResumesAfterTheLastCompletedLevel) {
  {
    // Kept inside a block because the next startEngine destroys the engine that this reference
    // names.
    Engine& e = startEngine();
    ASSERT_TRUE(e.scenes.loadNow(2));
    runFrames(1);
    SceneSystem::instance->NextLevel();
    runFrames(1);
  }
  Engine& e = startEngine();  // a new run of the application over the same settings file
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 1);
  ASSERT_TRUE(e.scenes.loadNow(0));
  // Covers 1.5 seconds of logo and 1.5 of loading, with 12 frames to spare for the scene changes
  // and the load.
  runSeconds(3.2);
  // One completed level leads to 2 + 1 = 3, the second level, not back to the first.
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3);
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 1) << "resuming does not change the counter";
}

// A counter on OnFruitEaten that reads the count inside the handler.

TEST_F(FlowTest, FruitEatenHandlersReadTheRaisedCount) {
  Engine& e = startEngine();
  ASSERT_TRUE(e.scenes.loadNow(2));
  runFrames(1);
  std::vector<int> seen;
  HubWatcher w({"OnFruitEaten"});
  // Reads the count while the event is being delivered. The values 1 and 2 show that it is raised
  // before the event fires; raising it afterwards would give 0 and 1.
  w.onFire("OnFruitEaten", [&] { seen.push_back(GameController::Instance->FruitCount()); });
  GameController::Instance->IncreaseFruitCount();
  GameController::Instance->IncreaseFruitCount();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(FlowTest, TheFirstGameControllerKeepsTheRoleAndALaterOneTakesItsObjectAway) {
  const std::string scene = R"({"name": "Twice", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Game"}]},
    {"name": "Giraffe", "components": [{"type": "Player"}]},
    {"name": "First", "components": [{"type": "GameController"}]},
    {"name": "Second", "components": [{"type": "GameController"}]}
  ]})";
  testing::writeFile(dir_ / "assets/scenes/twice.json", scene);
  testing::writeFile(dir_ / "assets/scenes/other.json", R"({"name": "Other", "objects": [
    {"name": "Controller", "components": [{"type": "GameController"}]}]})");
  // The scene with two controllers fills entries 0 and 1, which puts the one without a Player at
  // index 2, the one loaded later in the test.
  testing::writeFile(dir_ / "assets/build.json",
                     R"({"scenes": ["scenes/twice.json", "scenes/twice.json", "scenes/other.json"]})");
  Engine& e = startEngine((dir_ / "assets").string());
  ASSERT_TRUE(e.scenes.loadNow(0));
  ASSERT_TRUE(GameController::Instance);
  // Asked straight after loadNow, before a frame has run: the role is already settled when the
  // load returns, while the removal of "Second" is checked only after a frame.
  EXPECT_EQ(GameController::Instance->object().name(), "First");
  EXPECT_TRUE(GameController::Instance->giraffe) << "the controller finds the scene's Player";
  runFrames(1);
  EXPECT_EQ(e.world.find("Second"), nullptr);
  EXPECT_NE(e.world.find("First"), nullptr);

  // After a scene replacement the new scene's controller takes over, with no giraffe to find.
  ASSERT_TRUE(e.scenes.loadScene(2));
  runFrames(1);
  ASSERT_TRUE(GameController::Instance);
  EXPECT_EQ(GameController::Instance->object().name(), "Controller");
  EXPECT_FALSE(GameController::Instance->giraffe);
}

TEST_F(FlowTest, TheLastSceneSystemCreatedIsTheInstance) {
  testing::writeFile(dir_ / "assets/scenes/two.json", R"({"name": "Two", "objects": [
    {"name": "A", "components": [{"type": "SceneSystem", "sceneType": "Game"}]},
    {"name": "B", "components": [{"type": "SceneSystem", "sceneType": "Game"}]}]})");
  testing::writeFile(dir_ / "assets/build.json", R"({"scenes": ["scenes/two.json"]})");
  Engine& e = startEngine((dir_ / "assets").string());
  ASSERT_TRUE(e.scenes.loadNow(0));
  ASSERT_TRUE(SceneSystem::instance);
  // Both objects come from one scene file and B is listed after A, so B claims last and keeps the
  // role.
  EXPECT_EQ(SceneSystem::instance->object().name(), "B");
}

TEST_F(FlowTest, ACorruptSettingsFileIsSetAsideAndTheGameStartsFromTheFirstLevel) {
  // The text breaks off after the key, so it cannot be parsed. It has to be on disk before the
  // engine starts, as the settings are read then and the count is checked right after.
  testing::writeFile(settingsPath_, "{\"version\": 1, \"ints\": {\"LevelToLoad\": ");
  LogCapture log(true);
  Engine& e = startEngine();
  EXPECT_EQ(log.count("settings.json"), 1) << "reported once, naming the file";
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey), 0);
  ASSERT_TRUE(e.scenes.loadNow(1));
  runSeconds(1.6);
  runFrames(10);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 2);
  bool setAside = false;
  // Searches the folder for a name that contains "corrupt" instead of one exact name, so the rest
  // of the new file name is free to change.
  for (auto& entry : std::filesystem::directory_iterator(dir_)) {
    setAside |= entry.path().filename().string().find("corrupt") != std::string::npos;
  }
  EXPECT_TRUE(setAside) << "the bad file is kept under a new name";
}

}  // namespace
}  // namespace tall

namespace tall {
namespace {

using testing::FlowTest;

TEST_F(FlowTest, ABrokenLevelLeavesTheLoadingSceneRunningWithOneError) {
  testing::writeFile(dir_ / "assets/scenes/loading.json", R"({"name": "Loading", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Loading"}]}]})");
  testing::writeFile(dir_ / "assets/scenes/broken.json", R"({"name": "Broken", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Nope"}]}]})");
  // The loading scene takes entries 0 and 1, which leaves the broken scene at index 2 as the
  // build's one level.
  testing::writeFile(dir_ / "assets/build.json",
                     R"({"scenes": ["scenes/loading.json", "scenes/loading.json", "scenes/broken.json"]})");
  Engine& e = startEngine((dir_ / "assets").string());
  LogCapture log(true);
  ASSERT_TRUE(e.scenes.loadNow(1));
  // Twice the loading scene's 1.5 seconds, so a load that was tried again and again would have
  // time to report more than once.
  runSeconds(3.0);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 1);
  EXPECT_EQ(log.count("broken.json) is refused"), 1) << "the refusal is reported once";
  // 2:81 is where "Nope" begins: second line, column 81, with the four leading spaces counted.
  // Re-indenting or rewording the JSON above moves that number.
  EXPECT_EQ(log.count("broken.json:2:81: SceneSystem SceneSystem.sceneType: expected one of"), 1)
      << "naming the file, the place and the field";
  EXPECT_EQ(e.routines.count(), 0u) << "the loading routine gave up instead of polling for ever";
}

TEST_F(FlowTest, ALevelThatCannotLoadIsPassedOverForTheNextThatCan) {
  testing::writeFile(dir_ / "assets/scenes/loading.json", R"({"name": "Loading", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Loading"}]}]})");
  // An empty file is not valid JSON, so this level fails while it is read, unlike a scene that
  // parses but holds a bad value.
  testing::writeFile(dir_ / "assets/scenes/broken.json", "");
  testing::writeFile(dir_ / "assets/scenes/good.json", R"({"name": "Good", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Game"}]}]})");
  testing::writeFile(dir_ / "assets/build.json", R"({"scenes": ["scenes/loading.json", "scenes/loading.json",
    "scenes/broken.json", "scenes/good.json"]})");
  Engine& e = startEngine((dir_ / "assets").string());
  LogCapture log(true);
  ASSERT_TRUE(e.scenes.loadNow(1));
  runSeconds(3.0);
  // With the counter at 0 the first choice is scene 2, the broken one; the search then moves on to
  // scene 3 without counting a completed level.
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3) << "the next level that loads";
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey, 0), 0) << "the counter stays";
  EXPECT_EQ(log.count("scenes/broken.json cannot be loaded"), 1);

  // Next Level from the good level lands on the broken one: passed over too.
  SceneSystem::instance->NextLevel();
  runFrames(1);
  EXPECT_EQ(e.store.getInt(kLevelToLoadKey, 0), 1);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 3);
}

TEST_F(FlowTest, WhenNoLevelLoadsTheLoadingSceneSaysSoNamingTheFile) {
  // loadFaultText gives the name of an object in the same scene. The Text component there starts
  // as "LOADING" and is overwritten when no level can be loaded.
  testing::writeFile(dir_ / "assets/scenes/loading.json", R"({"name": "Loading", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Loading", "loadFaultText": "Label"}]},
    {"name": "Label", "components": [{"type": "Text", "text": "LOADING"}]}]})");
  testing::writeFile(dir_ / "assets/scenes/broken.json", "{");
  testing::writeFile(dir_ / "assets/build.json",
                     R"({"scenes": ["scenes/loading.json", "scenes/loading.json", "scenes/broken.json"]})");
  Engine& e = startEngine((dir_ / "assets").string());
  LogCapture log(true);
  ASSERT_TRUE(e.scenes.loadNow(1));
  runSeconds(3.0);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 1);
  const Text* label = e.world.find("Label")->getComponent<Text>();
  // Two fragments are checked instead of the whole text, so the wording around them may change.
  // The full label is printed if either is absent.
  EXPECT_NE(label->text().find("CANNOT LOAD"), std::string::npos) << label->text();
  EXPECT_NE(label->text().find("scenes/broken.json"), std::string::npos) << label->text();
}

TEST_F(FlowTest, ABuildWithoutLevelScenesLoadsNothing) {
  testing::writeFile(dir_ / "assets/scenes/loading.json", R"({"name": "Loading", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Loading"}]}]})");
  // Two entries fill indices 0 and 1, so no scene is left to be a level, the case in which
  // levelSceneIndex gives -1.
  testing::writeFile(dir_ / "assets/build.json", R"({"scenes": ["scenes/loading.json", "scenes/loading.json"]})");
  Engine& e = startEngine((dir_ / "assets").string());
  LogCapture log(true);
  ASSERT_TRUE(e.scenes.loadNow(1));
  // Longer than the loading scene's 1.5 seconds, so the attempt to pick a level has been made by
  // the time the log is read.
  runSeconds(2.0);
  EXPECT_EQ(e.scenes.activeSceneIndex(), 1);
  EXPECT_EQ(log.count("build.json holds no level scene"), 1) << "the build list is named";
}

}  // namespace
}  // namespace tall
