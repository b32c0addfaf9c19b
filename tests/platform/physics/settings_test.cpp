// The physics settings file: what it sets, and faults named with the file, the place and the field.
#include "physics_scene_fixture.h"

#include <filesystem>
#include <fstream>

namespace tall::testing {
namespace {

// The names the parser can turn into layer numbers. "Enemyy" and "Ghost", used further down, are
// left out on purpose so that they fail as unknown.
LayerTable gameLayers() {
  LayerTable layers;
  layers.setName(8, "GiraffeHead");
  layers.setName(9, "Obstacle");
  layers.setName(12, "Enemy");
  return layers;
}

TEST(PhysicsSettingsFile, ReadsGravityTheFixedStepAndIgnoredPairs) {
  PhysicsSettings s;
  std::string error;
  ASSERT_TRUE(parsePhysicsSettings(R"({"gravity": [0, -20, 1], "fixedDeltaTime": 0.01,
                                      "ignore": [["Enemy", "Enemy"], ["GiraffeHead", "Obstacle"]]})",
                                   "physics.json", gameLayers(), s, error))
      << error;
  EXPECT_EQ(s.gravity, Vector3(0, -20, 1));
  // Compared exactly: the number in the text has to end up as the very float that the literal
  // 0.01f gives.
  EXPECT_EQ(s.fixedDeltaTime, 0.01f);
  ASSERT_EQ(s.ignoredPairs.size(), 2u);
  // Pairs keep the order of the file, and the names come out as numbers: GiraffeHead is 8 and
  // Obstacle is 9, so the second pair is (8, 9).
  EXPECT_EQ(s.ignoredPairs[1], std::make_pair(8, 9));

  // Applied, they reach the world and the clock; pairs left out of a later file collide again.
  PhysicsRig rig;
  rig.physics.applySettings(s);
  EXPECT_EQ(rig.physics.gravity(), Vector3(0, -20, 1));
  EXPECT_EQ(rig.clock.fixedDeltaTime(), 0.01f);
  EXPECT_FALSE(rig.physics.layersCollide(12, 12));
  // Asked as (9, 8) although the file gave 8 first: ignoring a pair must hold in both orders.
  EXPECT_FALSE(rig.physics.layersCollide(9, 8));
  // Layers 8 and 12 are both named in ignored pairs, but not with each other, so they still
  // collide.
  EXPECT_TRUE(rig.physics.layersCollide(8, 12));
  // Default settings hold no pairs, so this shows that applying replaces the earlier set instead
  // of adding to it.
  rig.physics.applySettings(PhysicsSettings{});
  EXPECT_TRUE(rig.physics.layersCollide(12, 12));
  EXPECT_EQ(rig.physics.gravity(), Vector3(0, -9.81f, 0));
}

TEST(PhysicsSettingsFile, FaultsNameTheFileThePlaceAndTheField) {
  struct Case {
    const char* text;
    const char* expected;  // a part of the message
  };
  // Lines and columns count from 1 and point at the faulty value. In the first row the opening
  // bracket of the array is the 13th character, hence 1:13; in the row with a line break, "Enemyy"
  // follows one space on the second line, hence 2:2. 1e400 is too large even for a double, so it
  // fails as JSON and the message names no field.
  const Case cases[] = {
      {R"({"gravity": [0, -9.81]})", "physics.json:1:13: gravity: expected [x, y, z]"},
      {R"({"gravity": "down"})", "gravity: expected [x, y, z] of finite numbers, found"},
      // Finite as a double, infinite as the float it would become.
      {R"({"gravity": [0, 1e39, 0]})", "physics.json:1:17: gravity[1]: expected a finite number, found 1e+39"},
      {R"({"gravity": [0, -9.81, 1e400]})", "physics.json:1:24: JSON number overflow"},
      {R"({"fixedDeltaTime": 0})", "fixedDeltaTime: expected seconds in (0, 1]"},
      {R"({"fixedDeltaTime": 2})", "fixedDeltaTime: expected seconds in (0, 1]"},
      {"{\"ignore\": [[\"Enemy\",\n \"Enemyy\"]]}", "physics.json:2:2: ignore[0][1]: expected a layer named in settings/layers.json, found \"Enemyy\""},
      {R"({"ignore": [["Enemy"]]})", "ignore[0]: expected a pair of layer names"},
      {R"({"ignore": {"Enemy": "Enemy"}})", "ignore: expected an array of [layer, layer] pairs"},
      {R"({"ignore": [[12, 12]]})", "ignore[0][0]: expected a layer name, found"},
      {R"({"gravty": [0, -9.81, 0]})", "gravty: expected one of gravity, fixedDeltaTime, ignore, found an unknown key (did you mean gravity?)"},
      {R"([1, 2])", "expected an object"},
      {R"({"gravity": [0, -9.81, 0],})", "physics.json:1"},
  };
  for (const Case& c : cases) {
    PhysicsSettings s;
    // A value that no case contains. If the parser stored the 0 or the 2 from the file before
    // rejecting it, the last check of the loop would see it.
    s.fixedDeltaTime = 0.5f;
    std::string error;
    EXPECT_FALSE(parsePhysicsSettings(c.text, "physics.json", gameLayers(), s, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n  gave: " << error;
    EXPECT_EQ(s.fixedDeltaTime, 0.5f) << c.text << ": changed on failure";
  }
}

TEST(PhysicsSettingsFile, AFileThatCannotBeReadIsNamedAndChangesNothing) {
  PhysicsRig rig;
  // Differs from the default of -9.81, so a failed load that fell back to defaults would show.
  rig.physics.setGravity({0, -1, 0});
  std::string error;
  EXPECT_FALSE(rig.physics.loadSettings("/nonexistent/physics.json", error));
  EXPECT_NE(error.find("/nonexistent/physics.json"), std::string::npos) << error;
  EXPECT_EQ(rig.physics.gravity(), Vector3(0, -1, 0));

  // The process id keeps test processes that run at the same time from sharing one file.
  auto path = std::filesystem::temp_directory_path() / ("tallorder-physics-" + std::to_string(::getpid()) + ".json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path) << R"({"ignore": [["Enemy", "Ghost"]]})";
  // loadSettings is given no layer table, so the names must be in the world's own before the call.
  // With Enemy known, the fault falls on Ghost.
  rig.world.layers() = gameLayers();
  EXPECT_FALSE(rig.physics.loadSettings(path.string(), error));
  EXPECT_NE(error.find(path.string() + ":1:"), std::string::npos) << error;
  EXPECT_NE(error.find("\"Ghost\""), std::string::npos) << error;
  EXPECT_TRUE(rig.physics.layersCollide(12, 12));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tall::testing
