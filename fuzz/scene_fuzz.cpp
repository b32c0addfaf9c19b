// A scene file from the fuzzer, read and checked with the game's components; a valid one is
// built into a running engine (templates from the assets folder), every root copied, then all of
// it destroyed. No input may crash, leak or leave hub handlers behind.
#include "game/game_components.h"
#include "platform/engine/engine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

tall::Engine& fuzzEngine() {
  static tall::Engine* engine = [] {
    tall::setLogToStderr(false);
    tall::EngineConfig config;
    config.assetsRoot = TALL_SOURCE_DIR "/assets";
    auto* e = new tall::Engine(config);
    tall::registerGameComponents(e->registry);
    std::string error;
    if (!e->start(error)) {
      std::fprintf(stderr, "fuzz: the engine does not start: %s\n", error.c_str());
      std::abort();
    }
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tall::Engine& engine = fuzzEngine();
  std::string text(reinterpret_cast<const char*>(data), size);
  tall::SceneLoadResult result =
      tall::loadSceneText(std::move(text), "fuzz.json", engine.world, engine.registry, engine.scenes.templates());
  if (result.ok()) {
    for (tall::SceneObject* root : result.roots) tall::instantiate(engine.world, *root);
    engine.runFrame(1.0f / 60.0f);
  }
  engine.world.clear();
  return 0;
}
