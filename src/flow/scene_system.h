// Every scene's flow: fires OnSceneStart on the first frame, times the logo and loading scenes,
// and offers the level operations of the win and lose screens.
#pragma once

#include "flow/scene_types.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

namespace tall {

// The stored number of completed levels.
inline constexpr const char* kLevelToLoadKey = "LevelToLoad";

// Build index of the level scene for `completedLevels`: the levels fill indexes 2 to count - 1
// and play in a cycle. Returns -1 when the build holds no level scene.
int levelSceneIndex(int completedLevels, int sceneCount);

class SceneSystem : public Component {
 public:
  TALL_COMPONENT(SceneSystem)

  // The SceneSystem of the current scene: always the last one created.
  static inline Handle<SceneSystem> instance;

  SceneTypes sceneType = SceneTypes::Game;

  // Counts the current level as completed and loads the next level scene directly.
  void NextLevel();
  // Loads the active scene again; the counter stays.
  void RestartLevel();

  float LoadingProgress() const { return loadingProgress; }

  void onCreate() override;
  void onFirstFrame() override;

  static void declareFields(FieldList<SceneSystem>& f);

 private:
  Routine StartLoadingScreen();
  Routine LoadGameSceneAsync();

  float loadingProgress = 0.0f;
};

}  // namespace tall
