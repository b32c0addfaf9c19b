#include "enemies/enemy_controller.h"

#include "enemies/enemy.h"
#include "flow/event_manager.h"
#include "flow/sound_names.h"
#include "giraffe/player.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "flow/level_fault.h"

#include <algorithm>

namespace tall {

namespace {

constexpr float kApproachSeconds = 0.25f;
constexpr int kWarningSignChild = 2;
constexpr const char* kIdleTrigger = "Idle";
// Plays the leap while the lion flies at the giraffe; the ragdoll takes over when it lands.
constexpr const char* kLeapTrigger = "Leap";
// The finish line's throw: up and back, against the way the lion faces.
constexpr float kFinishUp = 5.0f;
constexpr float kFinishBack = 4.0f;
constexpr float kFinishScale = 30.0f;

}  // namespace

void EnemyController::declareFields(FieldList<EnemyController>& f) {
  f.field("runSpeed", &EnemyController::runSpeed);
  f.field("runDirection", &EnemyController::runDirection);
  f.field("minAttackDistance", &EnemyController::minAttackDistance);
  f.field("attackDuration", &EnemyController::attackDuration);
  f.field("moveToDuration", &EnemyController::moveToDuration);
  f.field("warningSignTogglePercent", &EnemyController::warningSignTogglePercent);
  f.field("warningSignToggleDuration", &EnemyController::warningSignToggleDuration);
  f.field("attackPos", &EnemyController::attackPos);
}

Transform* EnemyController::root() const { return transform().parent(); }

Enemy* EnemyController::enemyBody() {
  if (!enemy) enemy = object().getComponent<Enemy>();
  return enemy.get();
}

void EnemyController::onCreate() {
  faultIf(!root(), *this, "", "the lion object has no parent; there is no enemy root to move");
  // The grip on the giraffe is made now, switched off, and only switched on and off while the lion
  // lives: a joint added in the frame the lion lands would come from the heap.
  Enemy* body = enemyBody();
  if (SceneObject* head = body ? body->Head() : nullptr) {
    auto joint = makeComponent<FixedJoint>();
    joint->setEnabled(false);
    fixedJoint = &static_cast<FixedJoint&>(head->addComponent(std::move(joint)));
  }
  // The sign starts hidden; woken once now, its meshes are built at load rather than in the frame
  // it first blinks.
  if (transform().childCount() > kWarningSignChild) {
    SceneObject& sign = transform().child(kWarningSignChild)->object();
    if (!sign.activeSelf()) {
      sign.setActive(true);
      sign.setActive(false);
    }
  }
}

void EnemyController::declareHandlers(HubHandlers<EnemyController>& h) {
  h.on(EventManager::OnLose, &EnemyController::OnGameOver)
      .on(EventManager::OnWin, &EnemyController::OnGameOver)
      .on(EventManager::OnPassFinishLine, &EnemyController::FinishLinePassed);
}

void EnemyController::onFirstFrame() {
  // A lion killed before its first frame stays down.
  bCanMove = bIsAlive && !bGameOver;
  faultIf(!enemyBody(), *this, "enemy", "no Enemy on the lion object; the lion cannot fall or hang");
  player = world().findFirstActive<Player>();
  faultIf(!player, *this, "player", "no active Player in the scene; the lion has nothing to attack");
  if (transform().childCount() > kWarningSignChild) {
    warningSign = &transform().child(kWarningSignChild)->object();
    signHeight = warningSign->transform().localPosition().y;
  } else {
    reportFault(*this, "", "the lion object has no child " + std::to_string(kWarningSignChild) + " for the warning sign");
  }
}

void EnemyController::onLateTick() {
  const float now = engine().clock.time();
  if (bCanMove) {
    MoveForward();
    Player* giraffe = player.get();
    Transform* r = root();
    if (giraffe && r && giraffe->BIsAlive() &&
        glm::distance(r->position(), giraffe->transform().position()) <= minAttackDistance) {
      AttackPlayer();
      attackStartTime = now;
    }
  }
  if (bIsAttacking && bCanCheckForAttackTime && (now - attackStartTime) / attackDuration > warningSignTogglePercent) {
    bCanCheckForAttackTime = false;
    if (SceneObject* sign = warningSign.get()) {
      // Straight above the lion by the sign's authored height, whichever way the leap tilted the
      // lion: carried along the lion's own tilted up, the sign of a side lane ends up out of view.
      sign->transform().setPosition(transform().position() + Vector3(0.0f, signHeight, 0.0f));
      if (Camera* camera = mainCamera(world())) {
        const Vector3 forward = camera->transform().forward();
        sign->transform().setRotation(lookRotation(forward, camera->transform().up()));
      }
    }
    engine().routines.start(*this, ToggleWarningSign());
  }
}

void EnemyController::MoveForward() {
  if (Transform* r = root()) r->setPosition(r->position() + runDirection * runSpeed * engine().clock.deltaTime());
}

void EnemyController::AttackPlayer() {
  SceneObject* target = attackPos.get();
  if (!target) return;  // no attack position: the lion runs on
  if (!target->getComponent<Rigidbody>()) {
    // A joint without a body to hold would pin the lion to the world in mid-air.
    if (!bReportedNoAttackBody) {
      reportFault(*this, "attackPos", "attack position " + target->transform().path() + " has no Rigidbody; the lion runs on");
      bReportedNoAttackBody = true;
    }
    return;
  }
  bCanMove = false;
  if (Enemy* body = enemyBody()) {
    if (Animator* a = body->Anim()) a->setTrigger(kLeapTrigger);
  }
  playSound(sound::kLionGrowl);
  engine().routines.start(*this, AttackApproach());
}

// Algorithm:
//   1. Face the attack position and move the root from where it stands onto it in a quarter of a
//      second, the target read afresh each frame (the giraffe runs on meanwhile).
//   2. An explosion during the leap ends it without attaching.
//   3. Then attach, unless the lion died, was exploded or the game ended at the last step.
Routine EnemyController::AttackApproach() {
  Transform* r = root();
  if (!r) co_return;
  bApproaching = true;
  float t = 0.0f;
  approachStart = r->position();
  if (SceneObject* target = attackPos.get()) r->lookAt(target->transform().position());
  for (;;) {
    if (t > kApproachSeconds) break;
    if (bIsExploded) {
      bApproaching = false;
      co_return;
    }
    t += engine().clock.deltaTime();
    SceneObject* target = attackPos.get();
    Transform* rt = root();
    if (!target || !rt) {
      bApproaching = false;
      co_return;
    }
    rt->setPosition(approachStart + (target->transform().position() - approachStart) *
                                        std::min(1.0f, std::max(0.0f, t / kApproachSeconds)));
    co_await WaitEndOfFrame{};
  }
  bApproaching = false;
  if (!bIsAlive || bIsExploded || bGameOver) co_return;
  Attach();
}

void EnemyController::Attach() {
  SceneObject* target = attackPos.get();
  Transform* r = root();
  Enemy* body = enemyBody();
  if (!target || !r) return;
  Rigidbody* holder = target->getComponent<Rigidbody>();
  if (!holder) {
    reportFault(*this, "attackPos", "attack position " + target->transform().path() + " has no Rigidbody; the lion does not attach");
    return;
  }
  bIsAttacking = true;
  r->setParent(&target->transform(), true);
  if (FixedJoint* joint = fixedJoint.get()) {
    // Made from the poses of this moment: the lion holds on where it landed.
    joint->setConnectedBody(holder);
    joint->setEnabled(true);
  }
  if (body) body->RagdollActive(true, true);
  engine().routines.start(*this, AttackTimer());
}

Routine EnemyController::AttackTimer() {
  co_await WaitSeconds{attackDuration};
  // A lion that died, or a game that ended, kills no one; nor does a giraffe die twice.
  if (!bIsAlive || bIsExploded || bGameOver) co_return;
  Player* giraffe = player.get();
  if (giraffe && giraffe->BIsAlive()) giraffe->OnDeath(true);
}

Routine EnemyController::ToggleWarningSign() {
  do {
    if (SceneObject* sign = warningSign.get()) sign->setActive(true);
    co_await WaitSeconds{warningSignToggleDuration};
    if (SceneObject* sign = warningSign.get()) sign->setActive(false);
    co_await WaitSeconds{warningSignToggleDuration};
  } while (bIsAttacking);
}

void EnemyController::StopAttack() {
  bIsAttacking = false;
  engine().routines.stopAll(*this);
  if (FixedJoint* joint = fixedJoint.get()) {
    joint->setEnabled(false);
    joint->setConnectedBody(nullptr);
  }
  if (SceneObject* sign = warningSign.get()) sign->setActive(false);
  if (Transform* r = root()) r->setParent(nullptr, true);
}

void EnemyController::OnDeath() {
  bCanMove = false;
  bIsAlive = false;
  if (!bIsExploded) {
    if (Enemy* body = enemyBody()) body->RagdollActive(true, false);
  }
}

void EnemyController::Explode(Vector3 velocity) {
  if (bIsAttacking) StopAttack();
  bIsExploded = true;
  playSound(sound::kLionWhoosh);
  if (Enemy* body = enemyBody()) {
    if (!body->BIsRagdoll()) body->RagdollActive(true, false);
    body->ApplyForce(velocity);
  }
  OnDeath();
}

void EnemyController::FinishLinePassed() {
  if (!bIsAlive) return;
  const Vector3 up(0.0f, 1.0f, 0.0f);
  Explode((up * kFinishUp - transform().forward() * kFinishBack) * kFinishScale);
}

void EnemyController::OnGameOver() {
  if (!bIsAlive) return;
  bGameOver = true;
  if (bIsAttacking) {
    StopAttack();
    // Let go at the attack position, high on the giraffe: it comes down to the ground it leapt
    // from rather than standing idle in the air.
    if (Transform* r = root()) r->setPosition(Vector3(r->position().x, approachStart.y, r->position().z));
    if (Enemy* body = enemyBody()) engine().routines.start(*this, body->ResetRagdoll(0.0f));
  } else if (bApproaching) {
    // Mid-leap: the leap is called off and the lion lands back where it leapt from.
    engine().routines.stopAll(*this);
    bApproaching = false;
    if (Transform* r = root()) r->setPosition(approachStart);
  }
  bCanMove = false;
  if (Enemy* body = enemyBody()) {
    if (Animator* a = body->Anim()) a->setTrigger(kIdleTrigger);
  }
}

}  // namespace tall
