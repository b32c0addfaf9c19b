// A box on the run that sends lions: when the giraffe's head enters it (and, if so set, when the
// game starts) it creates one lion per spawn entry in the left, middle or right lane, behind it.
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
  void OnGameStart();
  void SpawnEnemyV2();

  bool bSpawnAtStart = false;
  Vector3 gameDirection{0.0f};
  float spawnOffsetForward = 0.0f;
  float spawnOffsetHorizontal = 3.0f;
  float boxColliderSize = 10.0f;
  std::vector<TemplateRef> enemiesToSpawn;
  std::vector<EnemySpawnInfo> spawnInfos;
  Handle<BoxCollider> spawnerCollider;
};

}  // namespace tall
