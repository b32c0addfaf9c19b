/*
 * Lays out the walls at the end of a level, shows them one after another and starts the win once
 * the last is passed. The templates are shuffled before the walls are made, so the shuffle also
 * picks which ones are used when there are more than wallSpawnAmount. After that a gap point
 * drives it through OnWallPassed, which raises successCount: both the number of walls passed and
 * the index in spawnedWalls of the next to show. When the count reaches wallSpawnAmount, WinCheck
 * claims the win and a routine fires the win event after a delay.
 */
#include "endlevel/end_level_controller.h"

#include "endlevel/end_level_point.h"
#include "flow/game_controller.h"
#include "flow/instance_slot.h"
#include "flow/level_fault.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"

#include <utility>

namespace tall {

namespace {

constexpr float kDanceDelay = 0.5f;
// Where the celebration goes up, from the giraffe, in world axes whatever the run's direction.
const Vector3 kCelebrationOffset(16.0f, 11.0f, 0.0f);

}  // namespace

void EndLevelController::declareFields(FieldList<EndLevelController>& f) {
  f.field("dummyGiraffe", &EndLevelController::dummyGiraffe);
  f.field("dummyGiraffeHead", &EndLevelController::dummyGiraffeHead);
  f.field("endLevelParticles", &EndLevelController::endLevelParticles);
  f.field("obstacles", &EndLevelController::obstacles).required();
  f.field("levelTransitionDelay", &EndLevelController::levelTransitionDelay);
  f.field("wallSpawnAmount", &EndLevelController::wallSpawnAmount);
  f.field("spawnPositionDistance", &EndLevelController::spawnPositionDistance);
  f.field("wallPrefabs", &EndLevelController::wallPrefabs);
  f.field("minHeadAcceptDistance", &EndLevelController::minHeadAcceptDistance);
  f.field("minHeadAlignmentDistance", &EndLevelController::minHeadAlignmentDistance);
  f.field("dummyGriffePosXOffset", &EndLevelController::dummyGriffePosXOffset);
}

// Null when there is no end-level area, and also when the live one is of another type.
EndLevelController* EndLevelController::instance() {
  return dynamic_cast<EndLevelController*>(EndLevelArea::Instance.get());
}

// The first live controller keeps the role; a later one takes its whole object away.
void EndLevelController::onCreate() { claimFirstDestroyLater<EndLevelArea>(Instance, *this); }

void EndLevelController::onFirstFrame() {
  if (Instance.get() != this) return;  // a duplicate on its way out
  if (wallPrefabs.empty()) {
    reportFault(*this, "wallPrefabs", "empty; no walls are made, so the end level has none to pass");
    return;
  }
  ShuffleArray();
  SpawnRandomWalls();
}

void EndLevelController::ShuffleArray() {
  const int n = static_cast<int>(wallPrefabs.size());
  // Slot i swaps with itself or a later slot, so slots already filled stay put; the last slot has
  // nothing left to swap with.
  for (int i = 0; i + 1 < n; ++i) {
    const int j = randomRange(i, n);
    std::swap(wallPrefabs[static_cast<size_t>(i)], wallPrefabs[static_cast<size_t>(j)]);
  }
}

void EndLevelController::SpawnRandomWalls() {
  spawnedWalls.clear();
  const int templates = static_cast<int>(wallPrefabs.size());
  if (wallSpawnAmount > templates) {
    // Never past the end of the list: one wall per template, and the win after the last of them.
    reportFault(*this, "wallSpawnAmount",
                std::to_string(wallSpawnAmount) + " but wallPrefabs holds " + std::to_string(templates) +
                    " templates; making " + std::to_string(templates) + " walls");
    wallSpawnAmount = templates;
  }
  SceneObject* parent = obstacles.get();
  if (faultIf(!parent, *this, "obstacles", "not set; no walls are made")) return;
  const GameController* level = GameController::Instance.get();
  if (faultIf(!level, *this, "", "no GameController in the level; no game direction to lay the walls along")) return;
  const Vector3 origin = transform().position();
  for (int k = 0; k < wallSpawnAmount; ++k) {
    const SceneObject* tmpl = wallPrefabs[static_cast<size_t>(k)].get();
    if (!tmpl) {
      reportFault(*this, "wallPrefabs",
                  "entry " + std::to_string(k) + " names no template; wall " + std::to_string(k + 1) + " is left out");
      // The empty entry keeps index k for wall k + 1, which ActivateWall relies on when it indexes
      // by successCount.
      spawnedWalls.emplace_back();
      continue;
    }
    const Transform& own = tmpl->transform();
    // Wall 0 stands at the controller itself; with the default spacing of 30 and a unit direction
    // the next ones are 30, 60 and 90 along the run.
    const Vector3 at = origin + level->gameDirection * spawnPositionDistance * static_cast<float>(k);
    SceneObject& wall = instantiate(world(), *tmpl, at, own.localRotation(), &parent->transform());
    // A template carries its sideways offset in its z.
    Vector3 local = wall.transform().localPosition();
    local.z += own.localPosition().z;
    wall.transform().setLocalPosition(local);
    wall.setName(tmpl->name() + "__" + std::to_string(k + 1));
    if (EndLevelPoint* gap = wall.getComponentInChildren<EndLevelPoint>(true)) {
      // These replace whatever the template held; the gap point reads them from its first frame
      // on.
      gap->dummyGiraffePosXOffset = dummyGriffePosXOffset;
      gap->minAcceptDistance = minHeadAcceptDistance;
      gap->minAlignmentDistance = minHeadAlignmentDistance;
    } else {
      reportFault(*this, "wallPrefabs", "wall " + wall.name() + " has no gap point; it cannot be passed");
    }
    // Hidden walls hold back their gap points, so one wall at a time watches the head.
    if (k > 0) wall.setActive(false);
    spawnedWalls.emplace_back(&wall);
  }
}

void EndLevelController::OnWallPassed() {
  // Counted first, because both calls below read the new count: after the first pass it is 1, and
  // wall index 1 is shown.
  ++successCount;
  WinCheck();
  ActivateWall();
}

void EndLevelController::ActivateWall() {
  // The second bound covers a list left empty when SpawnRandomWalls returned early.
  if (successCount >= wallSpawnAmount || successCount >= static_cast<int>(spawnedWalls.size())) return;
  if (SceneObject* next = spawnedWalls[static_cast<size_t>(successCount)].get()) next->setActive(true);
}

void EndLevelController::WinCheck() {
  if (successCount < wallSpawnAmount) return;
  GameController* level = GameController::Instance.get();
  // One win per level: a death in the end level may already have started it.
  if (level && !level->ClaimWin()) return;
  if (SceneObject* dummy = dummyGiraffe.get()) dummy->setActive(false);
  // Without a GameController the win goes on unclaimed: no dance and no effect, but WinDelay still
  // runs.
  Player* giraffe = level ? level->giraffe.get() : nullptr;
  if (giraffe) {
    giraffe->StartDanceRoutine(kDanceDelay);
  } else {
    reportFault(*this, "", "the level has no giraffe to dance");
  }
  if (const SceneObject* effect = endLevelParticles.get(); effect && giraffe) {
    instantiate(world(), *effect, giraffe->transform().position() + kCelebrationOffset,
                effect->transform().localRotation(), transform().parent());
  }
  engine().routines.start(*this, WinDelay());
}

Routine EndLevelController::WinDelay() {
  // Counted from the last pass, not from the dance: by default the event comes 2.5 s after it, 2 s
  // after the dance is due.
  co_await WaitSeconds{levelTransitionDelay};
  EventManager::OnWinEvent();
}

// The dance can also come from a fatal hit, without WinCheck, so the dummy is hidden here too.
void EndLevelController::DanceStarted() {
  if (SceneObject* dummy = dummyGiraffe.get()) dummy->setActive(false);
  if (SceneObject* walls = obstacles.get()) walls->setActive(false);
}

}  // namespace tall
