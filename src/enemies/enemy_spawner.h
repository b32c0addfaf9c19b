// A box on the run that sends lions: when the giraffe's head enters it (and, if so set, when the
// game starts) it sends one lion per spawn entry in the left, middle or right lane, behind it.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tall {

// One lion of a spawner: its run speed, its attack's length and its lane.
struct EnemySpawnInfo {
  // The lane, and the index of the lion's attack position on the giraffe.
  enum class EEnemySpawnSocket : int32_t { LEFT = 0, MIDDLE = 1, RIGHT = 2, NONE = 3 };

  float runSpeed = 0.0f;        // world units per second
  float attackDuration = 0.0f;  // seconds
  EEnemySpawnSocket spawnLocation = EEnemySpawnSocket::LEFT;

  static void declareRecord(RecordFields<EnemySpawnInfo>& f);
};

// Expected hierarchy: a BoxCollider on the spawner's object; in the scene a Player whose last
// child holds the attack positions of the left, middle and right lanes, in that order; the lion
// template's first child carries the Enemy and the EnemyController.
//
// The lions are made when the level loads, one set per spawn the spawner can make (two with
// bSpawnAtStart), each switched off at its spawn point; a spawn switches the next set on. A lion
// made in the middle of the run would build its ragdoll then, a thousand heap allocations in one
// frame.
class EnemySpawner : public Component {
 public:
  TALL_COMPONENT(EnemySpawner)
  TALL_HUB_HANDLERS(EnemySpawner)

  void onCreate() override;
  void onTriggerEnter(Collider& other) override;
  void declareNeeds(SceneNeeds& needs) const override;

  static void declareFields(FieldList<EnemySpawner>& f);
  static void declareHandlers(HubHandlers<EnemySpawner>& h) { h.on(EventManager::StartGame, &EnemySpawner::OnGameStart); }

 private:
  // A lion made at load, waiting to be switched on.
  struct PooledLion {
    Handle<SceneObject> root;
    size_t info = 0;  // its entry in spawnInfos
  };

  void OnGameStart();
  void PoolEnemies();
  void SpawnEnemyV2();
  // Where the lion of spawnInfos[i] stands when it is sent, facing along gameDirection.
  Vector3 spawnPosition(const EnemySpawnInfo& info, const SceneObject& lionTemplate) const;

  bool bSpawnAtStart = false;
  Vector3 gameDirection{0.0f};
  float spawnOffsetForward = 0.0f;
  float spawnOffsetHorizontal = 3.0f;
  float boxColliderSize = 10.0f;
  std::vector<TemplateRef> enemiesToSpawn;
  std::vector<EnemySpawnInfo> spawnInfos;
  Handle<BoxCollider> spawnerCollider;
  // Every lion this spawner can send, set after set in spawn order; the first `spawned` are out.
  std::vector<PooledLion> pool;
  size_t lionsPerSpawn = 0;
  size_t spawned = 0;
};

}  // namespace tall
