/*
 * Checks the physical states of a lion's body by loading a level with one lion, switching or
 * throwing it, and reading its colliders, rigid bodies and animator back. The state tests hand
 * expectState() one of three BodyState constants, so the meaning of a state is kept in one place.
 * The other tests cover a throw by itself, a head bone without a body, and the reset routine,
 * which must restore place, heading and bone poses once its delay is over. Fixture fields have to
 * be set before loadLevel(), which writes them into the level.
 */
#include "flow/level_fault.h"
#include "lion_fixture.h"

namespace tall {
namespace {

using testing::LionTest;

struct BodyState {
  bool mainKinematic;
  bool boneColliders;
  bool boneCollisions;
  bool boneKinematic;
  bool boneGravity;
  bool animEnabled;
  bool ragdoll;
};

class EnemyBody : public LionTest {
 protected:
  void expectState(const BodyState& s) {
    EXPECT_EQ(mainBody().isKinematic(), s.mainKinematic) << "main body kinematic";
    // This holds in all three states, so BodyState has no flag for it.
    EXPECT_TRUE(mainCollider().enabled()) << "the main collider keeps the lion hittable";
    for (const char* path : {"LionRoot/Lion/Body", "LionRoot/Lion/Body/Head", "LionRoot/Lion/Body/Tail"}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(boneCollider(path).enabled(), s.boneColliders);
      EXPECT_EQ(bone(path).detectCollisions(), s.boneCollisions);
      EXPECT_EQ(bone(path).isKinematic(), s.boneKinematic);
      EXPECT_EQ(bone(path).useGravity(), s.boneGravity);
    }
    EXPECT_EQ(anim().enabled(), s.animEnabled);
    EXPECT_EQ(enemy().BIsRagdoll(), s.ragdoll);
  }
};

constexpr BodyState kAnimated{true, false, false, true, true, true, false};
// Killed and hanging differ in two flags: a killed lion's main body is dynamic and its bones have
// gravity, while a hanging one is held by its main body and its bones float.
constexpr BodyState kKilled{false, true, true, false, true, false, true};
constexpr BodyState kHanging{true, true, true, false, false, false, true};

TEST_F(EnemyBody, TheFirstFrameAnimatesTheLionWhateverTheLevelDataLeftSwitched) {
  for (bool kinematicInData : {false, true}) {
    SCOPED_TRACE(kinematicInData ? "bones kinematic in the data" : "bones dynamic in the data");
    bonesKinematicInData = kinematicInData;
    loadLevel();
    expectState(kAnimated);
  }
}

TEST_F(EnemyBody, EachSwitchGivesItsBodyStateFromAnyOther) {
  struct Case {
    const char* name;
    bool active;
    bool attacking;
    BodyState expected;
  };
  const Case cases[] = {{"killed", true, false, kKilled},
                        {"hanging", true, true, kHanging},
                        {"animated", false, false, kAnimated}};
  loadLevel();
  // Nine ordered pairs, each state followed by itself included, so a switch that relies on flags
  // left by the one before shows up here.
  for (const Case& from : cases) {
    for (const Case& to : cases) {
      SCOPED_TRACE(std::string(from.name) + " then " + to.name);
      enemy().RagdollActive(from.active, from.attacking);
      frame();
      enemy().RagdollActive(to.active, to.attacking);
      // No frame runs after the second switch, so RagdollActive() must have set the flags by the
      // time it returns.
      expectState(to.expected);
    }
  }
}

TEST_F(EnemyBody, ThrowingAnAnimatedLionFreesItsBonesButLeavesTheirCollidersAndTheAnimationAlone) {
  controllerFields["runSpeed"] = 0.0;
  loadLevel();
  enemy().ApplyForce(Vector3(0.0f, 10.0f, 0.0f));
  for (const char* path : {"LionRoot/Lion/Body", "LionRoot/Lion/Body/Head", "LionRoot/Lion/Body/Tail"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(bone(path).isKinematic());
    EXPECT_TRUE(bone(path).detectCollisions());
    EXPECT_TRUE(bone(path).useGravity());
    EXPECT_FALSE(boneCollider(path).enabled());
  }
  EXPECT_TRUE(anim().enabled());
  EXPECT_FALSE(enemy().BIsRagdoll());
  EXPECT_TRUE(mainBody().isKinematic());
  // The impulse of 10 on the head's 5 kg: 2 units per second upwards, at once.
  EXPECT_NEAR(headBone().velocity().y, 2.0f, 1e-4f);
  // Read before a frame runs, so the neck joint has not yet passed the head's motion on to the
  // body.
  EXPECT_NEAR(bodyBone().velocity().y, 0.0f, 1e-4f) << "only the head takes the impulse";
}

TEST_F(EnemyBody, AHeadBoneWithoutABodyIsReportedAndTakesNoImpulse) {
  // This drops the head's joint along with its Rigidbody; its collider stays.
  headHasBody = false;
  LogCapture log(true);
  FaultCapture faults;
  loadLevel();
  enemy().RagdollActive(true, false);
  enemy().ApplyForce(Vector3(0.0f, 100.0f, 0.0f));
  ASSERT_EQ(faults.count("Enemy", "head"), 1);
  EXPECT_EQ(faults.find("Enemy", "head")->path, "LionRoot/Lion");
  EXPECT_EQ(faults.find("Enemy", "head")->message.rfind("Head has no Rigidbody", 0), 0u);
  EXPECT_FALSE(bodyBone().isKinematic()) << "the other bones are still freed";
  frames(4);
  // Had the 100 gone to the 20 kg body instead, it would start at 5 units per second and still
  // rise at about 2.5 after 0.25 s of gravity.
  EXPECT_LT(bodyBone().velocity().y, 0.5f) << "nothing threw the body";
}

TEST_F(EnemyBody, TheResetPutsTheLionBackOnItsSpawnHeadingWithEveryBoneInItsFirstPose) {
  // A lion spawned running along +z: a fixed reset heading of -x would turn it sideways.
  lionYaw = 0.0f;
  controllerFields["runDirection"] = {0.0, 0.0, 1.0};
  controllerFields["runSpeed"] = 0.0;
  loadLevel();
  // Taken after the first frame, in the animated pose. The Run clip turns only the tail, so body
  // and head hold still and can be compared with these values later.
  const Quaternion spawned = lion().transform().rotation();
  const Vector3 headLocal = object("LionRoot/Lion/Body/Head").transform().localPosition();
  const Quaternion headRotation = object("LionRoot/Lion/Body/Head").transform().localRotation();
  const Vector3 bodyLocal = object("LionRoot/Lion/Body").transform().localPosition();

  // Killed and thrown: the body and its bones tumble apart across the ground.
  enemy().RagdollActive(true, false);
  enemy().ApplyForce(Vector3(40.0f, 60.0f, 20.0f));
  frames(24);
  ASSERT_GT(glm::distance(object("LionRoot/Lion/Body/Head").transform().localPosition(), headLocal), 0.2f)
      << "the throw moved the head away from its pose";

  engine().routines.start(controller(), enemy().ResetRagdoll(0.0f));
  frame();
  EXPECT_FALSE(enemy().BIsRagdoll());
  EXPECT_TRUE(anim().enabled());
  testing::expectNearV(lion().transform().localPosition(), Vector3(0.0f, 0.5f, 0.0f), "lion object's place");
  EXPECT_NEAR(glm::dot(lion().transform().rotation(), spawned), 1.0f, 1e-4f) << "spawn heading";
  frames(2);
  testing::expectNearV(object("LionRoot/Lion/Body").transform().localPosition(), bodyLocal, "body bone", 1e-3f);
  testing::expectNearV(object("LionRoot/Lion/Body/Head").transform().localPosition(), headLocal, "head bone", 1e-3f);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(object("LionRoot/Lion/Body/Head").transform().localRotation(), headRotation)), 1.0f,
              1e-4f);
}

TEST_F(EnemyBody, TheResetWaitsItsDelayBeforeMovingAnything) {
  controllerFields["runSpeed"] = 0.0;
  loadLevel();
  enemy().RagdollActive(true, false);
  frames(8);
  const Vector3 fallen = lion().transform().localPosition();
  ASSERT_LT(fallen.y, 0.45f) << "the killed main body fell";
  engine().routines.start(controller(), enemy().ResetRagdoll(0.5f));
  frames(6);  // 0.375 s
  EXPECT_TRUE(enemy().BIsRagdoll());
  // Nine frames in all make 0.5625 s, just past the delay of 0.5 s.
  frames(3);
  EXPECT_FALSE(enemy().BIsRagdoll());
  testing::expectNearV(lion().transform().localPosition(), Vector3(0.0f, 0.5f, 0.0f), "lion object's place", 1e-3f);
}

}  // namespace
}  // namespace tall
