// The engine's physics: the project's settings are read at start, the components are registered
// for scene files, and the frame loop steps bodies and delivers their callbacks.
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tall::testing {
namespace {

// The process id and the test's name keep concurrent runs apart. A leftover folder is removed
// first, because a copy without an overwrite option fails on files that already exist.
std::filesystem::path copyOfAssets(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("tallorder-engine-physics-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::copy(TALL_SOURCE_DIR "/assets", dir, std::filesystem::copy_options::recursive);
  return dir;
}

TEST(EnginePhysics, StartReadsTheProjectsPhysicsSettings) {
  EngineConfig config;
  config.assetsRoot = TALL_SOURCE_DIR "/assets";
  Engine engine(config);
  std::string error;
  ASSERT_TRUE(engine.start(error)) << error;
  int enemy = engine.world.layers().layerOf("Enemy");
  ASSERT_GE(enemy, 0);
  EXPECT_FALSE(engine.physics.layersCollide(enemy, enemy));
  EXPECT_TRUE(engine.physics.layersCollide(enemy, engine.world.layers().layerOf("GiraffeHead")));
  EXPECT_EQ(engine.physics.gravity(), Vector3(0, -9.81f, 0));
  EXPECT_EQ(engine.clock.fixedDeltaTime(), 0.02f);
  // The lookup through the world must give the engine's own system, so the addresses are compared.
  EXPECT_EQ(PhysicsSystem::find(engine.world), &engine.physics);
  for (const char* type : {"Rigidbody", "SphereCollider", "BoxCollider", "CapsuleCollider", "FixedJoint", "BallJoint"}) {
    EXPECT_NE(engine.registry.find(type), nullptr) << type;
  }
}

TEST(EnginePhysics, AFaultyPhysicsFileStopsTheStartWithItsName) {
  auto assets = copyOfAssets("faulty");
  // The temporary stream truncates the copied file and closes at the end of the statement, so the
  // text is on disk before the engine reads it. "Ogre" is the second name of the first pair, hence
  // ignore[0][1] in the message.
  std::ofstream(assets / "settings/physics.json") << R"({"ignore": [["Enemy", "Ogre"]]})";
  EngineConfig config;
  config.assetsRoot = assets.string();
  {
    // The inner scope destroys the engine before its assets folder is removed.
    Engine engine(config);
    std::string error;
    EXPECT_FALSE(engine.start(error));
    EXPECT_NE(error.find("settings/physics.json:1:"), std::string::npos) << error;
    EXPECT_NE(error.find("ignore[0][1]"), std::string::npos) << error;
  }
  std::filesystem::remove_all(assets);
}

struct Landing : Component {
  int collisions = 0;
  int otherLayer = -1;
  void onCollisionBegin(const Collision& c) override {
    ++collisions;
    otherLayer = c.otherLayer;
  }
};

TEST(EnginePhysics, FramesStepBodiesAndDeliverTheirCallbacks) {
  EngineConfig config;
  config.assetsRoot = TALL_SOURCE_DIR "/assets";
  Engine engine(config);
  std::string error;
  ASSERT_TRUE(engine.start(error)) << error;
  SceneObject& ground = engine.world.spawnObject("Ground");
  ground.setLayer(engine.world.layers().layerOf("Ground"));
  ground.transform().setPosition({0, -0.5f, 0});
  // A box 1 high centred at -0.5 has its top at y = 0, so a crate at rest with its centre at 0.5
  // just touches it.
  ground.addComponent<BoxCollider>().setSize({10, 1, 10});
  SceneObject& crate = engine.world.spawnObject("Crate");
  crate.transform().setPosition({0, 2, 0});
  crate.addComponent<Rigidbody>();
  crate.addComponent<BoxCollider>();
  Landing& landing = crate.addComponent<Landing>();
  // This is 2 s of play. Falling 1.5 units takes about 0.55 s, which leaves the crate time to
  // settle, and the lasting contact must still count as one begin.
  for (int i = 0; i < 120; ++i) engine.runFrame(1.0f / 60.0f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(landing.collisions, 1);
  EXPECT_EQ(landing.otherLayer, ground.layer());
}

}  // namespace
}  // namespace tall::testing
