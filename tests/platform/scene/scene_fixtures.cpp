/*
 * Gives the scene tests their shared state and helpers: one hook log for the whole process, the
 * component types, a temporary assets folder and the calls that load or refuse scene text. The
 * SceneTest constructor empties the log and registers the types before a test can load anything.
 * Both helpers then hand their text to loadSceneText with the same world, registry and template
 * library.
 */
#include "scene_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tall::scene_test {

std::vector<std::string>& hookLog() {
  static std::vector<std::string> log;
  return log;
}

void Probe::add(const std::string& what) { hookLog().push_back(object().name() + ":" + what); }

void registerTestComponents(ComponentRegistry& registry) {
  registry.add<Target>();
  registry.add<Branch>();
  registry.add<Hive>();
  registry.add<Everything>();
  registry.add<Needy>();
  registry.add<Probe>();
}

TempAssets::TempAssets() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tall_scene_XXXXXX").string();
  // mkdtemp replaces the X's inside pattern's own buffer, so root_ has to be taken from pattern
  // after this call.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary folder";
  root_ = pattern;
}

TempAssets::~TempAssets() {
  // The error_code overload reports a failed removal through ec, so nothing is thrown out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void TempAssets::write(const std::string& assetPath, const std::string& text) const {
  std::filesystem::path p = path(assetPath);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

SceneTest::SceneTest() : templates(assets.root(), registry, world.layers()) {
  log.clear();
  registerTestComponents(registry);
  world.layers().setName(8, "GiraffeHead");
  world.layers().setName(12, "Enemy");
}

SceneLoadResult SceneTest::load(const std::string& json) {
  SceneLoadResult result = loadSceneText(json, "scenes/test.json", world, registry, templates);
  EXPECT_TRUE(result.ok()) << result.errorText();
  return result;
}

std::vector<SceneError> SceneTest::refuse(const std::string& json, const std::string& fileName) {
  SceneLoadResult result = loadSceneText(json, fileName, world, registry, templates);
  EXPECT_FALSE(result.ok()) << "the scene loaded but should have been refused";
  return result.errors;
}

}  // namespace tall::scene_test
