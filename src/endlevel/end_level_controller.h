// The end of a level past the finish line: a row of walls from shuffled templates, shown one at a
// time, the walls passed through their gaps counted, and the win once the last one is passed.
#pragma once

#include "flow/end_level_area.h"
#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/routines/routines.h"

#include <string>
#include <vector>

namespace tall {

// Expected: `obstacles` (the parent of the walls), `dummyGiraffe` and `dummyGiraffeHead` set;
// each wall template holds its wall pieces and one gap point below a piece.
class EndLevelController : public EndLevelArea {
 public:
  TALL_COMPONENT(EndLevelController)
  TALL_HUB_HANDLERS(EndLevelController)

  // The live end level, as the end level's own parts see it (the same as EndLevelArea::Instance).
  static EndLevelController* instance();

  const ObjectRef& DummyGiraffe() const { return dummyGiraffe; }
  const ObjectRef& DummyGiraffeHead() const override { return dummyGiraffeHead; }
  int SuccessCount() const override { return successCount; }
  // How many walls the end level lays out.
  int WallSpawnAmount() const { return wallSpawnAmount; }
  // The walls made, first wall first.
  const std::vector<ObjectRef>& SpawnedWalls() const { return spawnedWalls; }

  // The head has passed the current wall through its gap: counts it, checks for the win and shows
  // the next wall.
  void OnWallPassed();
  // Once every wall is passed: the dummy giraffe goes, the giraffe dances after 0.5 s, the
  // celebration effect goes up and the win fires levelTransitionDelay seconds later.
  void WinCheck();

  void onCreate() override;
  void onFirstFrame() override;

  static void declareFields(FieldList<EndLevelController>& f);
  static void declareHandlers(HubHandlers<EndLevelController>& h) {
    h.on(EventManager::OnDance, &EndLevelController::DanceStarted);
  }

  float minHeadAcceptDistance = 0.75f;
  float minHeadAlignmentDistance = 0.75f;
  float dummyGriffePosXOffset = 0.15f;

 private:
  void ShuffleArray();
  void SpawnRandomWalls();
  void ActivateWall();
  void DanceStarted();
  Routine WinDelay();

  ObjectRef dummyGiraffe;
  ObjectRef dummyGiraffeHead;
  TemplateRef endLevelParticles;
  ObjectRef obstacles;
  float levelTransitionDelay = 2.5f;
  int wallSpawnAmount = 5;
  float spawnPositionDistance = 30.0f;
  std::vector<TemplateRef> wallPrefabs;
  std::vector<ObjectRef> spawnedWalls;
  int successCount = 0;
};

}  // namespace tall
