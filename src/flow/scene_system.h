// Every scene's flow: fires OnSceneStart on the first frame, times the logo and loading scenes,
// and offers the level operations of the win and lose screens.
#pragma once

#include "flow/scene_types.h"
#include "platform/canvas/canvas.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

// The stored number of completed levels.
inline constexpr const char* kLevelToLoadKey = "LevelToLoad";

// Build index of the level scene for `completedLevels`: the levels fill indexes 2 to count - 1
// and play in a cycle. Returns -1 when the build holds no level scene.
int levelSceneIndex(int completedLevels, int sceneCount);

// The counter after one more completed level. At the largest 32-bit value it starts again from
// the value that names the same next level, so the cycle goes on and nothing overflows.
int nextCompletedLevels(int completedLevels, int sceneCount);

class SceneSystem : public Component {
 public:
  TALL_COMPONENT(SceneSystem)

  // The SceneSystem of the current scene: always the last one created.
  static inline Handle<SceneSystem> instance;

  SceneTypes sceneType = SceneTypes::Game;
  // In the loading scene, optional: the label that says so on screen when no level can be loaded.
  Handle<Text> loadFaultText;

  // Counts the current level as completed and loads the next level scene directly. Once the
  // scene is leaving (a load asked for this frame), a second call does nothing.
  void NextLevel();
  // Loads the active scene again; the counter stays. Does nothing once the scene is leaving.
  void RestartLevel();

  float LoadingProgress() const { return loadingProgress; }
  // What the loading scene shows when it can load no level ("build.json holds no level scene"),
  // else empty: a headless host ends its run with it.
  const std::string& LoadFault() const { return loadFault_; }

  void onCreate() override;
  // Checks what every part of the scene needs of it first (one fault line per need not met).
  void onFirstFrame() override;
  // A level needs its state record and its game canvas.
  void declareNeeds(SceneNeeds& needs) const override;

  static void declareFields(FieldList<SceneSystem>& f);

 private:
  Routine StartLoadingScreen();
  Routine LoadGameSceneAsync();
  // Loads the level for `completedLevels`, or when it cannot be loaded the next one in the
  // cycle that can; false when none can.
  bool loadLevelOrTheNextThatLoads(int completedLevels);
  void showLoadFault(const std::string& message);

  float loadingProgress = 0.0f;
  std::string loadFault_;
};

}  // namespace tall
