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

// Algorithm:
//   1. Take the template (the first of enemiesToSpawn), the giraffe and its attack-position
//      holder (the Player's last child), afresh at each spawn.
//   2. For each spawn entry i not in lane NONE: the lane's base (the spawner, or to its side along
//      d x up), moved back along d by spawnOffsetForward and down by the lion object's height in
//      the template, so the lion object stands at the base's height.
//   3. Create the lion there looking along d, name it after its lane and i, and hand its
//      controller the lane's attack position, the entry's speed and attack, and d.
void EnemySpawner::SpawnEnemyV2() {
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
  Player* giraffe = world().findFirstActive<Player>();
  const Transform* holder = nullptr;
  if (giraffe && giraffe->transform().childCount() > 0) {
    holder = giraffe->transform().child(giraffe->transform().childCount() - 1);
  }

  const Vector3 d = gameDirection;
  const Vector3 side = glm::cross(d, kUp);
  const Vector3 spawner = transform().position();
  const float lionHeight = lionInTemplate->localPosition().y;
  for (size_t i = 0; i < spawnInfos.size(); ++i) {
    const EnemySpawnInfo& info = spawnInfos[i];
    if (info.spawnLocation == Socket::NONE) continue;
    const int lane = static_cast<int>(info.spawnLocation);
    if (lane < 0 || lane > 2) {
      reportFault(*this, "spawnInfos", "entry " + std::to_string(i) + " names no lane; that lion is skipped");
      continue;
    }
    if (!holder || holder->childCount() <= lane) {
      reportFault(*this, "",
                  std::string(giraffe ? "the giraffe's attack positions (its last child) have" : "there is no Player, so") +
                      " no attack position " + std::to_string(lane) + " for " + namePrefix(info.spawnLocation) +
                      std::to_string(i) + "; that lion is skipped");
      continue;
    }
    Vector3 base = spawner;
    if (info.spawnLocation == Socket::LEFT) base = spawner + side * spawnOffsetHorizontal;
    if (info.spawnLocation == Socket::RIGHT) base = spawner - side * spawnOffsetHorizontal;
    const Vector3 position = base - d * spawnOffsetForward - Vector3(0.0f, lionHeight, 0.0f);

    SceneObject& lion = instantiate(world(), *lionTemplate, position, lookRotation(d, kUp));
    lion.setName(namePrefix(info.spawnLocation) + std::to_string(i));
    EnemyController* controller = lion.transform().child(0)->object().getComponent<EnemyController>();
    controller->attackPos = &holder->child(lane)->object();
    controller->RunSpeed(info.runSpeed);
    controller->AttackDuration(info.attackDuration);
    controller->RunDirection(d);
  }
}

}  // namespace tall
