/*
 * Plays a lion's attack through real frames: the run, the leap, hanging on the giraffe, the
 * blinking sign and the kill, and then the ways it is cut short by an explosion, the finish line
 * or the end of the game. The tests read the controller's flags together with the lion root's
 * height and parent and the head's joint, because a release has to undo them all. Several run on
 * past the moment the kill was due, which shows that the pending attack went too. Times are
 * counted in frames of 0.0625 s.
 */
#include "lion_fixture.h"
#include "flow/level_fault.h"
#include "support/hub_watcher.h"

#include "platform/camera/camera.h"
#include "platform/physics/joint_components.h"

#include <cmath>

namespace tall {
namespace {

using testing::expectNearV;
using testing::HubWatcher;
using testing::LionTest;

class LionAttack : public LionTest {
 protected:
  // Off the ground but not yet attached: bIsAttacking turns true only when the lion takes hold,
  // not when it jumps.
  bool leaping() { return lionRootT().position().y > 1e-4f && !controller().bIsAttacking; }
  // Runs until the lion leaves the ground; the game time of that frame.
  float runUntilLeap() {
    // framesUntil() gives up after 400 frames, so a lion that never leaps yields the time of the
    // last frame instead of hanging the test.
    framesUntil([&] { return lionRootT().position().y > 1e-4f; });
    return engine().clock.time();
  }
  // The joint that holds the head to the giraffe, while one does (the lion's grip is switched on
  // and off, never added or destroyed while it lives).
  FixedJoint* headJoint() {
    FixedJoint* grip = object("LionRoot/Lion/Body/Head").getComponent<FixedJoint>();
    return grip && grip->isActiveAndEnabled() ? grip : nullptr;
  }
  bool hangingOn(const char* attackPosition) {
    // The parameter hides the fixture method of the same name, so the method needs this-> to be
    // called. Hanging takes both the parent and the joint: a lion that is parented but not gripped
    // does not count.
    return lionRootT().parent() == &this->attackPosition(attackPosition) && headJoint() != nullptr &&
           headJoint()->connectedBody() == this->attackPosition(attackPosition).object().getComponent<Rigidbody>();
  }
};

TEST_F(LionAttack, TheLeapTheWarningSignAndTheKillComeOnTime) {
  // The leap starts in the frame the distance reaches the reach exactly (10 - 0.25 per frame); the
  // sign once more than the fraction of the attack has passed since the leap, the kill a whole
  // attack after the lion attached.
  struct Case {
    float attackDuration;
    float percent;
  };
  for (const Case& c : {Case{2.0f, 0.75f}, Case{4.0f, 0.5f}, Case{1.0f, 0.9f}}) {
    SCOPED_TRACE("attack " + std::to_string(c.attackDuration) + " s, sign at " + std::to_string(c.percent));
    controllerFields["attackDuration"] = c.attackDuration;
    controllerFields["warningSignTogglePercent"] = c.percent;
    // Made anew for each case, so the count of 1 below covers one attack only.
    HubWatcher lose({"OnLose"});
    loadLevel();
    // -1 means not seen yet; each time is written once, in the first frame its condition holds.
    float leap = -1, attach = -1, sign = -1, death = -1;
    for (int i = 0; i < 200 && death < 0; ++i) {
      frame();
      const float now = engine().clock.time();
      if (leap < 0 && lionRootT().position().y > 1e-4f) leap = now;
      if (attach < 0 && controller().bIsAttacking) {
        attach = now;
        EXPECT_TRUE(hangingOn("Middle"));
        EXPECT_TRUE(enemy().BIsRagdoll());
        EXPECT_FALSE(headBone().useGravity()) << "the lion hangs weightless";
        expectNearV(lionRootT().position(), attackPosition("Middle").position(), "the leap ends on the position");
      }
      if (sign < 0 && warningSign().activeSelf()) sign = now;
      if (death < 0 && !player().BIsAlive()) death = now;
    }
    // From 10 to the reach of 2 are 8 units, or 32 frames of 4 x 0.0625 = 0.25 units, and 32 x
    // 0.0625 s = 2.0 s. These values are exact in binary, so the time can be compared this
    // tightly.
    EXPECT_FLOAT_EQ(leap, 2.0f);
    EXPECT_NEAR(attach, leap + 0.25f, kDt + 1e-4f);
    // For the first case the sign is due after 2 + 0.75 x 2 = 3.5 s and no later than one frame
    // on, 3.5625 s. It counts from the leap, whereas the kill counts from the attachment.
    EXPECT_GT(sign, leap + c.percent * c.attackDuration);
    EXPECT_LE(sign, leap + c.percent * c.attackDuration + kDt + 1e-4f);
    EXPECT_NEAR(death, attach + c.attackDuration, kDt + 1e-4f);
    EXPECT_EQ(lose.count("OnLose"), 1);
    frames(4);
    EXPECT_EQ(lionRootT().parent(), nullptr) << "the lost game makes the lion let go";
    EXPECT_EQ(headJoint(), nullptr);
    EXPECT_FALSE(warningSign().activeSelf());
  }
}

TEST_F(LionAttack, TheSignBlinksOnAndOffForEqualTimesFacingTheCameraUntilTheAttackStops) {
  // The sign starts 0.25 x 8 = 2 s after the leap, which leaves nearly 6 s before the kill for
  // watching it blink.
  controllerFields["attackDuration"] = 8.0;
  controllerFields["warningSignTogglePercent"] = 0.25;
  loadLevel();
  framesUntil([&] { return warningSign().activeSelf(); });
  Camera* camera = engine().world.find("MainCamera")->getComponent<Camera>();
  expectNearV(warningSign().transform().forward(), camera->transform().forward(), "the sign faces the way the camera looks");
  // The leap pitched the lion up towards its position; the sign stands straight above it all the same.
  ASSERT_GT(std::abs(lion().transform().up().x) + std::abs(lion().transform().up().z), 0.1f) << "the lion hangs tilted";
  // The sign's authored place is (0, 1, 0.5) in the lion's own axes. Only the height of 1 counts
  // here, measured along the world's up and not along the tilted lion's.
  expectNearV(warningSign().transform().position(), lion().transform().position() + Vector3(0.0f, 1.0f, 0.0f),
              "the sign above the lion by its authored height");
  std::string seen;
  for (int i = 0; i < 16; ++i) {
    // Sampled before the frame runs, so the first character is the frame in which the sign came
    // on. Four frames on and four off are 0.25 s each.
    seen += warningSign().activeSelf() ? '#' : '.';
    frame();
  }
  EXPECT_EQ(seen, "####....####....");
  controller().StopAttack();
  EXPECT_FALSE(warningSign().activeSelf());
  // Eight frames are one whole blink period, so a blink that was still running would be lit again
  // at the check.
  frames(8);
  EXPECT_FALSE(warningSign().activeSelf()) << "the blinking stopped with the attack";
}

TEST_F(LionAttack, WithoutAMainCameraTheSignBlinksWithoutTurning) {
  withCamera = false;
  controllerFields["warningSignTogglePercent"] = 0.25;
  loadLevel();
  const Quaternion before = warningSign().transform().localRotation();
  framesUntil([&] { return warningSign().activeSelf(); });
  // framesUntil() also returns at its limit, so this makes sure the sign really came on before its
  // rotation is compared.
  ASSERT_TRUE(warningSign().activeSelf());
  EXPECT_NEAR(std::abs(glm::dot(warningSign().transform().localRotation(), before)), 1.0f, 1e-4f);
  framesUntil([&] { return !player().BIsAlive(); });
  EXPECT_FALSE(player().BIsAlive()) << "the attack runs its course all the same";
}

TEST_F(LionAttack, ALionWithNowhereToLeapRunsOnPastTheGiraffe) {
  struct Case {
    const char* name;
    bool removeAttackPos;
    bool bodies;
    int faults;
  };
  for (const Case& c : {Case{"no attack position", true, true, 0}, Case{"attack position without a body", false, false, 1},
                        Case{"dead giraffe", false, true, 0}}) {
    SCOPED_TRACE(c.name);
    if (c.removeAttackPos) {
      controllerFields.erase("attackPos");
    } else {
      // The cases share controllerFields, so the field erased by the first case has to be put back
      // for the others.
      controllerFields["attackPos"] = "Giraffe/AttackPositions/Middle";
    }
    attackPositionsHaveBodies = c.bodies;
    LogCapture log(true);
    FaultCapture faults;
    loadLevel();
    // The giraffe dies only after the level has loaded and run its first frame, with the lion
    // still far out of reach.
    if (std::string(c.name) == "dead giraffe") player().BIsAlive(false);
    frames(80);  // 20 units along -x, well past the giraffe
    EXPECT_LT(lionRootT().position().x, -5.0f);
    EXPECT_NEAR(lionRootT().position().y, 0.0f, 1e-5f) << "it never leapt";
    EXPECT_FALSE(controller().bIsAttacking);
    EXPECT_EQ(faults.count("EnemyController", "attackPos"), c.faults) << "reported once, not every frame";
  }
}

TEST_F(LionAttack, AnExplosionDuringTheLeapEndsItInTheAir) {
  loadLevel();
  runUntilLeap();
  frame();
  ASSERT_TRUE(leaping());
  controller().Explode(Vector3(0.0f, 50.0f, 0.0f));
  frames(8);
  EXPECT_FALSE(controller().bIsAttacking);
  EXPECT_EQ(lionRootT().parent(), nullptr);
  EXPECT_EQ(headJoint(), nullptr);
  EXPECT_FALSE(controller().bIsAlive);
  EXPECT_TRUE(enemy().BIsRagdoll());
  // 3.75 s, longer than the 2 s attack, so a kill left pending would have happened by now.
  frames(60);
  EXPECT_TRUE(player().BIsAlive());
}

TEST_F(LionAttack, ALionExplodedAfterItsLastLeapStepNeitherAttachesNorKills) {
  loadLevel();
  runUntilLeap();
  // Steps at t = 0.0625 (the leap's frame), 0.125, 0.1875, 0.25, 0.3125; the next one attaches.
  frames(3);
  ASSERT_TRUE(leaping());
  expectNearV(lionRootT().position(), attackPosition("Middle").position(), "the last step reached the position");
  controller().Explode(Vector3(0.0f, 50.0f, 0.0f));
  frames(4);
  EXPECT_FALSE(controller().bIsAttacking);
  EXPECT_EQ(lionRootT().parent(), nullptr);
  EXPECT_EQ(headJoint(), nullptr);
  frames(48);  // the attack of 2 s would have run out
  EXPECT_TRUE(player().BIsAlive()) << "a dead lion never kills";
}

TEST_F(LionAttack, AnExplosionWhileHangingLetsGoAndThrowsTheLion) {
  HubWatcher lose({"OnLose"});
  loadLevel();
  framesUntil([&] { return controller().bIsAttacking; });
  frames(4);
  // The hanging head may already be swinging, so the impulse is measured as a change of velocity.
  // No frame runs between the two readings, which keeps gravity and the joints out of it.
  const Vector3 before = headBone().velocity();
  controller().Explode(Vector3(0.0f, 100.0f, -50.0f));
  EXPECT_FALSE(controller().bIsAttacking);
  EXPECT_FALSE(controller().bIsAlive);
  EXPECT_TRUE(controller().BIsExploded());
  EXPECT_EQ(lionRootT().parent(), nullptr);
  EXPECT_TRUE(headBone().useGravity()) << "the thrown bones fall again";
  expectNearV(headBone().velocity() - before, Vector3(0.0f, 20.0f, -10.0f), "the impulse on the 5 kg head", 1e-2f);
  frames(2);
  EXPECT_EQ(headJoint(), nullptr);
  frames(24);
  // Held by the joint it would still hang at the position, 2.8 up.
  EXPECT_LT(headBone().transform().position().y, 1.0f) << "the released lion lies on the ground";
  // With the frames before, 66 have passed since the lion attached, about 4.1 s against an attack
  // of 2 s.
  frames(36);
  EXPECT_TRUE(player().BIsAlive());
  EXPECT_EQ(lose.count("OnLose"), 0);
}

TEST_F(LionAttack, TheFinishLineThrowsEveryLivingLionUpAndBackAndLeavesTheDeadLying) {
  struct Case {
    const char* name;
    bool killFirst;
    bool hanging;
  };
  for (const Case& c : {Case{"running", false, false}, Case{"hanging", false, true}, Case{"dead", true, false}}) {
    SCOPED_TRACE(c.name);
    // Only the hanging case needs a lion that runs, to reach the giraffe; the other two stand at
    // their start.
    controllerFields["runSpeed"] = c.hanging ? 4.0 : 0.0;
    loadLevel();
    if (c.hanging) framesUntil([&] { return controller().bIsAttacking; });
    if (c.killFirst) controller().OnDeath();
    frame();
    const Vector3 forward = lion().transform().forward();
    const Vector3 before = headBone().velocity();
    EventManager::FinishLinePassedEvent();
    EXPECT_EQ(controller().BIsExploded(), !c.killFirst);
    EXPECT_FALSE(controller().bIsAlive);
    EXPECT_FALSE(controller().bIsAttacking);
    if (!c.killFirst) {
      // (up x 5 - forward x 4) x 30 on the 5 kg head.
      const Vector3 expected = (Vector3(0.0f, 5.0f, 0.0f) - forward * 4.0f) * 30.0f / 5.0f;
      expectNearV(headBone().velocity() - before, expected, "the head's change of velocity", 1e-2f);
    }
  }
}

TEST_F(LionAttack, ExplodingARagdollAgainThrowsItWithoutSwitchingIt) {
  controllerFields["runSpeed"] = 0.0;
  loadLevel();
  controller().Explode(Vector3(0.0f, 20.0f, 0.0f));
  frames(30);
  // The hanging state has a kinematic main body and bones without gravity. A switch to killed
  // would free the main body, while the throw by itself only frees the bones, so the two checks
  // below tell them apart.
  enemy().RagdollActive(true, true);  // so a second switch to the killed state would show
  const Vector3 before = headBone().velocity();
  controller().Explode(Vector3(0.0f, 50.0f, 0.0f));
  EXPECT_TRUE(headBone().useGravity()) << "the throw frees the bones";
  EXPECT_TRUE(mainBody().isKinematic()) << "the ragdoll was not switched again";
  EXPECT_NEAR(headBone().velocity().y - before.y, 10.0f, 1e-2f);
}

TEST_F(LionAttack, TheEndOfTheGameReleasesAHangingLionWhichStandsIdle) {
  for (bool win : {false, true}) {
    SCOPED_TRACE(win ? "OnWin" : "OnLose");
    loadLevel();
    framesUntil([&] { return controller().bIsAttacking; });
    // 1.875 s, just short of the kill at 2 s.
    frames(30);  // the sign is blinking, the bones hang
    ASSERT_TRUE(warningSign().activeSelf() || controller().bIsAttacking);
    if (win) {
      EventManager::OnWinEvent();
    } else {
      EventManager::OnLoseEvent();
    }
    EXPECT_FALSE(controller().bIsAttacking);
    EXPECT_EQ(lionRootT().parent(), nullptr);
    EXPECT_NEAR(lionRootT().position().y, 0.0f, 1e-5f) << "down on the ground, not idle in the air";
    EXPECT_FALSE(warningSign().activeSelf());
    EXPECT_FALSE(controller().bCanMove);
    // The parent and the height are right at once, but the joint and the animated pose are checked
    // after two frames.
    frames(2);
    EXPECT_EQ(headJoint(), nullptr);
    EXPECT_FALSE(enemy().BIsRagdoll()) << "reset into its animated pose";
    EXPECT_EQ(anim().currentStateName(), "Idle");
    EXPECT_TRUE(controller().bIsAlive);
    frames(40);
    EXPECT_TRUE(player().BIsAlive()) << "the attack timer went with the release";
  }
}

TEST_F(LionAttack, ALionMidLeapWhenTheGameEndsLandsBackAndNeverAttaches) {
  HubWatcher win({"OnWin"});
  loadLevel();
  // Past the finish line: a death there dances and wins a second time after a delay.
  player().BIsPlayingEndLevel(true);
  // The 0.25 is one frame's run, added back for the frame loadLevel() has already run. The check
  // further down asks for a landing nearer the giraffe than this.
  const Vector3 leaptFrom = lionRootT().position() + Vector3(0.25f, 0.0f, 0.0f);
  runUntilLeap();
  ASSERT_TRUE(leaping());
  EventManager::OnWinEvent();
  // Half a second, longer than the rest of the leap, so an attachment would show.
  frames(8);
  EXPECT_FALSE(controller().bIsAttacking);
  EXPECT_EQ(headJoint(), nullptr);
  EXPECT_EQ(lionRootT().parent(), nullptr);
  EXPECT_NEAR(lionRootT().position().y, 0.0f, 1e-5f);
  EXPECT_LT(lionRootT().position().x, leaptFrom.x) << "back on the ground where it leapt";
  EXPECT_EQ(anim().currentStateName(), "Idle");
  runSeconds(14.0, kDt);
  EXPECT_TRUE(player().BIsAlive());
  EXPECT_EQ(win.count("OnWin"), 1) << "no second win";
}

TEST_F(LionAttack, TheEndOfTheGameLeavesADeadLionLying) {
  controllerFields["runSpeed"] = 0.0;
  loadLevel();
  controller().OnDeath();
  frame();
  EventManager::OnLoseEvent();
  frames(2);
  // Idle can be entered only through its trigger, so staying in Run shows that the trigger had no
  // effect.
  EXPECT_EQ(anim().currentStateName(), "Run") << "no idle trigger";
  EXPECT_TRUE(enemy().BIsRagdoll());
  EXPECT_FALSE(controller().BIsExploded()) << "killed, not exploded: it collapsed";
  EXPECT_FALSE(mainBody().isKinematic());
}

}  // namespace
}  // namespace tall
