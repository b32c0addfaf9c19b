// The headless host as a player of the build list would run it: the real executable, its
// trace on stdout and its exit code.
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

struct SimTest : ::testing::Test {
  std::filesystem::path settings;
  void SetUp() override {
    settings = std::filesystem::temp_directory_path() /
               ("tallorder-sim-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::filesystem::remove(settings);
  }
  void TearDown() override { std::filesystem::remove(settings); }
  std::string common() const {
    return "sim --assets '" TALL_SOURCE_DIR "/assets' --settings '" + settings.string() + "'";
  }
};

TEST_F(SimTest, TraceShowsLogoLoadingAndLevelWithASceneStartInEach) {
  SimRun r = runTallorder(common() + " --trace --seconds 4");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<std::string> flow;
  for (const auto& l : r.lines) {
    const std::string type = l.value("type", "");
    if (type == "scene") flow.push_back("scene:" + l["name"].get<std::string>());
    if (type == "event" && l["name"] == "OnSceneStart") flow.push_back("OnSceneStart");
    if (type == "log" && l["line"] == "XXX12") flow.push_back("XXX12");
  }
  EXPECT_EQ(flow, (std::vector<std::string>{"XXX12", "scene:Logo", "OnSceneStart", "XXX12", "scene:Loading",
                                            "OnSceneStart", "XXX12", "scene:Level1", "OnSceneStart"}));
  ASSERT_FALSE(r.lines.empty());
  const auto& summary = r.lines.back();
  EXPECT_EQ(summary["type"], "summary");
  EXPECT_EQ(summary["scene"], "Level1");
  EXPECT_EQ(summary["frames"], 240);
  EXPECT_EQ(summary["state"]["levelToLoad"], 0);
  EXPECT_EQ(summary["state"]["fruitCount"], 0);
}

// The level waits on its start screen until Play is pressed; --play presses it once it shows.
TEST_F(SimTest, PlayStartsTheLevelOnceItsStartScreenShows) {
  for (const bool press : {true, false}) {
    SimRun r = runTallorder(common() + " --trace --seconds 6" + (press ? " --play" : ""));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> level;  // events after the level scene loaded
    bool inLevel = false;
    for (const auto& l : r.lines) {
      if (l.value("type", "") == "scene") inLevel = l["name"] == "Level1";
      if (inLevel && l.value("type", "") == "event") level.push_back(l["name"]);
    }
    ASSERT_FALSE(level.empty()) << "the level never loaded\n" << r.out;
    EXPECT_EQ(level.front(), "OnSceneStart") << r.out;
    EXPECT_EQ(std::count(level.begin(), level.end(), "StartGame"), press ? 1 : 0) << "--play " << press << "\n" << r.out;
  }
}

TEST_F(SimTest, TheLogoSceneHandsOverAfterOneAndAHalfSeconds) {
  SimRun r = runTallorder(common() + " --trace --seconds 2");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  double loadingAt = -1;
  for (const auto& l : r.lines) {
    if (l.value("type", "") == "scene" && l["name"] == "Loading") loadingAt = l["time"].get<double>();
  }
  EXPECT_NEAR(loadingAt, 1.5, 0.05);
}

TEST_F(SimTest, TheStoredCounterPicksTheLevel) {
  std::ofstream(settings) << R"({"version": 1, "ints": {"LevelToLoad": 3}, "floats": {}, "strings": {}})";
  SimRun r = runTallorder(common() + " --trace --seconds 4");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.lines.back()["scene"], "Level4");
  EXPECT_EQ(r.lines.back()["state"]["levelToLoad"], 3);
}

TEST_F(SimTest, StartingFromANamedSceneOrIndex) {
  for (const char* scene : {"Level2", "3"}) {
    SimRun r = runTallorder(common() + " --trace --frames 3 --scene " + scene);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.lines.back()["scene"], "Level2");
    EXPECT_EQ(r.lines.back()["frames"], 3);
  }
}

TEST_F(SimTest, BadArgumentsAndFilesGiveOneLineAndExitCode2) {
  const std::string missingInput = (std::filesystem::temp_directory_path() / "no-such-input.json").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--frames", "--frames needs a value"},
      {"--frames -3", "--frames expects"},
      {"--seconds 1 --frames 2", "exclude each other"},
      {"--dt 0", "--dt expects"},
      {"--seed x", "--seed expects"},
      {"--bogus", "unknown option '--bogus'"},
      {"--soak 0", "--soak expects"},
      {"--soak 5 --frames 3", "--soak runs until its level loads are done"},
      {"--scene Nowhere", "no scene 'Nowhere'"},
      {"--analytics-url ftp://collector/", "--analytics-url: only http and https"},
      {"--analytics-url http://user:pw@collector/", "--analytics-url: the collector URL must not carry"},
      {"--input '" + missingInput + "'", "no-such-input.json"},
  };
  for (const auto& [args, expected] : cases) {
    SimRun r = runTallorder(common() + " " + args);
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find(expected), std::string::npos) << args << "\n" << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << "\n" << r.out;
  }
  SimRun r = runTallorder("sim --assets /nonexistent-dir --frames 1 --settings '" + settings.string() + "'");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.out.find("/nonexistent-dir"), std::string::npos) << r.out;
}

