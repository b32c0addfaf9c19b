#include "enemies/enemy_spawner.h"

#include "enemies/enemy_controller.h"
#include "flow/level_fault.h"
#include "giraffe/player.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"

#include <cmath>

namespace tall {

namespace {

using Socket = EnemySpawnInfo::EEnemySpawnSocket;

constexpr const char* kHeadLayer = "GiraffeHead";
const Vector3 kUp(0.0f, 1.0f, 0.0f);

const char* namePrefix(Socket socket) {
  switch (socket) {
    case Socket::LEFT:
      return "LionLeft_";
    case Socket::MIDDLE:
      return "LionMiddle_";
    case Socket::RIGHT:
      return "LionRight_";
    case Socket::NONE:
      break;
  }
  return "";
}

}  // namespace

void EnemySpawnInfo::declareRecord(RecordFields<EnemySpawnInfo>& f) {
  f.field("runSpeed", &EnemySpawnInfo::runSpeed);
  f.field("attackDuration", &EnemySpawnInfo::attackDuration);
  f.field("spawnLocation", &EnemySpawnInfo::spawnLocation,
          {{"LEFT", Socket::LEFT}, {"MIDDLE", Socket::MIDDLE}, {"RIGHT", Socket::RIGHT}, {"NONE", Socket::NONE}});
}

void EnemySpawner::declareFields(FieldList<EnemySpawner>& f) {
  f.field("bSpawnAtStart", &EnemySpawner::bSpawnAtStart);
  f.field("gameDirection", &EnemySpawner::gameDirection);
  f.field("spawnOffsetForward", &EnemySpawner::spawnOffsetForward);
  f.field("spawnOffsetHorizontal", &EnemySpawner::spawnOffsetHorizontal);
  f.field("boxColliderSize", &EnemySpawner::boxColliderSize);
  f.field("enemiesToSpawn", &EnemySpawner::enemiesToSpawn);
  f.field("spawnInfos", &EnemySpawner::spawnInfos);
}

void EnemySpawner::onCreate() {
  PoolEnemies();
  spawnerCollider = object().getComponent<BoxCollider>();
  BoxCollider* box = spawnerCollider.get();
  if (faultIf(!box, *this, "", "no BoxCollider; the head cannot set the spawner off")) return;
  box->setIsTrigger(true);
  // Sideways (across the run) and upwards, by magnitudes: a signed component would shrink the box
  // below zero for some run directions, and physics refuses a negative size.
  const Vector3 d = gameDirection;
  box->setSize(box->size() + Vector3(std::fabs(d.z), 0.0f, std::fabs(d.x)) * boxColliderSize + kUp * boxColliderSize);
  box->setCenter(Vector3(0.0f, boxColliderSize * 0.5f, 0.0f));
}

void EnemySpawner::declareNeeds(SceneNeeds& needs) const {
  needs.layer(kHeadLayer, "", "the head is never told from other colliders, so no lion is sent")
      .component("Player", "no giraffe to hold the lions' attack positions, so no lion is sent");
}

void EnemySpawner::OnGameStart() {
  if (bSpawnAtStart) SpawnEnemyV2();
}

void EnemySpawner::onTriggerEnter(Collider& other) {
  if (other.object().layer() != world().layers().layerOf(kHeadLayer)) return;
  BoxCollider* box = spawnerCollider.get();
  // Once only: a collider switched off in this step may still deliver this step's other events.
  if (!box || !box->enabled()) return;
  box->setEnabled(false);
  SpawnEnemyV2();
}

Vector3 EnemySpawner::spawnPosition(const EnemySpawnInfo& info, const SceneObject& lionTemplate) const {
  const Vector3 d = gameDirection;
  const Vector3 side = glm::cross(d, kUp);
  const Vector3 spawner = transform().position();
  // The lion object, not its root, stands at the lane's height.
  const float lionHeight = lionTemplate.transform().child(0)->localPosition().y;
  Vector3 base = spawner;
  if (info.spawnLocation == Socket::LEFT) base = spawner + side * spawnOffsetHorizontal;
  if (info.spawnLocation == Socket::RIGHT) base = spawner - side * spawnOffsetHorizontal;
  return base - d * spawnOffsetForward - Vector3(0.0f, lionHeight, 0.0f);
}

// Algorithm:
//   1. Take the template (the first of enemiesToSpawn); a missing one, or one whose first child
//      has no EnemyController, is reported once and pools nothing.
//   2. For each spawn the spawner can make (the head's, and the start's when bSpawnAtStart), for
//      each spawn entry i not in lane NONE: create the lion at its spawn point looking along d,
//      name it after its lane and i, and switch it off before its first frame.
void EnemySpawner::PoolEnemies() {
  const SceneObject* lionTemplate = enemiesToSpawn.empty() ? nullptr : enemiesToSpawn.front().get();
  if (!lionTemplate) {
    reportFault(*this, "enemiesToSpawn",
                enemiesToSpawn.empty() ? "empty; no lion spawns" : "entry 0 is not a loaded template; no lion spawns");
    return;
  }
  const Transform* lionInTemplate = lionTemplate->transform().childCount() > 0 ? lionTemplate->transform().child(0) : nullptr;
  if (!lionInTemplate || !lionInTemplate->object().getComponent<EnemyController>()) {
    reportFault(*this, "enemiesToSpawn",
                "the first child of template " + lionTemplate->name() + " has no EnemyController; no lion spawns");
    return;
  }
  std::vector<size_t> entries;
  for (size_t i = 0; i < spawnInfos.size(); ++i) {
    const Socket socket = spawnInfos[i].spawnLocation;
    if (socket == Socket::NONE) continue;
    const int lane = static_cast<int>(socket);
    if (lane < 0 || lane > 2) {
      reportFault(*this, "spawnInfos", "entry " + std::to_string(i) + " names no lane; that lion is skipped");
      continue;
    }
    entries.push_back(i);
  }
  lionsPerSpawn = entries.size();
  const int spawns = bSpawnAtStart ? 2 : 1;
  const Quaternion facing = lookRotation(gameDirection, kUp);
  pool.reserve(lionsPerSpawn * static_cast<size_t>(spawns));
  for (int s = 0; s < spawns; ++s) {
    for (size_t i : entries) {
      const EnemySpawnInfo& info = spawnInfos[i];
      SceneObject& lion = instantiate(world(), *lionTemplate, spawnPosition(info, *lionTemplate), facing);
      lion.setName(namePrefix(info.spawnLocation) + std::to_string(i));
      // Off before its first frame: the lion takes its giraffe, its sign and its pose when it is sent.
      lion.setActive(false);
      pool.push_back({Handle<SceneObject>(&lion), i});
    }
  }
}

// Algorithm:
//   1. Take the giraffe and its attack-position holder (the Player's last child) afresh.
//   2. For each lion of the next set: a lane missing under the holder is reported and that lion
//      stays off. Otherwise put it at its spawn point looking along d, hand its controller the
//      lane's attack position, the entry's speed and attack, and d, and switch it on.
void EnemySpawner::SpawnEnemyV2() {
  if (lionsPerSpawn == 0 || spawned + lionsPerSpawn > pool.size()) return;  // nothing pooled, or every set sent
  const SceneObject* lionTemplate = enemiesToSpawn.front().get();
  Player* giraffe = world().findFirstActive<Player>();
  const Transform* holder = nullptr;
  if (giraffe && giraffe->transform().childCount() > 0) {
    holder = giraffe->transform().child(giraffe->transform().childCount() - 1);
  }
  const Quaternion facing = lookRotation(gameDirection, kUp);
  for (size_t k = spawned; k < spawned + lionsPerSpawn; ++k) {
    const PooledLion& pooled = pool[k];
    SceneObject* lion = pooled.root.get();
    if (!lion || !lionTemplate) continue;  // destroyed since the level loaded
    const EnemySpawnInfo& info = spawnInfos[pooled.info];
    const int lane = static_cast<int>(info.spawnLocation);
    if (!holder || holder->childCount() <= lane) {
      reportFault(*this, "",
                  std::string(giraffe ? "the giraffe's attack positions (its last child) have" : "there is no Player, so") +
                      " no attack position " + std::to_string(lane) + " for " + lion->name() + "; that lion is skipped");
      continue;
    }
    Transform* lionChild = lion->transform().childCount() > 0 ? lion->transform().child(0) : nullptr;
    EnemyController* controller = lionChild ? lionChild->object().getComponent<EnemyController>() : nullptr;
    if (!controller) continue;
    lion->transform().setPositionAndRotation(spawnPosition(info, *lionTemplate), facing);
    controller->attackPos = &holder->child(lane)->object();
    controller->RunSpeed(info.runSpeed);
    controller->AttackDuration(info.attackDuration);
    controller->RunDirection(gameDirection);
    lion->setActive(true);
  }
  spawned += lionsPerSpawn;
}

}  // namespace tall
