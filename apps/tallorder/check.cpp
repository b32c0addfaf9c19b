#include "check.h"

#include "host/asset_root.h"
#include "flow/level_needs.h"
#include "flow/scene_system.h"
#include "game/game_components.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tall {

namespace {

namespace fs = std::filesystem;

// Frames each scene runs before its faults are counted: the first frame starts the scene (each
// part takes its references and checks the shapes it reads), the next ones run what it set up.
constexpr int kFramesPerScene = 3;

struct Check {
  std::vector<std::string> faults;
  void fault(const std::string& file, const std::string& text) { faults.push_back(file + ": " + text); }
};

// Each component says what it needs of its level (declareNeeds) and the scene system checks it
// as the scene starts, logging what is missing; only a level with no scene system at all, which
// never starts and so checks nothing, is this tool's to name.
void checkLevel(const Engine& engine, const std::string& file, Check& check) {
  if (!engine.world.findFirstActive<SceneSystem>()) {
    check.fault(file, "no active SceneSystem (the level never starts, and nothing in it is checked)");
  }
}

}  // namespace

int runCheck(const std::vector<std::string>& args) {
  std::string assets;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--assets" && i + 1 < args.size()) {
      assets = args[++i];
    } else {
      std::fprintf(stderr, "tallorder check: unknown option '%s' (usage: tallorder check [--assets DIR])\n",
                   args[i].c_str());
      return 2;
    }
  }
  if (assets.empty()) assets = findAssetsRoot();
  if (assets.empty() || !fs::is_directory(assets)) {
    std::fprintf(stderr, "tallorder check: no assets folder found (give one with --assets DIR)\n");
    return 2;
  }

  Check check;
  std::string current = "settings";
  LogCapture capture(true);
  const int listener = addLogListener([&](std::string_view line) {
    // The load-time fault lines of the engine and of every component.
    // A refused scene is listed below with its faults; its one-line summary would repeat it.
    if (line.rfind("error: ", 0) != 0 || line.find(") is refused;") != std::string_view::npos) return;
    check.fault(current, std::string(line.substr(7)));
  });
  {
    EngineConfig config;
    config.assetsRoot = assets;
    Engine engine(config);
    registerGameComponents(engine.registry);
    std::string error;
    if (!engine.start(error)) {
      check.faults.push_back(error);
    } else {
      if (engine.scenes.sceneCount() < 3) check.fault("build.json", "no level scene (the logo, the loading scene, then levels)");
      // Every template, used or not: the next level to use one would be refused.
      std::vector<std::string> templates;
      for (const auto& entry : fs::recursive_directory_iterator(fs::path(assets) / "templates")) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
          templates.push_back(fs::relative(entry.path(), assets).generic_string());
      }
      std::sort(templates.begin(), templates.end());
      for (const std::string& t : templates) {
        current = t;
        std::vector<SceneError> errors;
        if (const SceneObject* prototype = engine.scenes.templates().get(t, &errors)) {
          // The layers its parts use; what else they need belongs to the scene they go into.
          checkLayerNeeds(*prototype, engine.world.layers());
        } else {
          for (const SceneError& e : errors) check.faults.push_back(e.text());
          if (errors.empty()) check.fault(t, "cannot be loaded");
        }
      }
      for (int i = 0; i < engine.scenes.sceneCount(); ++i) {
        current = engine.scenes.scenePath(i);
        const size_t refusedBefore = engine.scenes.refusals().size();
        if (!engine.scenes.loadNow(i)) {
          if (engine.scenes.refusals().size() == refusedBefore) {
            check.fault(current, "cannot be loaded");
            continue;
          }
          // "scene N (file) cannot be loaded:" and then the faults, each naming its file and place.
          const std::string& refusal = engine.scenes.refusals().back();
          for (size_t at = refusal.find('\n'); at != std::string::npos;) {
            const size_t end = refusal.find('\n', at + 1);
            check.faults.push_back(refusal.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
            at = end;
          }
          continue;
        }
        for (int f = 0; f < kFramesPerScene; ++f) engine.runFrame(1.0f / 60.0f);
        if (i >= 2) checkLevel(engine, current, check);
      }
    }
  }
  removeLogListener(listener);
  for (const std::string& f : check.faults) std::printf("%s\n", f.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "tallorder check: %s: %zu fault%s\n", assets.c_str(), check.faults.size(),
               check.faults.size() == 1 ? "" : "s");
  return check.faults.empty() ? 0 : 1;
}

}  // namespace tall
