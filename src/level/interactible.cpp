#include "level/interactible.h"

#include "enemies/enemy_controller.h"
#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "flow/run_distance.h"
#include "giraffe/player.h"
#include "platform/core/scene_needs.h"
#include "platform/engine/engine.h"

namespace tall {

bool Interactible::onLayer(const SceneObject& other, const char* layer) const {
  const int index = world().layers().layerOf(layer);
  return index >= 0 && other.layer() == index;
}

void Interactible::SceneStart() {
  rb = object().getComponent<Rigidbody>();
  col = object().getComponent<Collider>();
  if (Collider* c = col.get()) {
    c->setIsTrigger(true);
  } else {
    reportFault(*this, "col", "no Collider; the head cannot touch it and it cannot land");
  }
}

void Interactible::Initialize() { SceneStart(); }

void Interactible::InitiatePositionCheck() {
  if (!bShouldAffected) return;
  const float defaultScale = transform().localScale().x;
  engine().routines.start(*this, GrowthHint(defaultScale, defaultScale + maxGrowthScale));
}

// Algorithm (the growth hint):
//   1. Once: remember the object's place across the run, (world y, world z), and along it.
//   2. Each frame until the head has passed that place along the run: d = the head's distance from that
//      place across the run; coming within minHeadAlignmentDistance grows the object to the
//      desired scale, leaving it shrinks it back to the default, each over scaleDuration.
// "Grown" starts true, so a head already in line at the first look does not grow the object.
Routine Interactible::GrowthHint(float defaultScale, float desiredScale) {
  GameController* controller = GameController::Instance.get();
  Player* giraffe = controller ? controller->giraffe.get() : nullptr;
  const Handle<SceneObject> head = giraffe ? giraffe->Head() : Handle<SceneObject>{};
  if (faultIf(!head.get(), *this, "", "no giraffe head in the level's GameController; no growth hint")) co_return;
  const Vector3 at = transform().position();
  const Vector2 across(at.y, at.z);
  bool grown = true;
  for (;;) {
    const SceneObject* h = head.get();
    if (!h) co_return;
    const Vector3 headAt = h->transform().position();
    if (hasPassed(headAt, at)) co_return;
    const float d = glm::length(across - Vector2(headAt.y, headAt.z));
    if (d <= minHeadAlignmentDistance && !grown) {
      grown = true;
      engine().tweens.tweenLocalScale(transform(), desiredScale, scaleDuration);
    } else if (d > minHeadAlignmentDistance && grown) {
      grown = false;
      engine().tweens.tweenLocalScale(transform(), defaultScale, scaleDuration);
    }
    co_await WaitEndOfFrame{};
  }
}

void Interactible::Drop() {
  engine().routines.stopAll(*this);
  transform().setParent(nullptr, true);
  if (Collider* c = col.get()) {
    c->setIsTrigger(false);
  } else {
    reportFault(*this, "col", "Drop: no Collider to make solid; it falls through everything");
  }
  if (Rigidbody* body = rb.get()) {
    body->setIsKinematic(false);
    body->setVelocity(-axis::kUp * dropSpeed);
  }
}

namespace {

// Both levels lay their ground on its own layer (the legs' rays look for it), so the ground is a
// landing place beside Default bodies and enemies.
constexpr const char* kLandingLayers[] = {"Default", "Enemy", "Ground"};

}  // namespace

bool Interactible::landsOn(int layer) const {
  const LayerTable& layers = world().layers();
  for (const char* name : kLandingLayers) {
    if (layer == layers.layerOf(name)) return true;
  }
  return false;
}

void Interactible::declareNeeds(SceneNeeds& needs) const {
  for (const char* name : kLandingLayers) needs.layer(name, "", "a landing on it is never seen");
  for (const std::string& name : layerMask) needs.layer(name, "layerMask", "the landing's blast does not reach it");
}

void Interactible::onCollisionBegin(const Collision& collision) {
  if (!bDoOnce) return;
  if (!landsOn(collision.otherLayer)) return;
  bDoOnce = false;

  if (collision.contacts.empty()) {
    // Nothing to put the effects at or to search around; the object still ends its fall.
    reportFault(*this, "", "landed with no contact point; no effects and no enemy search");
    object().setActive(false);
    if (activeChildObjectIndex != -1) SpreadShatteredObjects();
    return;
  }
  const Vector3 point = collision.contacts.front().point;
  if (const SceneObject* dust = dustParticlePrefab.get(); dust && !explosionParticlePrefabs.empty()) {
    instantiate(world(), *dust, point, identityRotation());
    spawnVariantEffect(explosionParticlePrefabs, "explosionParticlePrefabs", point);
  }
  SearchForEnemies(point);
}

void Interactible::spawnVariantEffect(const std::vector<TemplateRef>& prefabs, const char* field, Vector3 at) const {
  if (prefabs.empty()) return;
  if (activeChildObjectIndex < 0 || activeChildObjectIndex >= static_cast<int>(prefabs.size())) {
    reportFault(*this, field,
                "no entry for variant " + std::to_string(activeChildObjectIndex) + " of " + std::to_string(prefabs.size()) +
                    "; no effect");
    return;
  }
  if (const SceneObject* prefab = prefabs[static_cast<size_t>(activeChildObjectIndex)].get()) {
    instantiate(world(), *prefab, at, identityRotation());
  }
}

void Interactible::SearchForEnemies(Vector3 centre) {
  LayerMask mask = 0;
  for (const std::string& name : layerMask) {
    const int index = world().layers().layerOf(name);
    if (index < 0) {
      reportFault(*this, "layerMask", "no layer named \"" + name + "\"; no lion on it is thrown");
      continue;
    }
    mask |= layerBit(index);
  }
  if (mask != 0) {
    for (Collider* collider : engine().physics.overlapSphere(centre, explosionRadius, mask, true)) {
      // Only a collider whose own object is the lion's counts, not one of its limbs.
      EnemyController* enemy = collider->object().getComponent<EnemyController>();
      if (!enemy) continue;
      // Up twice over, so that every lion is thrown upwards as well as away.
      const Vector3 away = normalizedOrZero(enemy->transform().position() - centre) + Vector3(0.0f, 2.0f, 0.0f);
      enemy->Explode(explosionForce * away);
    }
  }
  object().setActive(false);
  if (activeChildObjectIndex != -1) SpreadShatteredObjects();
}

void Interactible::SpreadShatteredObjects() {
  Transform* versions = transform().child(1);
  Transform* shattered = versions ? versions->child(activeChildObjectIndex) : nullptr;
  if (!shattered) return;
  shattered->object().setActive(true);
  shattered->setParent(nullptr, true);

  const Vector3 axis = normalizedOrZero(spreadAxis);
  for (Rigidbody* body : shattered->object().getComponentsInChildren<Rigidbody>(false)) {
    // The angle is drawn before the strength, body by body.
    const float angle = randomRange(spreadAngleMinMax.x, spreadAngleMinMax.y);
    const Vector3 direction = axis == Vector3(0.0f) ? axis::kUp : angleAxis(angle, axis) * axis::kUp;
    const float strength = randomRange(spreadForceMinMax.x, spreadForceMinMax.y);
    body->setIsKinematic(false);
    body->addForce(strength * normalizedOrZero(direction), ForceMode::kImpulse);
  }
}

}  // namespace tall
