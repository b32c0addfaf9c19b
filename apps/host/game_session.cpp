#include "host/game_session.h"

#include "autopilot/autopilot.h"
#include "game/game_components.h"
#include "game/samples.h"
#include "flow/game_state.h"
#include "host/asset_root.h"
#include "host/level_tally.h"
#include "host/play_presser.h"
#include "host/trace_writer.h"
#include "platform/render/render.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace tall {

int resolveScene(const SceneManager& scenes, const std::string& nameOrIndex) {
  char* end = nullptr;
  long index = std::strtol(nameOrIndex.c_str(), &end, 10);
  if (!nameOrIndex.empty() && end && *end == '\0') {
    return index >= 0 && index < scenes.sceneCount() ? static_cast<int>(index) : -1;
  }
  for (int i = 0; i < scenes.sceneCount(); ++i) {
    if (scenes.sceneName(i) == nameOrIndex) return i;
  }
  // A file that cannot be read has no name but its file's: "Level1" still finds scenes/level1.json,
  // whose faults the load then names.
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (int i = 0; i < scenes.sceneCount(); ++i) {
    if (lower(std::filesystem::path(scenes.scenePath(i)).stem().string()) == lower(nameOrIndex)) return i;
  }
  return -1;
}

std::unique_ptr<GameSession> GameSession::open(const SessionOptions& o, Vector2 screenSize, std::string& error) {
  EngineConfig config;
  config.assetsRoot = o.assetsDir.empty() ? findAssetsRoot() : o.assetsDir;
  if (config.assetsRoot.empty()) {
    error = "no assets folder found (give one with --assets DIR)";
    return nullptr;
  }
  config.settingsPath = o.settingsFile.empty() ? defaultSettingsPath() : o.settingsFile;
  config.seed = o.seed;
  config.analyticsUrl = o.analyticsUrl;
  config.screenSize = screenSize;

  std::unique_ptr<GameSession> s(new GameSession());
#if TALL_WEB_PAGE
  // The page's query has no key for either, so their readers and writers stay out of its download.
  if (!o.inputScript.empty() || !o.audioOut.empty()) {
    error = "the web page plays neither input scripts nor into WAV files";
    return nullptr;
  }
#else
  if (!o.inputScript.empty()) {
    s->script_ = ScriptedInput::load(o.inputScript, error);
    if (!s->script_) return nullptr;
    s->input_.setScript(&*s->script_);
  }
#endif

  s->engine_ = std::make_unique<Engine>(config);
  Engine& engine = *s->engine_;
  // The trace writer listens from the start, so the engine's own first lines are traced too.
  if (o.trace) s->trace_ = std::make_unique<TraceWriter>(engine, stdout);
  // Scenes describe their light, sky and shadows too; a headless run reads them like a window does.
  registerGameComponents(engine.registry);
  if (!engine.start(error)) return nullptr;
  installGameSounds();
  bool toFile = false;
#if !TALL_WEB_PAGE
  if (!o.audioOut.empty()) {
    std::unique_ptr<WavFileSink> wav = WavFileSink::open(o.audioOut, error);
    if (!wav) return nullptr;
    engine.audio.setSink(std::move(wav));
    toFile = true;
  }
#endif
  if (!toFile && o.soundDevice) {
    std::string whyNot;
    std::unique_ptr<AudioSink> device = openAudioDevice(whyNot);
    if (device) {
      engine.audio.setSink(std::move(device));
    } else {
      logLine("audio: " + whyNot + "; the game plays silent");
    }
  }
  engine.input.setSource(&s->input_);
  // The autopilot taps Play itself, as it taps every button it wants.
  if (o.bot) {
    s->autopilot_ = std::make_unique<Autopilot>(engine, o.humanPace ? humanPacedAutopilot() : AutopilotOptions{});
  } else if (o.pressPlay) {
    s->presser_ = std::make_unique<PlayPresser>(engine, s->input_);
  }
  if (o.trace) s->tally_ = std::make_unique<LevelTally>(engine);

  int first = 0;
  if (!o.sample.empty()) {
#if TALL_WEB_PAGE
    // Nor has it a key for a sample: their scenes and components stay out of its download.
    error = "the web page has no samples";
    return nullptr;
#else
    const Sample* sample = findSample(o.sample);
    if (!sample) {
      error = "no sample '" + o.sample + "' (`--sample list` names them)";
      return nullptr;
    }
    if (!o.scene.empty()) {
      error = "--sample and --scene name two first scenes; give one";
      return nullptr;
    }
    // The sample alone makes the build list, so a scene load stays inside it.
    engine.scenes.setBuildList({sample->file});
#endif
  } else if (!o.scene.empty()) {
    first = resolveScene(engine.scenes, o.scene);
    if (first < 0) {
      error = "the build list has no scene '" + o.scene + "'";
      return nullptr;
    }
  }
  LogCapture capture;
  if (!engine.scenes.loadNow(first)) {
    error = "scene '" + engine.scenes.sceneName(first) + "' (" + engine.scenes.scenePath(first) + ") was refused";
    for (const std::string& line : capture.lines()) error += "\n  " + line;
    return nullptr;
  }
  return s;
}

GameSession::~GameSession() = default;

void GameSession::runFrame(float dt) {
  if (presser_) presser_->beforeFrame();
  if (autopilot_) autopilot_->beforeFrame(input_.queue());
  engine_->runFrame(dt);
  if (tally_) tally_->afterFrame();
}

void GameSession::finish() {
  if (trace_) trace_->writeSummary(dumpGameState(*engine_), tally_ ? tally_->toJson() : nlohmann::json::array());
}

}  // namespace tall