TEST_F(SimTest, AMalformedSceneIsRefusedWithItsFileAndPlace) {
  auto dir = std::filesystem::temp_directory_path() / ("tallorder-bad-assets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/bad.json"]})";
  std::ofstream(dir / "scenes/bad.json") << "{\"name\": \"Bad\", \"objects\": [\n  {\"name\": \"A\",, }\n]}";
  SimRun r = runTallorder("sim --assets '" + dir.string() + "' --frames 1 --settings '" + settings.string() + "'");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.out.find("bad.json:2:"), std::string::npos) << "file, line and column\n" << r.out;
}

// A copy of the shipped assets whose first level is `levelText`, for a test to break.
struct BrokenLevelCopy {
  std::filesystem::path dir;
  explicit BrokenLevelCopy(const std::string& levelText) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("tallorder-broken-level-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::copy(TALL_SOURCE_DIR "/assets", dir, fs::copy_options::recursive);
    std::ofstream(dir / "scenes/level1.json", std::ios::trunc) << levelText;
  }
  ~BrokenLevelCopy() { std::filesystem::remove_all(dir); }
};

TEST_F(SimTest, ALevelThatCannotLoadEndsTheRunWithExitCode2NamingTheFile) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"malformed", "{\"name\": \"Level1\", \"objects\": [\n  {\"name\": \"A\" \"layer\": 1}\n]}"},
      {"unknown layer", "{\"name\": \"Level1\", \"objects\": [{\"name\": \"A\", \"layer\": \"Nowhere\"}]}"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    BrokenLevelCopy copy(text);
    // Through the logo and loading scenes, as a player starts.
    SimRun r = runTallorder("sim --assets '" + copy.dir.string() + "' --seconds 4 --settings '" + settings.string() + "'");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("scenes/level1.json"), std::string::npos) << r.out;
    // Named on the command line, by the scene's name that the file can no longer give.
    r = runTallorder("sim --assets '" + copy.dir.string() + "' --scene Level1 --frames 1 --settings '" +
                     settings.string() + "'");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("scenes/level1.json"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has no scene"), std::string::npos) << r.out;
  }
}

TEST_F(SimTest, ABuildListWithoutALevelEndsTheRunWithExitCode2NamingIt) {
  BrokenLevelCopy copy("");
  std::ofstream(copy.dir / "build.json", std::ios::trunc) << R"({"scenes": ["scenes/logo.json", "scenes/loading.json"]})";
  const SimRun r = runTallorder("sim --assets '" + copy.dir.string() + "' --seconds 4 --settings '" + settings.string() + "'");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.out.find("build.json holds no level scene"), std::string::npos) << r.out;
}

// Levels in a cycle: a line per level load, and the same level holds the same each time it loads.
TEST_F(SimTest, TheSoakPrintsEachLevelLoadAndFindsNoGrowth) {
  SimRun r = runTallorder(common() + " --soak 4 --soak-frames 30 --play");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<nlohmann::json> loads;
  for (const auto& line : r.lines) {
    if (line.value("type", "") == "soak") loads.push_back(line);
  }
  ASSERT_EQ(loads.size(), 4u) << r.out;
  for (size_t i = 0; i < loads.size(); ++i) {
    EXPECT_EQ(loads[i]["load"], i + 1);
    EXPECT_GE(loads[i]["index"].get<int>(), 2) << "level scenes only";
    EXPECT_GT(loads[i]["objects"].get<int>(), 0);
    EXPECT_GT(loads[i]["rssKb"].get<long>(), 0);
    EXPECT_GE(loads[i]["handlers"]["OnSceneStart"].get<int>(), 1);
  }
  EXPECT_NE(loads[0]["index"], loads[1]["index"]) << "Next Level goes on to the other level";
  EXPECT_EQ(loads[1]["index"], loads[2]["index"]) << "Try Again plays it again";
  EXPECT_EQ(loads[1]["objects"], loads[2]["objects"]);
  EXPECT_EQ(loads[1]["handlers"], loads[2]["handlers"]);
}

TEST(Check, TheShippedAssetsHaveNoFault) {
  SimRun r = runTallorder("check --assets '" TALL_SOURCE_DIR "/assets'");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(": 0 faults"), std::string::npos) << r.out;
}

