#include "flow/scene_system.h"

#include "flow/event_manager.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

#include <string>

namespace tall {

int levelSceneIndex(int completedLevels, int sceneCount) {
  const int levelCount = sceneCount - 2;
  if (levelCount <= 0) return -1;
  // The counter only ever rises from 0; a negative one (an edited settings file) still lands on
  // a level instead of the logo or loading scene.
  int slot = completedLevels % levelCount;
  if (slot < 0) slot += levelCount;
  return 2 + slot;
}

void SceneSystem::declareFields(FieldList<SceneSystem>& f) {
  f.field("sceneType", &SceneSystem::sceneType,
          {{"Logo", SceneTypes::Logo}, {"Loading", SceneTypes::Loading}, {"Game", SceneTypes::Game}});
}

void SceneSystem::onCreate() {
  instance = this;
  logLine("XXX" + std::to_string(engine().scenes.sceneCount()));
}

void SceneSystem::onFirstFrame() {
  if (sceneType == SceneTypes::Loading) {
    engine().routines.start(*this, LoadGameSceneAsync());
  } else if (sceneType == SceneTypes::Logo) {
    engine().routines.start(*this, StartLoadingScreen());
  }
  EventManager::OnSceneStartEvent();
}

Routine SceneSystem::StartLoadingScreen() {
  co_await WaitSeconds{1.5f};
  engine().scenes.loadScene(1);
}

Routine SceneSystem::LoadGameSceneAsync() {
  co_await WaitSeconds{1.5f};
  Engine& e = engine();
  const int target = levelSceneIndex(e.store.getInt(kLevelToLoadKey, 0), e.scenes.sceneCount());
  if (target < 0) {
    logLine("the build list holds no level scene; nothing to load");
    co_return;
  }
  AsyncLoad load = e.scenes.loadSceneAsync(target);
  while (load.progress() < 1.0f) {
    if (load.failed()) co_return;
    loadingProgress = load.progress();
    co_await WaitEndOfFrame{};
  }
}

void SceneSystem::NextLevel() {
  Engine& e = engine();
  e.store.setInt(kLevelToLoadKey, e.store.getInt(kLevelToLoadKey, 0) + 1);
  const int target = levelSceneIndex(e.store.getInt(kLevelToLoadKey, 0), e.scenes.sceneCount());
  if (target < 0) {
    logLine("the build list holds no level scene; nothing to load");
    return;
  }
  e.scenes.loadScene(target);
}

void SceneSystem::RestartLevel() { engine().scenes.loadScene(engine().scenes.activeSceneName()); }

}  // namespace tall
