/*
 * Runs a SceneManager against a build list of six scenes written to a temporary folder, three that
 * load and three that cannot. Requests made with loadScene and loadSceneAsync are followed by
 * calls to frame(), because the frame loop is what carries them out. The Probe in each good scene
 * writes its hooks to the shared log, so the order of entries shows which scene was torn down and
 * which came up. Captured log lines and the active scene index show what was refused and that the
 * running scene stayed.
 */
#include "scene_fixtures.h"

#include "platform/log/log.h"
#include "platform/time/time.h"

#include <filesystem>

namespace tall::scene_test {
namespace {

// Members are built from top to bottom: loop takes world and clock, and manager takes world, loop,
// registry and the assets root, so each has to stay below what it uses. Destruction runs the other
// way, so the manager goes before the loop and world it was given.
class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    log.clear();
    registerTestComponents(registry);
    // The tests refer to scenes by their position here: 0 logo, 1 loading, 2 level1, 3 broken
    // (valid JSON with an unknown layer), 4 garbled (JSON cut off early) and 5 missing (no such
    // file is written).
    assets.write("build.json", R"({"scenes": ["scenes/logo.json", "scenes/loading.json", "scenes/level1.json",
                                              "scenes/broken.json", "scenes/garbled.json", "scenes/missing.json"]})");
    assets.write("scenes/logo.json", R"({"name": "Logo", "objects": [{"name": "logo", "components": [{"type": "Probe"}]}]})");
    // No "name": the scene is called after its file.
    assets.write("scenes/loading.json", R"({"objects": [{"name": "loading", "components": [{"type": "Probe"}]}]})");
    // This scene's Probe comes from the template, so loading it covers template instances as well.
    assets.write("scenes/level1.json", R"({"name": "Level1", "objects": [{"template": "templates/lion.json", "name": "lion"}]})");
    assets.write("templates/lion.json", R"({"name": "Lion", "components": [{"type": "Probe"}]})");
    assets.write("scenes/broken.json", "{\"name\": \"Broken\", \"objects\": [\n  {\"name\": \"x\", \"layer\": \"Nope\"}]}");
    assets.write("scenes/garbled.json", "{\"name\": \"Garbled\", \"objects\": [");
    std::string error;
    EXPECT_TRUE(manager.loadBuildList(error)) << error;
  }

  void frame() { loop.runFrame(1.0f / 60.0f); }
  // Starts on `index` and clears the hook log.
  void startOn(int index) {
    ASSERT_TRUE(manager.loadNow(index));
    // One frame uses up the scene's first-frame hook before the log is cleared; otherwise
    // "logo:first:" would turn up in the logs the tests compare.
    frame();
    log.clear();
    capture.clear();
  }

  std::vector<std::string>& log = hookLog();
  TempAssets assets;
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  ComponentRegistry registry;
  SceneManager manager{world, loop, registry, assets.root()};
  LogCapture capture{true};
};

TEST_F(SceneManagerTest, BuildListGivesCountNamesAndIndexes) {
  EXPECT_EQ(manager.sceneCount(), 6);
  EXPECT_EQ(manager.sceneName(0), "Logo");
  EXPECT_EQ(manager.sceneName(1), "loading");
  EXPECT_EQ(manager.sceneName(2), "Level1");
  // The text does hold "Garbled", but its array is cut off, so the name falls back to the
  // lower-case file stem.
  EXPECT_EQ(manager.sceneName(4), "garbled") << "an unreadable file goes by its stem";
  EXPECT_EQ(manager.sceneName(6), "");
  // A scene answers to its name, its asset path and its file stem; a name that matches none gives
  // -1.
  EXPECT_EQ(manager.sceneIndex("Level1"), 2);
  EXPECT_EQ(manager.sceneIndex("scenes/level1.json"), 2);
  EXPECT_EQ(manager.sceneIndex("level1"), 2);
  EXPECT_EQ(manager.sceneIndex("Level9"), -1);
  EXPECT_EQ(manager.activeSceneIndex(), -1);
  EXPECT_EQ(manager.activeSceneName(), "");
}

