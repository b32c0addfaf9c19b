/*
 * Builds a JSON snapshot from the engine's store and from the static instances of the scene
 * system, game controller and end level, leaving out the keys of an instance that is gone.
 */
#include "flow/game_state.h"

#include "flow/end_level_area.h"
#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "platform/engine/engine.h"

namespace tall {

nlohmann::json dumpGameState(const Engine& engine) {
  nlohmann::json state = nlohmann::json::object();
  state["levelToLoad"] = engine.store.getInt(kLevelToLoadKey, 0);
  if (SceneSystem* s = SceneSystem::instance.get()) {
    static const char* const kNames[] = {"Logo", "Loading", "Game"};
    // The scene type indexes kNames; a value outside 0 to 2 gives "?" instead of reading past the
    // array.
    const int t = static_cast<int>(s->sceneType);
    state["sceneType"] = t >= 0 && t < 3 ? kNames[t] : "?";
    if (s->sceneType == SceneTypes::Loading) state["loadingProgress"] = s->LoadingProgress();
  }
  if (GameController* g = GameController::Instance.get()) state["fruitCount"] = g->FruitCount();
  if (EndLevelArea* e = EndLevelArea::Instance.get()) state["wallsPassed"] = e->SuccessCount();
  return state;
}

}  // namespace tall
