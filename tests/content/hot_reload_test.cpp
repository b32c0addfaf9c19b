// Hot reload as a level designer meets it: the running level's file (or a template it uses) edited
// on disk with a fault is refused with the fault named and the level plays on; mended, it replaces
// the level, with the stored counter and the settings as they were.
#include "run_fixture.h"

#include "flow/scene_system.h"
#include "platform/mesh/mesh_filter.h"
#include "platform/render/render.h"
#include "ui/mute_button.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;

fs::path scratchFolder() {
  return fs::temp_directory_path() / ("tall-hot-reload-" + std::to_string(::getpid()));
}

class HotReloadTest : public testing::RunTest {
 protected:
  HotReloadTest() {
    fs::remove_all(scratchFolder());
    fs::create_directories(scratchFolder());
    fs::copy(testing::kAssetsRoot, scratchFolder() / "assets", fs::copy_options::recursive);
    assetsRoot_ = (scratchFolder() / "assets").string();
    settingsPath_ = (scratchFolder() / "settings.json").string();
  }
  ~HotReloadTest() override { fs::remove_all(scratchFolder()); }

  std::string read(const std::string& asset) {
    std::ifstream in(fs::path(assetsRoot_) / asset);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Replaces the first place `from` stands in the file, as an editor's save would.
  void edit(const std::string& asset, const std::string& from, const std::string& to) {
    std::string text = read(asset);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << asset << " has no " << from;
    text.replace(at, from.size(), to);
    std::ofstream(fs::path(assetsRoot_) / asset, std::ios::trunc) << text;
  }
  std::string faultText(const std::vector<SceneError>& errors) {
    std::string all;
    for (const SceneError& e : errors) all += e.text() + "\n";
    return all;
  }
};

TEST_F(HotReloadTest, AFaultyEditIsRefusedAndTheLevelPlaysOnThenTheMendedFileReplacesIt) {
  engine().store.setInt(kLevelToLoadKey, 7);
  engine().store.setInt(kSoundMutedKey, 1);
  startRun("Level1");
  seconds(1.0f);
  const Handle<SceneObject> oldGiraffe(&object("Giraffe"));
  const float x0 = giraffe().position().x;

  // A typo in a field of the level itself.
  edit("scenes/level1.json", "\"gameDirection\"", "\"gameDirecton\"");
  std::vector<SceneError> errors;
  LogCapture log(true);
  EXPECT_FALSE(engine().scenes.reloadActiveScene(&errors));
  ASSERT_EQ(errors.size(), 1u) << faultText(errors);
  EXPECT_EQ(errors[0].component, "GameController");
  EXPECT_EQ(errors[0].field, "gameDirecton");
  EXPECT_NE(errors[0].message.find("unknown field"), std::string::npos) << errors[0].message;
  EXPECT_GT(errors[0].line, 0);
  EXPECT_TRUE(log.contains("gameDirecton")) << "the faults are in the log too";
  seconds(1.0f);
  EXPECT_TRUE(oldGiraffe) << "the running level stays";
  EXPECT_LT(giraffe().position().x, x0 - 1.0f) << "and keeps playing: the giraffe runs on along -x";

  // A typo in a template the level uses is read afresh and refused the same way.
  edit("scenes/level1.json", "\"gameDirecton\"", "\"gameDirection\"");
  edit("templates/finish_line.json", "\"radius\": 0.16, \"height\": 6.2", "\"radius\": \"wide\", \"height\": 6.2");
  EXPECT_FALSE(engine().scenes.reloadActiveScene(&errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(faultText(errors).find("finish_line.json"), std::string::npos) << faultText(errors);
  frames(2);
  EXPECT_TRUE(oldGiraffe);

  // Mended, with a change to see in the level and one in the template.
  edit("templates/finish_line.json", "\"radius\": \"wide\", \"height\": 6.2", "\"radius\": 0.3, \"height\": 6.2");
  edit("scenes/level1.json", "\"fogEnd\": 105", "\"fogEnd\": 95");
  EXPECT_TRUE(engine().scenes.reloadActiveScene(&errors)) << faultText(errors);
  EXPECT_TRUE(errors.empty());
  frames(2);
  EXPECT_FALSE(oldGiraffe) << "the level was replaced";
  EXPECT_EQ(engine().scenes.activeSceneName(), "Level1");
  EXPECT_TRUE(object("GameCanvas/StartCanvas").activeSelf()) << "at its start screen";
  EXPECT_FLOAT_EQ(world().findFirstActive<RenderSettings>()->fogEnd, 95.0f);
  EXPECT_FLOAT_EQ(object("FinishLine/PostLeft").getComponent<MeshFilter>()->primitiveParams().radius, 0.3f);
  EXPECT_EQ(engine().store.getInt(kLevelToLoadKey), 7) << "the counter is kept";
  EXPECT_EQ(engine().store.getInt(kSoundMutedKey), 1) << "and the settings";
  SettingsStore onDisk;
  ASSERT_TRUE(onDisk.open(settingsPath_));
  EXPECT_EQ(onDisk.getInt(kLevelToLoadKey), 7) << "on disk as well";

  // The reloaded level plays like the first.
  press(kPlayButton);
  const float x1 = giraffe().position().x;
  seconds(1.0f);
  EXPECT_LT(giraffe().position().x, x1 - 1.0f);
}

}  // namespace
}  // namespace tall