TEST_F(SceneManagerTest, BuildListFaultsNameTheFileAndKeepTheList) {
  // Each text is paired with the start of its expected message. Positions are line:column counted
  // from 1: in the first case the 3 follows a newline and two spaces, hence 2:3.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"scenes\": [\"a.json\",\n  3]}", "build.json:2:3: scenes[1]: expected a scene asset path, found 3"},
      {"{\"scenes\": \"a.json\"}", "build.json:1:12: scenes: expected {\"scenes\": [\"scenes/logo.json\", ...]}"},
      {"[]", "build.json:1:1: scenes: expected {\"scenes\""},
      {"{\"scenes\": []}", "build.json:1:12: scenes: expected at least one scene asset path, found an empty array"},
      {"{\"scenes\": [\"a.json\"],\n \"scene\": 1}", "build.json:2:11: scene: unknown key; the build list has only \"scenes\" (did you mean scenes?)"},
      {"{\"scenes\": [", "build.json:1:13: JSON syntax error"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    assets.write("build.json", text);
    std::string error;
    EXPECT_FALSE(manager.loadBuildList(error));
    // The message starts with "build.json", so assets.path() turns it into the full file path
    // followed by the rest of the message.
    EXPECT_NE(error.find(assets.path(message)), std::string::npos) << error;
    // The six scenes read by the fixture's constructor must outlive each failed reload.
    EXPECT_EQ(manager.sceneCount(), 6);
  }
  std::filesystem::remove(assets.path("build.json"));
  std::string error;
  EXPECT_FALSE(manager.loadBuildList(error));
  EXPECT_NE(error.find(assets.path("build.json") + ": cannot open"), std::string::npos) << error;
}

TEST_F(SceneManagerTest, LoadHappensAtTheEndOfTheFrame) {
  startOn(0);
  EXPECT_EQ(manager.activeSceneName(), "Logo");
  bool oldSceneAtEndOfFrame = false;
  // Samples the world during the end-of-frame phase; finding the logo there proves that the swap
  // comes after this hook.
  loop.addHook(FramePhase::EndOfFrame, [&] { oldSceneAtEndOfFrame = world.find("logo") != nullptr; });

  ASSERT_TRUE(manager.loadScene(2));
  // An accepted request changes nothing until the frame runs: same index, same objects, no hooks.
  EXPECT_EQ(manager.activeSceneIndex(), 0);
  EXPECT_NE(world.find("logo"), nullptr);
  EXPECT_TRUE(log.empty());
  frame();
  EXPECT_TRUE(oldSceneAtEndOfFrame) << "the old scene runs the whole frame";
  // The old scene is disabled and destroyed before the new one is created. The new scene's
  // first-frame hook is absent because it waits for the next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"logo:disable", "logo:destroy", "lion:create", "lion:enable"}));
  EXPECT_EQ(world.find("logo"), nullptr);
  EXPECT_NE(world.find("lion"), nullptr);
  EXPECT_EQ(manager.activeSceneIndex(), 2);
  EXPECT_EQ(manager.activeSceneName(), "Level1");
  log.clear();
  frame();
  // The entry ends in a colon because Probe appends its note, which is empty here.
  EXPECT_EQ(log, (std::vector<std::string>{"lion:first:"}));
}

TEST_F(SceneManagerTest, LoadsByNameAndReloadsTheActiveScene) {
  startOn(2);
  ASSERT_TRUE(manager.loadScene("loading"));
  frame();
  EXPECT_EQ(manager.activeSceneIndex(), 1);
  EXPECT_EQ(manager.activeSceneName(), "loading");
  // Lets the first-frame hook pass, so the reload below logs just its own four hooks.
  frame();
  log.clear();

  ASSERT_TRUE(manager.loadScene(manager.activeSceneName()));
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"loading:disable", "loading:destroy", "loading:create", "loading:enable"}));

  EXPECT_FALSE(manager.loadScene("Level9"));
  EXPECT_TRUE(capture.contains("no scene named \"Level9\""));
  // The list has six scenes, so 6 is the first index out of range.
  EXPECT_FALSE(manager.loadScene(6));
  EXPECT_TRUE(capture.contains("scene index 6 is not in the build list"));
}

TEST_F(SceneManagerTest, MalformedSceneIsRefusedAtOnceAndTheSceneKeepsRunning) {
  for (int index : {3, 4, 5}) {
    SCOPED_TRACE(index);
    startOn(0);
    const std::string file = manager.scenePath(index);
    EXPECT_FALSE(manager.loadScene(index));
    // The baseline is taken right after the refusal; the three frames that follow must not add to
    // it.
    const int lines = capture.count(file);
    EXPECT_GE(lines, 2) << "one line says the scene is refused, one names each fault";
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(capture.count(file), lines) << "the fault is logged once";
    EXPECT_EQ(manager.activeSceneIndex(), 0);
    EXPECT_NE(world.find("logo"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{})) << "the running scene is not disturbed";
  }
  EXPECT_TRUE(capture.contains(assets.path("scenes/missing.json") + ": cannot open the file"));
  EXPECT_FALSE(manager.loadNow(3));
  EXPECT_NE(world.find("logo"), nullptr);
}

