// The game's link to its outside services: level starts, completions and failures go to the
// analytics service with the level's label; the social layer is initialised and told of activations.
#pragma once

#include "platform/analytics/analytics.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <string>

namespace tall {

// The analytics build version, the same on every platform.
inline constexpr const char* kAnalyticsBuildVersion = "1.6";

// The label of the level after `completedLevels` completed ones: "Level_" and that number plus
// one, at least three digits ("Level_001", "Level_012", "Level_1000"). A negative counter (a
// hand-edited settings file) counts as none completed; the largest counter does not overflow.
std::string levelLabel(int64_t completedLevels);

class SDKManager : public Component {
 public:
  TALL_COMPONENT(SDKManager)

  // The manager other parts call: the first one created, until it no longer exists. A later one
  // lives on without becoming the instance.
  static inline Handle<SDKManager> instance;

  // The win screen's Next Level: the current level is complete (before the counter rises).
  void WinSDKManager();
  // The lose screen's Try Again: the current level failed.
  void FailSDKManager();

  // The analytics service's answers to the app-tracking request; each asks it to initialise.
  void OnTrackingNotDetermined();
  void OnTrackingRestricted();
  void OnTrackingDenied();
  void OnTrackingAuthorized();

  // The social layer's callbacks. Static: the layer keeps them for the whole run, long after the
  // scene of the manager that gave them is gone, and neither needs a manager.
  static void InitCallback();
  // Play stands still while the game is hidden (time scale 0) and goes on when it is shown.
  static void OnHideGame(bool isGameShown);

  void onCreate() override;
  void onFirstFrame() override;

  static void declareFields(FieldList<SDKManager>& f);

 private:
  void StartAnalytics();
  void SceneStartSDKManager();
  void report(ProgressionStatus status, const char* logWord);
};

}  // namespace tall
