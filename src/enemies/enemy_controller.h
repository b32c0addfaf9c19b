// What one lion does: runs along its lane, leaps onto its attack position on the giraffe, hangs
// there with a blinking warning sign and kills the giraffe when the attack runs out, unless it is
// exploded first (by a falling object, or at the finish line) or the game ends.
#pragma once

#include "flow/hub_handlers.h"
#include "platform/physics/physics_system.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

class Enemy;
class Player;

// Expected hierarchy: on the lion object beside its Enemy; the lion object is the first child of
// the enemy root, which this component moves and parents; the lion object's child 2 is the warning
// sign; `attackPos` is an object on the giraffe with a Rigidbody.
class EnemyController : public Component {
 public:
  TALL_COMPONENT(EnemyController)
  TALL_HUB_HANDLERS(EnemyController)

  float RunSpeed() const { return runSpeed; }
  void RunSpeed(float v) { runSpeed = v; }
  Vector3 RunDirection() const { return runDirection; }
  void RunDirection(Vector3 v) { runDirection = v; }
  float AttackDuration() const { return attackDuration; }
  void AttackDuration(float v) { attackDuration = v; }
  bool BIsExploded() const { return bIsExploded; }

  // Kills the lion and throws its ragdoll by the impulse `velocity` (world units of impulse); a
  // hanging lion lets go first. A dead lion's ragdoll is thrown again.
  void Explode(Vector3 velocity);
  // Kills the lion; it collapses as a ragdoll unless it was exploded. An attack goes on.
  void OnDeath();
  // Lets go of the giraffe: the routines stop, the joint goes, the sign hides, the root unparents.
  void StopAttack();

  ObjectRef attackPos;
  bool bCanMove = false;
  bool bIsAlive = true;
  bool bIsAttacking = false;

  void onCreate() override;
  void onFirstFrame() override;
  void onLateTick() override;

  static void declareFields(FieldList<EnemyController>& f);
  static void declareHandlers(HubHandlers<EnemyController>& h);

 private:
  void OnGameOver();
  void FinishLinePassed();
  void MoveForward();
  void AttackPlayer();
  Routine AttackApproach();
  void Attach();
  Routine AttackTimer();
  Routine ToggleWarningSign();
  Enemy* enemyBody();
  Transform* root() const;

  Handle<Enemy> enemy;
  Handle<Player> player;
  float runSpeed = 1.0f;
  Vector3 runDirection{0.0f};
  float minAttackDistance = 1.0f;
  float attackDuration = 10.0f;
  float moveToDuration = 2.0f;
  float warningSignTogglePercent = 0.75f;
  float warningSignToggleDuration = 0.25f;
  bool bIsExploded = false;
  bool bCanCheckForAttackTime = true;
  ObjectRef warningSign;
  // How high above the lion object the sign was authored; it shows that high above the lion.
  float signHeight = 0.0f;
  float attackStartTime = 0.0f;
  // On the head bone from creation, switched on only while the lion hangs on the giraffe.
  Handle<FixedJoint> fixedJoint;
  // True from OnWin or OnLose on: no lion leaps, attaches or kills after the game has ended.
  bool bGameOver = false;
  bool bApproaching = false;
  Vector3 approachStart{0.0f};
  bool bReportedNoAttackBody = false;
};

// A marker for a trigger volume on a lion that interactible objects may enter; what such a touch
// should do to the lion is still open, so it does nothing yet.
class EnemyAfterAttack : public Component {
 public:
  TALL_COMPONENT(EnemyAfterAttack)
};

}  // namespace tall