TEST_F(SceneManagerTest, AsyncProgressRisesOverFramesThenReplacesTheScene) {
  startOn(1);
  AsyncLoad load = manager.loadSceneAsync(2);
  EXPECT_EQ(load.progress(), 0.0f);
  std::vector<float> seen;
  // The limit of 20 frames ends the loop even if the load never completes. The old scene is
  // checked before each frame, including the one that swaps it out.
  for (int i = 0; i < 20 && !load.isDone(); ++i) {
    EXPECT_NE(world.find("loading"), nullptr) << "the loading scene runs until the new one is ready";
    frame();
    seen.push_back(load.progress());
  }
  ASSERT_TRUE(load.isDone());
  EXPECT_FALSE(load.failed());
  ASSERT_GE(seen.size(), 4u) << "progress reaches 1 on the fourth frame at the soonest";
  // Stops one short of the end, so the last value, which must be 1, is left out of the "below 1"
  // check but still compared with the one before it. Equal neighbours are allowed.
  for (size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_LT(seen[i], 1.0f);
    EXPECT_LE(seen[i], seen[i + 1]);
  }
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_EQ(world.find("loading"), nullptr);
  EXPECT_NE(world.find("lion"), nullptr);
  EXPECT_EQ(manager.activeSceneIndex(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"loading:disable", "loading:destroy", "lion:create", "lion:enable"}));
}

TEST_F(SceneManagerTest, AsyncLoadOfABrokenFileNeverReplacesTheScene) {
  for (int index : {3, 4, 5}) {
    SCOPED_TRACE(index);
    startOn(1);
    AsyncLoad load = manager.loadSceneAsync(index);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(load.failed());
    // A failed load does not become done, so code that waits on isDone() alone would wait forever;
    // it has to look at failed() too.
    EXPECT_FALSE(load.isDone());
    EXPECT_LT(load.progress(), 1.0f);
    EXPECT_NE(load.error().find(manager.scenePath(index)), std::string::npos) << load.error();
    EXPECT_EQ(capture.count("scene " + std::to_string(index) + " ("), 1) << "refused once";
    EXPECT_NE(world.find("loading"), nullptr);
    EXPECT_TRUE(log.empty());
  }
}

TEST_F(SceneManagerTest, TheLatestRequestWins) {
  startOn(0);
  ASSERT_TRUE(manager.loadScene(2));
  // Both requests fall in the same frame, and the second takes the place of the first, so the lion
  // is not created.
  ASSERT_TRUE(manager.loadScene(1));
  frame();
  EXPECT_EQ(manager.activeSceneIndex(), 1);
  EXPECT_EQ(world.find("lion"), nullptr);

  AsyncLoad load = manager.loadSceneAsync(2);
  frame();
  ASSERT_TRUE(manager.loadScene(0));
  // The handle reports the failure as soon as the new request is accepted, before another frame
  // runs.
  EXPECT_TRUE(load.failed());
  EXPECT_NE(load.error().find("replaced"), std::string::npos);
  // Six frames are enough for an async load to finish, as the listener test below relies on, so a
  // request that was still alive would show up here.
  for (int i = 0; i < 6; ++i) frame();
  EXPECT_EQ(manager.activeSceneIndex(), 0);
}

TEST_F(SceneManagerTest, ListenersHearEachSceneOnceItIsAlive) {
  std::vector<std::string> heard;
  int id = manager.addSceneLoadedListener([&](int index, const std::string& name) {
    // Being alive means that the newest hook in the log is an enable, so the listener runs after
    // the new scene's objects are enabled.
    bool alive = !log.empty() && log.back().find(":enable") != std::string::npos;
    heard.push_back(std::to_string(index) + ":" + name + (alive ? ":alive" : ":not alive"));
  });
  ASSERT_TRUE(manager.loadNow(0));
  manager.loadSceneAsync(2);
  for (int i = 0; i < 6; ++i) frame();
  manager.removeSceneLoadedListener(id);
  // This load comes after the listener was removed, so it must add no third entry.
  manager.loadScene(1);
  frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"0:Logo:alive", "2:Level1:alive"}));
}

}  // namespace
}  // namespace tall::scene_test
