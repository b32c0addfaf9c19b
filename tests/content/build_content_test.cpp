#include "content_fixture.h"
#include "platform/anim/anim.h"
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <filesystem>

namespace tall {
namespace {

using testing::ContentTest;
using testing::kAssetsRoot;

// Asset paths ("templates/giraffe.json") of every .json file below `folder` of the assets, sorted.
std::vector<std::string> assetFiles(const std::string& folder) {
  std::vector<std::string> out;
  const std::filesystem::path root(kAssetsRoot);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      out.push_back(entry.path().lexically_relative(root).generic_string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

// A scene's own components report level-data faults in the log as they come to life and start;
// so a clean scene logs nothing but the game's own diagnostics: the scene system's scene count and
// the analytics manager's start and level reports.
TEST_F(ContentTest, EveryBuildSceneLoadsAndStartsWithoutAFault) {
  const int count = engine().scenes.sceneCount();
  ASSERT_GE(count, 3) << "a logo, a loading scene and at least one level";
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(engine().scenes.scenePath(i));
    LogCapture log(true);
    ASSERT_TRUE(engine().scenes.loadNow(i)) << joined(log.lines());
    seconds(1.0f);  // shorter than the logo's and the loading scene's wait
    EXPECT_EQ(engine().scenes.activeSceneIndex(), i);
    std::vector<std::string> faults;
    for (const std::string& line : log.lines()) {
      const bool diagnostic = line.rfind("XXX", 0) == 0 || line.rfind("Event Debug Level ", 0) == 0 ||
                              line == "Analytics Initialized";
      if (!diagnostic) faults.push_back(line);
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
  }
}

TEST_F(ContentTest, EveryTemplateBuildsWithoutAFault) {
  const std::vector<std::string> templates = assetFiles("templates");
  ASSERT_FALSE(templates.empty());
  std::string scene = R"({"name": "EveryTemplate", "objects": [)";
  for (size_t i = 0; i < templates.size(); ++i) {
    // Each far from the others: a giraffe's head inside a wall would be a hit, not a build fault.
    scene += (i ? ", " : "") + std::string(R"({"template": ")") + templates[i] + R"(", "name": "T)" +
             std::to_string(i) + R"(", "transform": {"position": [)" + std::to_string(100 * i) + ", 0, 0]}}";
  }
  scene += "]}";
  LogCapture log(true);
  SceneLoadResult result =
      loadSceneText(scene, "scenes/every_template.json", world(), engine().registry, engine().scenes.templates());
  ASSERT_TRUE(result.ok()) << result.errorText();
  EXPECT_EQ(result.roots.size(), templates.size());
  frames(2);
  EXPECT_TRUE(log.lines().empty()) << joined(log.lines());
}

TEST(ContentAnimations, EveryControllerFileParses) {
  const std::vector<std::string> files = assetFiles("anim");
  ASSERT_FALSE(files.empty());
  AnimControllerCache cache(kAssetsRoot);
  for (const std::string& file : files) {
    std::string error;
    EXPECT_NE(cache.get(file, &error), nullptr) << file << ": " << error;
  }
}

}  // namespace
}  // namespace tall
