// `tallorder check` over copies of the shipped assets with one level-data mistake each: what the
// parts of a level need of it (a canvas, a giraffe, an end level, the layers their rays look for)
// is named on a line of its own with the file and the object path.
#include "apps/run_tallorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tall {
namespace {

namespace fs = std::filesystem;

struct BrokenCopy {
  const char* name;
  std::string level;   // a level added to the build list as scenes/broken.json; empty: none
  std::string layers;  // replaces settings/layers.json; empty: the shipped one
  std::vector<std::string> lines;  // each is (a part of) one line of the output
};

void PrintTo(const BrokenCopy& c, std::ostream* os) { *os << c.name; }

class CheckTest : public ::testing::TestWithParam<BrokenCopy> {};

const std::string kGameScene = R"({"name": "SceneSystem", "components": [{"type": "SceneSystem", "sceneType": "Game"}]})";
const std::string kLevelState =
    R"({"name": "GameController", "components": [{"type": "GameController", "gameDirection": [-1, 0, 0]}]})";

TEST_P(CheckTest, ListsWhatALevelLacksWithItsFileAndPlace) {
  const BrokenCopy& c = GetParam();
  const fs::path dir = fs::temp_directory_path() / ("tallorder-check-" + std::to_string(::getpid()) + "-" + c.name);
  fs::remove_all(dir);
  fs::copy(TALL_SOURCE_DIR "/assets", dir, fs::copy_options::recursive);
  if (!c.level.empty()) {
    std::ofstream(dir / "scenes/broken.json") << c.level;
    std::ofstream(dir / "build.json", std::ios::trunc)
        << R"({"scenes": ["scenes/logo.json", "scenes/loading.json", "scenes/level1.json", "scenes/level2.json", "scenes/broken.json"]})";
  }
  if (!c.layers.empty()) std::ofstream(dir / "settings/layers.json", std::ios::trunc) << c.layers;

  SimRun r = runTallorder("check --assets '" + dir.string() + "'");
  fs::remove_all(dir);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  if (!c.level.empty()) {
    EXPECT_EQ(r.out.find("scenes/level1.json"), std::string::npos) << "the shipped levels hold what they need\n" << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Check, CheckTest,
    ::testing::Values(
        BrokenCopy{"AnEmptyLevel", R"({"name": "Broken", "objects": []})", "",
                   {"scenes/broken.json: no active SceneSystem (the level never starts"}},
        BrokenCopy{"ALevelOfAStartAlone",
                   R"({"name": "Broken", "objects": [)" + kGameScene + "]}",
                   "",
                   {"scenes/broken.json: SceneSystem SceneSystem: no GameController in the scene",
                    "scenes/broken.json: SceneSystem SceneSystem: no UIController in the scene; no game canvas"}},
        BrokenCopy{"ALevelWithoutGiraffeOrEndLevel",
                   R"({"name": "Broken", "objects": [)" + kGameScene + ", " + kLevelState + "]}",
                   "",
                   {"scenes/broken.json: GameController GameController: no Player in the scene; no giraffe",
                    "scenes/broken.json: GameController GameController: no EndLevelController in the scene; no end level"}},
        // Without a "Ground" layer the legs' rays look for nothing: the giraffe template says so.
        BrokenCopy{"NoGroundLayerForTheLegsRays",
                   "",
                   R"({"layers": {"0": "Default", "8": "GiraffeHead", "9": "Obstacle", "10": "Interactible",
                       "11": "RopeCutter", "12": "Enemy"}})",
                   {"templates/giraffe.json: Giraffe/", "IKFootSolver.layer: no layer is named \"Ground\""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
