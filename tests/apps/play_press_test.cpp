// --play: the host presses the start screen's Play button as a player would, once per scene load,
// at the centre of the button, sharing the input with a script. Shown on a small build list whose
// buttons log the call they make, so each click is visible in the trace.
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

namespace fs = std::filesystem;

struct StartScreen {
  bool hasPlayButton = true;
  bool interactable = true;
};

// A full-screen Decoy button under a small Play button off the screen's centre: a press anywhere
// but the Play button's centre area clicks the Decoy. Neither call has a taker, so each click logs
// a line naming its call.
std::string sceneJson(const std::string& name, const std::string& sceneType, const StartScreen& s) {
  std::string play;
  if (s.hasPlayButton) {
    play = R"(, "children": [{"name": "PlayButton", "components": [
        {"type": "RectTransform", "anchorMin": [0.8, 0.1], "anchorMax": [0.8, 0.1], "sizeDelta": [60, 40]},
        {"type": "Button", "interactable": )" +
           std::string(s.interactable ? "true" : "false") + R"(, "onClick": [{"target": "Canvas", "call": "Play"}]}]}])";
  }
  return R"({"name": ")" + name + R"(", "objects": [
    {"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": ")" + sceneType + R"("}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Decoy", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Button", "onClick": [{"target": "Canvas", "call": "Decoy"}]}]},
      {"name": "Screen", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}])" + play + R"(}
    ]}
  ]})";
}

struct PlayPressTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tallorder-press-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/first.json", "scenes/second.json"]})";
  }
  void TearDown() override { fs::remove_all(dir); }

  // The first scene hands over to the second after 1.5 s, as the logo scene does.
  void writeScenes(const StartScreen& screen) {
    std::ofstream(dir / "scenes/first.json") << sceneJson("First", "Logo", screen);
    std::ofstream(dir / "scenes/second.json") << sceneJson("Second", "Game", screen);
  }
  std::string common() const {
    return "sim --trace --seconds 2.5 --assets '" + dir.string() + "' --settings '" + (dir / "settings.json").string() + "'";
  }
};

// Scene loads, scene starts and clicks ("click:Play", "click:Decoy") in trace order.
std::vector<std::string> flowOf(const SimRun& r) {
  std::vector<std::string> flow;
  for (const auto& l : r.lines) {
    const std::string type = l.value("type", "");
    if (type == "scene") flow.push_back("scene:" + l["name"].get<std::string>());
    if (type == "event" && l["name"] == "OnSceneStart") flow.push_back("OnSceneStart");
    if (type == "log") {
      const std::string line = l["line"];
      for (const char* call : {"Play", "Decoy"}) {
        if (line.find(std::string("answers the call \"") + call + "\"") != std::string::npos) {
          flow.push_back(std::string("click:") + call);
        }
      }
    }
  }
  return flow;
}

TEST_F(PlayPressTest, PlayIsClickedOnceInEachSceneAfterItStarts) {
  writeScenes({});
  SimRun r = runTallorder(common() + " --play");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(flowOf(r), (std::vector<std::string>{"scene:First", "OnSceneStart", "click:Play", "scene:Second",
                                                 "OnSceneStart", "click:Play"}))
      << r.out;
}

TEST_F(PlayPressTest, NothingIsPressedWithoutPlayOrWithoutAPressablePlayButton) {
  const std::vector<std::pair<StartScreen, std::string>> cases = {
      {{}, ""},
      {{.hasPlayButton = false}, " --play"},
      {{.interactable = false}, " --play"},
  };
  for (const auto& [screen, flag] : cases) {
    writeScenes(screen);
    SimRun r = runTallorder(common() + flag);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(flowOf(r), (std::vector<std::string>{"scene:First", "OnSceneStart", "scene:Second", "OnSceneStart"}))
        << "play button " << screen.hasPlayButton << ", interactable " << screen.interactable << flag << "\n"
        << r.out;
  }
}

TEST_F(PlayPressTest, AScriptAndThePlayPressShareTheInput) {
  writeScenes({});
  // A tap at the screen's centre, on the Decoy, after Play was pressed in the first scene.
  std::ofstream(dir / "script.json") << R"([{"frame": 20, "press": [270, 480]}, {"frame": 21, "release": [270, 480]}])";
  SimRun r = runTallorder(common() + " --play --input '" + (dir / "script.json").string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(flowOf(r), (std::vector<std::string>{"scene:First", "OnSceneStart", "click:Play", "click:Decoy",
                                                 "scene:Second", "OnSceneStart", "click:Play"}))
      << r.out;
}

TEST_F(PlayPressTest, TheWindowHostPressesPlayToo) {
  writeScenes({});
  std::optional<std::string> wrapper = displayWrapper();
  if (!wrapper) GTEST_SKIP() << "no display and no xvfb-run here: the window host cannot run (CI installs Xvfb)";
  SimRun r = runTallorder("play --trace --play --frames 20 --dt 0.0166667 --assets '" + dir.string() + "' --settings '" +
                              (dir / "settings.json").string() + "'",
                          *wrapper);
  if (r.out.find("this build has no window") != std::string::npos) GTEST_SKIP() << "a build without the window";
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(flowOf(r), (std::vector<std::string>{"scene:First", "OnSceneStart", "click:Play"})) << r.out;
}

}  // namespace
}  // namespace tall
