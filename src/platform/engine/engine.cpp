/*
 * Brings the platform services up, runs frames over them and takes them down, while a file-wide
 * pointer lets free functions reach the live engine. Construction registers component types and
 * frame hooks; start() then loads the settings and the build list, and runFrame() hands each frame
 * to the loop. Frames should wait until start() has succeeded, since a failure leaves the settings
 * partly loaded.
 */
#include "platform/engine/engine.h"

#include <cassert>
#include <filesystem>

namespace tall {

namespace {
Engine* gRunning = nullptr;
}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  assert(!gRunning && "one engine at a time");
  // Set once the members are built, so hasEngine() is still false inside their constructors.
  gRunning = this;
  clock.setFixedDeltaTime(0.02f);
  input.setScreenSize(config_.screenSize);
  loop.addHook(FramePhase::BeginFrame, [this] {
    input.beginFrame(static_cast<int>(clock.frameCount()), clock.timeExact());
  });
  seedRandom(config_.seed);
  tweens.setSeed(config_.seed);
  registerPhysicsComponents(registry);
  registerMeshComponents(registry);
  registerRopeComponents(registry);
  registerAnimComponents(registry);
  installTwoBoneIK(registry, loop);  // after the tween engine's hook: legs follow tweened targets too
  loop.addHook(FramePhase::EndOfFrame, [this] { analytics.pump(); });
}

Engine::~Engine() {
  // The scene goes first, while every service its components may call on is still here.
  world.clear();
  // Cleared after the scene, so hooks run by world.clear() can still call engine(); the members
  // are destroyed later, with no engine reachable.
  if (gRunning == this) gRunning = nullptr;
}

std::string Engine::assetPath(const std::string& relative) const {
  return (std::filesystem::path(config_.assetsRoot) / relative).string();
}

void Engine::configureAnalytics() {
  AnalyticsConfig a;
  if (!config_.settingsPath.empty()) {
    // A settings path of save/settings.json puts the events in save/analytics.ndjson.
    a.ndjsonPath = (std::filesystem::path(config_.settingsPath).parent_path() / "analytics.ndjson").string();
  }
  // A host URL that is set but empty still wins over the stored one, which keeps events off the
  // network.
  const bool fromHost = config_.analyticsUrl.has_value();
  const std::string url = fromHost ? *config_.analyticsUrl : store.getString(kAnalyticsUrlKey);
  if (!url.empty()) {
    std::string why;
    a.collector = parseCollectorUrl(url, why);
    if (!a.collector) {
      const std::string where = fromHost ? std::string("the host's analytics URL")
                                         : store.path() + ", key " + kAnalyticsUrlKey;
      logError("analytics: " + where + ": " + why + "; no events are sent over the network");
    }
  }
  analytics.configure(std::move(a));
}

bool Engine::start(std::string& error) {
  if (!config_.settingsPath.empty()) store.open(config_.settingsPath);  // faults are logged; defaults follow
  // Has to follow store.open, because the collector's URL may come from the store.
  configureAnalytics();
  const std::string layers = assetPath("settings/layers.json");
  // A missing file is skipped; one that exists but fails to load ends the start.
  if (std::filesystem::exists(layers) && !loadLayerSettings(layers, world.layers(), error)) return false;
  // After the layers: the collision matrix names them.
  const std::string physicsSettings = assetPath("settings/physics.json");
  if (std::filesystem::exists(physicsSettings) && !physics.loadSettings(physicsSettings, error)) return false;
  const std::string inputSettings = assetPath("settings/input.json");
  if (std::filesystem::exists(inputSettings) && !input.loadAxisSettingsFile(inputSettings, &error)) return false;
  return scenes.loadBuildList(error);
}

void Engine::runFrame(float dt) { loop.runFrame(dt); }

Engine& engine() {
  assert(gRunning && "no engine is running");
  return *gRunning;
}

bool hasEngine() { return gRunning != nullptr; }

void playSound(std::string_view sound, float gain) {
  if (gRunning) gRunning->audio.play(sound, gain);
}

}  // namespace tall
