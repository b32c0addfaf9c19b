/*
 * Moves the player from logo to loading screen to level, and from one level to the next. The first
 * frame checks the scene's needs, starts the timed routine of a logo or loading scene, then fires
 * the scene start event. A stored counter of completed levels picks the level: the loading routine
 * and NextLevel both turn it into a build index and step on through the cycle when a level fails
 * to load. RestartLevel leaves the counter alone.
 */
#include "flow/scene_system.h"

#include "flow/event_manager.h"
#include "flow/instance_slot.h"
#include "flow/level_needs.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

#include <algorithm>
#include <climits>
#include <string>

namespace tall {

// Build indexes 0 and 1 are not levels, hence the 2 taken off here and added back below. With 7
// scenes there are 5 levels, so 12 completed gives slot 2 and index 4.
int levelSceneIndex(int completedLevels, int sceneCount) {
  const int levelCount = sceneCount - 2;
  if (levelCount <= 0) return -1;
  // The counter only ever rises from 0; a negative one (an edited settings file) still lands on
  // a level instead of the logo or loading scene.
  int slot = completedLevels % levelCount;
  // The remainder takes the sign of the counter: with 5 levels, -1 gives slot -1, moved up to 4.
  if (slot < 0) slot += levelCount;
  return 2 + slot;
}

int nextCompletedLevels(int completedLevels, int sceneCount) {
  if (completedLevels < INT_MAX) return completedLevels + 1;
  const int levelCount = sceneCount - 2;
  if (levelCount <= 0) return completedLevels;
  // The sum is made in 64 bits because one more would overflow an int. With 5 levels, 2147483647
  // (slot 2) becomes 3, the slot that follows.
  return static_cast<int>((static_cast<long long>(completedLevels) + 1) % levelCount);
}

void SceneSystem::declareFields(FieldList<SceneSystem>& f) {
  f.field("sceneType", &SceneSystem::sceneType,
          {{"Logo", SceneTypes::Logo}, {"Loading", SceneTypes::Loading}, {"Game", SceneTypes::Game}});
  f.field("loadFaultText", &SceneSystem::loadFaultText);
}

void SceneSystem::onCreate() {
  // Done at creation because other components, such as SDKManager, read the instance in their
  // first frame.
  claimLast(instance, *this);
  logLine("XXX" + std::to_string(engine().scenes.sceneCount()));
}

void SceneSystem::declareNeeds(SceneNeeds& needs) const {
  if (sceneType != SceneTypes::Game) return;
  needs.component("GameController", "the level has no state: no giraffe, no game direction, no end level")
      .component("UIController", "no game canvas: nothing shows Play, so the run never starts");
}

void SceneSystem::onFirstFrame() {
  // Before the scene start, whose handlers take the references these needs are about.
  checkLevelNeeds(world(), sceneType == SceneTypes::Game && engine().scenes.activeSceneIndex() >= 2);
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
  const int count = e.scenes.sceneCount();
  const int first = levelSceneIndex(e.store.getInt(kLevelToLoadKey, 0), count);
  if (first < 0) {
    showLoadFault("build.json holds no level scene");
    co_return;
  }
  // A level that cannot be loaded is passed over for the next one in the cycle that can, so the
  // player always gets a level; the counter stays as it is.
  const int levels = count - 2;
  std::string firstBroken;
  for (int tried = 0; tried < levels; ++tried) {
    // Wraps within the levels: with 7 scenes and first at 5, the tries go 5, 6, 2, 3, 4, each
    // level once.
    const int target = 2 + (first - 2 + tried) % levels;
    AsyncLoad load = e.scenes.loadSceneAsync(target);
    // The failure test is needed as well: a load that fails short of full progress would otherwise
    // keep the routine waiting for ever.
    while (load.progress() < 1.0f && !load.failed()) {
      loadingProgress = load.progress();
      co_await WaitEndOfFrame{};
    }
    if (!load.failed()) co_return;
    // Keeps the first failure only, so the message names the level the player was due.
    if (firstBroken.empty()) firstBroken = e.scenes.scenePath(target);
    logError("level " + e.scenes.scenePath(target) + " cannot be loaded; trying the next level");
  }
  showLoadFault("no level can be loaded: " + firstBroken);
}

bool SceneSystem::loadLevelOrTheNextThatLoads(int completedLevels) {
  Engine& e = engine();
  const int count = e.scenes.sceneCount();
  const int first = levelSceneIndex(completedLevels, count);
  if (first < 0) {
    logError("build.json holds no level scene; nothing to load");
    return false;
  }
  const int levels = count - 2;
  for (int tried = 0; tried < levels; ++tried) {
    const int target = 2 + (first - 2 + tried) % levels;
    if (e.scenes.loadScene(target)) return true;
    logError("level " + e.scenes.scenePath(target) + " cannot be loaded; trying the next level");
  }
  return false;
}

void SceneSystem::showLoadFault(const std::string& message) {
  logError(message);
  loadFault_ = message;
  if (Text* text = loadFaultText.get()) {
    text->fontSize = std::min(text->fontSize, 26.0f);
    // Shows only what follows a colon and its space, here the scene path, or the whole message
    // when it has no colon. At least one character must follow a colon, or substr throws.
    text->setText("CANNOT LOAD A LEVEL\n" + message.substr(message.find(':') == std::string::npos ? 0 : message.find(':') + 2));
  }
}

void SceneSystem::NextLevel() {
  Engine& e = engine();
  if (e.scenes.isLeaving()) return;
  // The raised counter is stored before the load, which reads it back; the isLeaving test above
  // keeps a repeated call from counting the level twice.
  e.store.setInt(kLevelToLoadKey, nextCompletedLevels(e.store.getInt(kLevelToLoadKey, 0), e.scenes.sceneCount()));
  loadLevelOrTheNextThatLoads(e.store.getInt(kLevelToLoadKey, 0));
}

void SceneSystem::RestartLevel() {
  Engine& e = engine();
  if (e.scenes.isLeaving()) return;
  // Goes by the active scene and not the counter, so a level that stood in for a broken one is the
  // one restarted.
  e.scenes.loadScene(e.scenes.activeSceneName());
}

}  // namespace tall