// A copy of the assets with a level lacking its finish line and a template that does not parse:
// each fault on a line of its own, with its file.
TEST(Check, ABrokenCopyListsEachFaultWithItsFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tallorder-check-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(TALL_SOURCE_DIR "/assets", dir, fs::copy_options::recursive);
  {
    std::ifstream in(dir / "scenes/level2.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string finish = R"({"template": "templates/finish_line.json", "name": "FinishLine", "transform": {"position": [-250, 0, 0]}},)";
    const size_t at = text.find(finish);
    ASSERT_NE(at, std::string::npos);
    text.erase(at, finish.size());
    std::ofstream(dir / "scenes/level2.json", std::ios::trunc) << text;
  }
  std::ofstream(dir / "templates/spare.json") << "{\"name\": \"Spare\",\n \"layer\": \"Nowhere\"}";
  SimRun r = runTallorder("check --assets '" + dir.string() + "'");
  fs::remove_all(dir);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("scenes/level2.json: Giraffe PlayerController.finishLine: no active object tagged FinishLine"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("templates/spare.json:2:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("scenes/level1.json"), std::string::npos) << "the sound level has no fault\n" << r.out;
}

TEST_F(SimTest, SameSeedAndInputGiveTheSameTrace) {
  SimRun a = runTallorder(common() + " --trace --seconds 3.5 --seed 7");
  std::filesystem::remove(settings);
  SimRun b = runTallorder(common() + " --trace --seconds 3.5 --seed 7");
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace tall

namespace tall {
namespace {

// --bot: the autopilot taps Play and steers; the summary lists the level it played, and an idle
// run of the same length lists the same level lost.
TEST_F(SimTest, BotPlaysTheFirstLevelAndTheSummaryListsIt) {
  struct Case {
    const char* flags;
    const char* result;  // of Level1 by the end of the run
    bool heartsLost;
    int stingsTaken;
    int lionsMet, lionsAttached;  // by then
  };
  // Steered, the run is still going after thirty seconds, eight lions sent and five of them got
  // hold (a fruit or hive landing near the others blew them away first); idle, the hive in the
  // head's line stings it, so no cutter drops it onto the first lion, which kills the giraffe.
  const Case cases[] = {{" --bot", "playing", false, 0, 8, 5}, {" --play", "lost", true, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SimRun r = runTallorder(common() + " --trace --seconds 30" + c.flags);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ASSERT_FALSE(r.lines.empty());
    const auto& summary = r.lines.back();
    ASSERT_EQ(summary["type"], "summary");
    ASSERT_TRUE(summary["levels"].is_array());
    ASSERT_EQ(summary["levels"].size(), 1u) << summary.dump();
    const auto& level = summary["levels"][0];
    EXPECT_EQ(level["scene"], "Level1");
    EXPECT_EQ(level["result"], c.result);
    EXPECT_EQ(level["heartsLost"].get<int>() > 0, c.heartsLost);
    // The level's first fruit hangs in the head's line at the start, so both eat it.
    EXPECT_GE(level["fruitEaten"].get<int>(), 1);
    EXPECT_EQ(level["stingsTaken"], c.stingsTaken);
    EXPECT_EQ(level["wallsPassed"], 0);
    EXPECT_EQ(level["lionsMet"], c.lionsMet);
    EXPECT_EQ(level["lionsAttached"], c.lionsAttached);
  }
}

}  // namespace
}  // namespace tall

namespace tall {
namespace {

// From the logo scene the autopilot wins the first level, taps Next Level and wins the second.
TEST_F(SimTest, BotWinsBothLevelsFromTheLogoSceneWithEveryWallPassed) {
  SimRun r = runTallorder(common() + " --trace --bot --seconds 150");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int losses = 0;
  for (const auto& l : r.lines) {
    if (l.value("type", "") == "event" && l["name"] == "OnLose") ++losses;
  }
  EXPECT_EQ(losses, 0);
  const auto& summary = r.lines.back();
  ASSERT_EQ(summary["type"], "summary");
  ASSERT_GE(summary["levels"].size(), 2u) << summary.dump();
  const char* scenes[] = {"Level1", "Level2"};
  for (size_t i = 0; i < 2; ++i) {
    const auto& level = summary["levels"][i];
    EXPECT_EQ(level["scene"], scenes[i]);
    EXPECT_EQ(level["result"], "won");
    EXPECT_EQ(level["wallsPassed"], 5);
    EXPECT_EQ(level["heartsLost"], 0);
  }
  EXPECT_EQ(summary["state"]["levelToLoad"], 2) << "Next Level counted both wins";
}

}  // namespace
}  // namespace tall
