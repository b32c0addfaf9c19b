/*
 * Reports level progress to analytics and keeps the social layer started. On the first frame the
 * scene's type, read from SceneSystem, decides what happens: a level reports its start, the logo
 * scene starts analytics and the loading scene does nothing. Starts, wins and failures share one
 * report routine, which takes the level's label from the stored counter.
 */
#include "flow/sdk_manager.h"

#include "flow/instance_slot.h"
#include "flow/level_fault.h"
#include "flow/scene_system.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace tall {

namespace {

// None of the game's platforms is an iPhone, where the tracking answer alone initialises.
constexpr bool kRunsOnIPhone = false;

}  // namespace

std::string levelLabel(int64_t completedLevels) {
  // Clamped before the one is added: -3 and 0 both give 1, so "Level_001". A counter of 11 gives
  // 12, padded to "Level_012".
  const int64_t number = (completedLevels < 0 ? 0 : completedLevels) + 1;
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Level_" + digits;
}

void SDKManager::declareFields(FieldList<SDKManager>&) {}

void SDKManager::onCreate() {
  claimFirst(instance, *this);
  SocialLayer& social = engine().social;
  // The social layer belongs to the engine, so a manager created later can find it initialised and
  // then only reports the activation. Otherwise InitCallback does that once init has answered.
  if (social.isInitialized()) {
    social.activateApp();
  } else {
    social.init(&SDKManager::InitCallback, &SDKManager::OnHideGame);
  }
}

void SDKManager::InitCallback() {
  SocialLayer& social = engine().social;
  if (social.isInitialized()) {
    social.activateApp();
  } else {
    logLine("Failed to Initialize the Social SDK");
  }
}

void SDKManager::OnHideGame(bool isGameShown) { engine().clock.setTimeScale(isGameShown ? 1.0f : 0.0f); }

void SDKManager::onFirstFrame() {
  SceneSystem* scenes = SceneSystem::instance.get();
  // Relies on SceneSystem having claimed its instance in onCreate, before this first frame.
  if (faultIf(!scenes, *this, "", "the scene has no SceneSystem; nothing is reported")) return;
  switch (scenes->sceneType) {
    case SceneTypes::Game: SceneStartSDKManager(); break;
    case SceneTypes::Logo: StartAnalytics(); break;
    case SceneTypes::Loading: break;
  }
}

void SDKManager::StartAnalytics() {
  Analytics& analytics = engine().analytics;
  analytics.setBuildVersion(kAnalyticsBuildVersion);
  analytics.initialize();
  logLine("Analytics Initialized");
  if (!kRunsOnIPhone) analytics.initialize();
}

void SDKManager::OnTrackingNotDetermined() { engine().analytics.initialize(); }
void SDKManager::OnTrackingRestricted() { engine().analytics.initialize(); }
void SDKManager::OnTrackingDenied() { engine().analytics.initialize(); }
void SDKManager::OnTrackingAuthorized() { engine().analytics.initialize(); }

// The counter is read at the time of the call, so a win must be reported before NextLevel raises
// it: at 4 the label is "Level_005", afterwards it would be "Level_006".
void SDKManager::report(ProgressionStatus status, const char* logWord) {
  const std::string label = levelLabel(engine().store.getInt(kLevelToLoadKey, 0));
  engine().analytics.progression(status, label);
  logLine(std::string("Event Debug Level ") + logWord + " " + label);
}

void SDKManager::SceneStartSDKManager() { report(ProgressionStatus::Start, "Start"); }
void SDKManager::WinSDKManager() { report(ProgressionStatus::Complete, "Win"); }
void SDKManager::FailSDKManager() { report(ProgressionStatus::Fail, "Fail"); }

}  // namespace tall
