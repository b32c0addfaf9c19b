/*
 * Registers four component types from three headers, since EnemyAfterAttack is declared beside
 * EnemyController in enemy_controller.h.
 */
#include "enemies/enemies_components.h"

#include "enemies/enemy.h"
#include "enemies/enemy_controller.h"
#include "enemies/enemy_spawner.h"

namespace tall {

void registerEnemiesComponents(ComponentRegistry& registry) {
  registry.add<Enemy>();
  registry.add<EnemyController>();
  registry.add<EnemyAfterAttack>();
  registry.add<EnemySpawner>();
}

}  // namespace tall
