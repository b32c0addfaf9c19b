/*
 * Builds an engine only to fill its component registry, then turns that registry and the layer
 * table into one text for stdout or a file. The arguments are settled first, then the assets
 * folder, then the layer names; a mistake in one of them prints a line to stderr and returns 2
 * before the engine is built. The engine takes its assets root from the same folder the layer
 * names came from.
 */
#include "schema.h"

#include "host/asset_root.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"
#include "platform/scene/layer_settings.h"
#include "platform/scene/scene_schema.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tall {

namespace {

const char* kUsage = "usage: tallorder schema [--assets DIR] [FILE]";

}  // namespace

int runSchema(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  std::string assets;
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    // As the last argument, --assets has no value to take and falls through to the next branch,
    // which reports it as unexpected. A second FILE ends there too.
    if (args[i] == "--assets" && i + 1 < args.size()) {
      assets = args[++i];
    } else if (args[i].rfind("-", 0) == 0 || !out.empty()) {
      std::fprintf(stderr, "tallorder schema: unexpected argument '%s' (%s)\n", args[i].c_str(), kUsage);
      return 2;
    } else {
      out = args[i];
    }
  }
  if (assets.empty()) assets = findAssetsRoot();
  if (assets.empty() || !fs::is_directory(assets)) {
    std::fprintf(stderr, "tallorder schema: no assets folder found (give one with --assets DIR)\n");
    return 2;
  }
  LayerTable layers;
  const std::string layerFile = (fs::path(assets) / "settings/layers.json").string();
  std::string error;
  // A missing layer file is no mistake: the table then stays as it was constructed. Only a file
  // that exists and fails to load stops the command.
  if (fs::exists(layerFile) && !loadLayerSettings(layerFile, layers, error)) {
    std::fprintf(stderr, "tallorder schema: %s\n", error.c_str());
    return 2;
  }
  // The engine registers its own components (physics, meshes, ropes, animation) beside the game's.
  EngineConfig config;
  config.assetsRoot = assets;
  Engine engine(config);
  registerGameComponents(engine.registry);
  const std::string text = sceneSchemaText(engine.registry, layers);
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing flushes the buffered text, so a write that fails only then still shows in the test
  // below. A file that never opened shows there as well.
  file.close();
  if (!file) {
    std::fprintf(stderr, "tallorder schema: cannot write %s\n", out.c_str());
    return 2;
  }
  return 0;
}

}  // namespace tall
