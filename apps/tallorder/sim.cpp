#include "sim.h"

#include "asset_root.h"
#include "flow/event_manager.h"
#include "flow/game_state.h"
#include "flow/game_components.h"
#include "platform/engine/engine.h"
#include "sim_options.h"
#include "trace_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tall {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tallorder sim: %s\n", message.c_str());
  return 2;
}

// A scene named by index ("3") or by name ("Level2"); -1 when the build has no such scene.
int resolveScene(const SceneManager& scenes, const std::string& nameOrIndex) {
  char* end = nullptr;
  long index = std::strtol(nameOrIndex.c_str(), &end, 10);
  if (!nameOrIndex.empty() && end && *end == '\0') {
    return index >= 0 && index < scenes.sceneCount() ? static_cast<int>(index) : -1;
  }
  for (int i = 0; i < scenes.sceneCount(); ++i) {
    if (scenes.sceneName(i) == nameOrIndex) return i;
  }
  return -1;
}

}  // namespace

int runSim(const std::vector<std::string>& args) {
  std::string error;
  std::optional<SimOptions> parsed = parseSimOptions(args, error);
  if (!parsed) return fail(error);
  const SimOptions& o = *parsed;

  EngineConfig config;
  config.assetsRoot = o.assetsDir.empty() ? findAssetsRoot() : o.assetsDir;
  if (config.assetsRoot.empty()) return fail("no assets folder found (give one with --assets DIR)");
  config.settingsPath = o.settingsFile.empty() ? defaultSettingsPath() : o.settingsFile;
  config.seed = o.seed;

  std::optional<ScriptedInput> script;
  if (!o.inputScript.empty()) {
    script = ScriptedInput::load(o.inputScript, error);
    if (!script) return fail(error);
  }

  Engine engine(config);
  // The trace writer listens from the start, so the engine's own first lines are traced too;
  // declared after the engine, it stops listening before the engine goes away.
  std::unique_ptr<TraceWriter> trace;
  if (o.trace) trace = std::make_unique<TraceWriter>(engine, stdout);
  registerGameComponents(engine.registry);
  if (!engine.start(error)) return fail(error);
  if (script) engine.input.setSource(&*script);

  int first = 0;
  if (!o.scene.empty()) {
    first = resolveScene(engine.scenes, o.scene);
    if (first < 0) return fail("the build list has no scene '" + o.scene + "'");
  }
  {
    LogCapture capture;
    if (!engine.scenes.loadNow(first)) {
      std::string why = "scene '" + engine.scenes.sceneName(first) + "' was refused";
      for (const std::string& line : capture.lines()) why += "\n  " + line;
      return fail(why);
    }
  }

  const int64_t frames = o.frames ? *o.frames : static_cast<int64_t>(std::llround((o.seconds ? *o.seconds : 10.0) / o.dt));
  for (int64_t i = 0; i < frames; ++i) engine.runFrame(static_cast<float>(o.dt));

  if (trace) trace->writeSummary(dumpGameState(engine));
  return 0;
}

}  // namespace tall
