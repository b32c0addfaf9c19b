#include "flow/obstacle.h"


namespace tall {

void Obstacle::onTriggerEnter(Collider& /*other*/) {}

void Obstacle::SceneStart() {}

void Obstacle::ObstacleHit(Collider* /*other*/) {}

}  // namespace tall
