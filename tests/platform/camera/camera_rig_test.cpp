/*
 * Checks how a camera rig poses its camera from the active setup: offset from the followed target,
 * look target, field of view and the blend from one setup to the next. The tests bring the rig to
 * life, choose a setup by state name, directly or through an animator, step frames and then read
 * the camera. Passing true to activate cuts to the setup at once, while leaving it out blends over
 * that setup's own blendTime.
 */
#include "camera_fixture.h"

#include <memory>

namespace tall {
namespace {

using CameraRigFollow = CameraFixture;
using CameraRigBlend = CameraFixture;
using CameraRigAnimator = CameraFixture;
using CameraRigFaults = CameraFixture;

TEST_F(CameraRigFollow, OffsetIsInTheTargetsFrameUnlessInWorld) {
  struct Case {
    bool inWorld;
    Vector3 expected;
  };
  // The player stands at (1, 0, 2) turned a quarter right, so its back (0, 0, -5) points along -x.
  const Case cases[] = {{false, {-4.0f, 2.0f, 2.0f}}, {true, {1.0f, 2.0f, -3.0f}}};
  player.transform().setPosition({1.0f, 0.0f, 2.0f});
  player.transform().setEulerAngles({0.0f, 90.0f, 0.0f});
  CameraSetupComponent& play = addSetup("Play", &player, {0.0f, 2.0f, -5.0f});
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inWorld ? "in world" : "in target frame");
    // Changed on a setup that is already live, so the rig must read it afresh. In the target's
    // frame the offset (0, 2, -5) turns into (-5, 2, 0), and adding (1, 0, 2) gives (-4, 2, 2).
    play.offsetInWorld = c.inWorld;
    ASSERT_TRUE(rig.activate("Play", true));
    frames(1);
    EXPECT_TRUE(approxEqual(cameraPosition(), c.expected)) << cameraPosition().x << " " << cameraPosition().z;
    // The flag affects the position only: without a look target the camera takes the target's
    // rotation in both cases.
    EXPECT_TRUE(approxSameRotation(cameraRotation(), player.transform().rotation()));
  }
}

TEST_F(CameraRigFollow, TracksAMovingTargetAndLooksAtItsLookTarget) {
  SceneObject& finish = world.spawnObject("Finish");
  finish.transform().setPosition({0.0f, 0.0f, 50.0f});
  CameraSetupComponent& play = addSetup("Play", &player, {0.0f, 3.0f, -6.0f}, 70.0f);
  play.lookAt = &finish;
  start();
  rig.activate("Play", true);
  frames(1);
  // No new activate call follows: the rig has to pick up the move by itself on the next frame, at
  // (2, 0, 10) + (0, 3, -6) = (2, 3, 4).
  player.transform().setPosition({2.0f, 0.0f, 10.0f});
  frames(1);
  const Vector3 expected{2.0f, 3.0f, 4.0f};
  EXPECT_TRUE(approxEqual(cameraPosition(), expected));
  // The direction is measured from the new camera position, so the rig has to place the camera
  // before it turns it.
  EXPECT_TRUE(approxEqual(cameraObject.transform().forward(), glm::normalize(Vector3{0, 0, 50} - expected)));
  EXPECT_FLOAT_EQ(camera.fieldOfView, 70.0f);
}

TEST_F(CameraRigFollow, ARigOnTheCamerasOwnObjectMovesThatObject) {
  SceneObject& solo = world.createObject("Solo Camera");
  Camera& own = solo.addComponent<Camera>();
  // Neither a camera nor a setup list is assigned: the rig finds the camera on its own object and
  // the setup on a child.
  CameraRig& soloRig = solo.addComponent<CameraRig>();
  SceneObject& setupObject = world.createObject("Play Setup", &solo.transform());
  CameraSetupComponent& play = setupObject.addComponent<CameraSetupComponent>();
  play.state = "Play";
  play.follow = &player;
  play.offset = {0.0f, 1.0f, -2.0f};
  play.fieldOfView = 45.0f;
  world.bringToLife(solo);
  player.transform().setPosition({3.0f, 0.0f, 0.0f});
  ASSERT_TRUE(soloRig.activate("Play", true));
  frames(1);
  EXPECT_TRUE(approxEqual(solo.transform().position(), {3.0f, 1.0f, -2.0f}));
  EXPECT_EQ(own.fieldOfView, 45.0f);
  EXPECT_EQ(camera.fieldOfView, 60.0f);  // the fixture's camera belongs to another rig
}

// Play at (0, 2, -5) looking along +z with 60 degrees; Death 10 m to the right, turned to face -x,
// with 40 degrees, blending over one second.
struct TwoSetups : CameraFixture {
  SceneObject& corpse = world.spawnObject("Corpse");
  TwoSetups() {
    corpse.transform().setPosition({10.0f, 0.0f, 0.0f});
    corpse.transform().setEulerAngles({0.0f, -90.0f, 0.0f});
    addSetup("Play", &player, {0.0f, 2.0f, -5.0f}, 60.0f);
    addSetup("Death", &corpse, {0.0f, 2.0f, 0.0f}, 40.0f, 1.0f, "Linear");
    start();
    // Cuts to Play and runs one frame, so each test starts from a settled pose with no blend under
    // way.
    rig.activate("Play", true);
    frames(1);
  }
};

TEST_F(TwoSetups, LinearBlendIsHalfwayAtHalfTimeAndExactAtTheEnd) {
  const Vector3 from = cameraPosition();
  const Quaternion fromRotation = cameraRotation();
  ASSERT_TRUE(rig.activate("Death"));
  // Two frames are 0.5 s of the 1 s blend. From (0, 2, -5) to (10, 2, 0) the middle is (5, 2,
  // -2.5), and the field of view is halfway from 60 to 40.
  frames(2);
  EXPECT_TRUE(rig.blending());
  EXPECT_TRUE(approxEqual(cameraPosition(), (from + Vector3{10.0f, 2.0f, 0.0f}) * 0.5f));
  EXPECT_TRUE(approxSameRotation(cameraRotation(), slerp(fromRotation, corpse.transform().rotation(), 0.5f)));
  EXPECT_NEAR(camera.fieldOfView, 50.0f, 1e-4f);
  frames(2);
  EXPECT_FALSE(rig.blending());
  // Compared exactly, unlike the midway pose: a finished blend must land on the setup's own
  // values, with no interpolation error left over.
  EXPECT_EQ(cameraPosition(), (Vector3{10.0f, 2.0f, 0.0f}));
  EXPECT_TRUE(approxSameRotation(cameraRotation(), corpse.transform().rotation()));
  EXPECT_EQ(camera.fieldOfView, 40.0f);
  EXPECT_EQ(rig.activeState(), "Death");
}

TEST_F(TwoSetups, TheSetupsEaseShapesTheBlend) {
  // Set after the rig has come to life but before the blend begins, so the name must not be
  // settled once at start.
  world.find("Rig/Death Setup")->getComponent<CameraSetupComponent>()->blendEase = "InOutQuad";
  rig.activate("Death");
  frames(1);  // a quarter of the way in time
  // In its first half the ease is 2 * t * t: at 0.25 that is 0.125, and 60 - 20 * 0.125 = 57.5. A
  // linear blend would give 55.
  EXPECT_NEAR(camera.fieldOfView, 60.0f - 20.0f * evaluateEase(Ease::InOutQuad, 0.25f), 1e-4f);
  EXPECT_NEAR(camera.fieldOfView, 57.5f, 1e-4f);  // InOutQuad is at 1/8 there, not 1/4
}

TEST_F(TwoSetups, BlendRunsOnScaledTime) {
  rig.activate("Death");
  frames(2);
  clock.setTimeScale(0.0f);
  // Four frames of real time would be a full second, enough to end the blend if it ignored the
  // time scale.
  frames(4);
  EXPECT_TRUE(rig.blending());
  EXPECT_NEAR(camera.fieldOfView, 50.0f, 1e-4f);
  clock.setTimeScale(1.0f);
  frames(2);
  EXPECT_FALSE(rig.blending());
  EXPECT_EQ(camera.fieldOfView, 40.0f);
}

TEST_F(TwoSetups, ReactivatingMidBlendStartsFromThePresentPose) {
  rig.activate("Death");
  frames(2);
  const Vector3 midway = cameraPosition();
  rig.activate("Play");  // Play blends over its own 0.5 s
  frames(1);
  // From the midway pose (5, 2, -2.5), half of Play's blend leads to (2.5, 2, -3.75). Starting
  // from Death's full pose would give (5, 2, -2.5) instead.
  EXPECT_TRUE(approxEqual(cameraPosition(), (midway + Vector3{0.0f, 2.0f, -5.0f}) * 0.5f));
  frames(1);
  EXPECT_TRUE(approxEqual(cameraPosition(), {0.0f, 2.0f, -5.0f}));
}

// Builds a two-state controller whose clip has no tracks, so the animator moves nothing and only
// its state name matters to the rig. The DeathCamera trigger leads to Death, and PlayCamera leads
// from there back to Play.
std::shared_ptr<const AnimController> cameraController() {
  auto clip = std::make_shared<AnimClip>();
  clip->name = "camera";
  clip->length = 1.0f;
  auto controller = std::make_shared<AnimController>();
  controller->file = "camera (code)";
  controller->states = {{"Play", clip, true, 1.0f}, {"Death", clip, true, 1.0f}};
  controller->transitions = {{"Any", "Death", "DeathCamera", 0.0f}, {"Death", "Play", "PlayCamera", 0.0f}};
  return controller;
}

TEST_F(CameraRigAnimator, TheAnimatorsStateSelectsAndBlendsTheSetup) {
  SceneObject& corpse = world.spawnObject("Corpse");
  corpse.transform().setPosition({10.0f, 0.0f, 0.0f});
  addSetup("Play", &player, {0.0f, 2.0f, -5.0f}, 60.0f);
  addSetup("Death", &corpse, {0.0f, 2.0f, 0.0f}, 40.0f, 0.5f);
  Animator& animator = rigObject.addComponent<Animator>();
  animator.setController(cameraController());
  rig.animator = &animator;
  start();
  frames(1);
  // The first state frames the camera at once: there is nothing earlier to blend from.
  EXPECT_EQ(rig.activeState(), "Play");
  EXPECT_FALSE(rig.blending());
  EXPECT_TRUE(approxEqual(cameraPosition(), {0.0f, 2.0f, -5.0f}));

  animator.setTrigger("DeathCamera");
  // One frame must both change the animator's state and advance the blend: 0.25 s of 0.5 s gives
  // 50 degrees. The rig therefore has to see the new state in the same frame.
  frames(1);
  EXPECT_EQ(animator.currentStateName(), "Death");
  EXPECT_EQ(rig.activeState(), "Death");
  EXPECT_TRUE(rig.blending());
  EXPECT_NEAR(camera.fieldOfView, 50.0f, 1e-4f);
  frames(1);
  EXPECT_TRUE(approxEqual(cameraPosition(), {10.0f, 2.0f, 0.0f}));
  EXPECT_EQ(camera.fieldOfView, 40.0f);

  animator.setTrigger("PlayCamera");
  frames(2);
  EXPECT_EQ(rig.activeState(), "Play");
  EXPECT_TRUE(approxEqual(cameraPosition(), {0.0f, 2.0f, -5.0f}));
}

TEST_F(CameraRigAnimator, ExplicitSetupListWinsOverChildren) {
  SceneObject& elsewhere = world.spawnObject("Elsewhere");
  SceneObject& target = world.spawnObject("Target");
  target.transform().setPosition({0.0f, 0.0f, 7.0f});
  addSetup("Play", &player, {0.0f, 2.0f, -5.0f});
  CameraSetupComponent& listed = elsewhere.addComponent<CameraSetupComponent>();
  listed.state = "Play";
  listed.follow = &target;
  // Both setups answer to "Play". The child would put the camera at (0, 2, -5), while the listed
  // one, with its default offset, puts it on the target at (0, 0, 7).
  rig.setups = {&listed};
  start();
  rig.activate("Play", true);
  frames(1);
  EXPECT_TRUE(approxEqual(cameraPosition(), {0.0f, 0.0f, 7.0f}));
}

TEST_F(TwoSetups, DestroyedFollowTargetHoldsTheLastPose) {
  rig.activate("Death", true);
  frames(1);
  const Vector3 held = cameraPosition();
  const Quaternion heldRotation = cameraRotation();
  // The Death setup still names this object as its follow target, so the rig has to notice that it
  // is gone on the frames that follow.
  world.destroy(corpse);
  frames(3);
  EXPECT_EQ(cameraPosition(), held);
  EXPECT_TRUE(approxSameRotation(cameraRotation(), heldRotation));
  EXPECT_EQ(camera.fieldOfView, 40.0f);
}

TEST_F(TwoSetups, SwitchingToASetupWhoseTargetIsGoneKeepsTheCameraWhereItIs) {
  world.destroy(corpse);
  frames(1);
  const Vector3 held = cameraPosition();
  ASSERT_TRUE(rig.activate("Death"));
  // Five frames, 1.25 s, outlast the 1 s blend, so the field of view has arrived while the
  // position has not moved.
  frames(5);
  EXPECT_EQ(cameraPosition(), held);
  EXPECT_EQ(camera.fieldOfView, 40.0f);  // the framing's field of view still applies
}

TEST_F(CameraRigFaults, UnknownStateIsRefusedAndNamed) {
  addSetup("Play", &player, {0.0f, 2.0f, -5.0f});
  start();
  rig.activate("Play", true);
  frames(1);
  // A refused state must leave the active setup in force, as the state and the pose below show.
  EXPECT_FALSE(rig.activate("DanceCamera"));
  EXPECT_TRUE(log.contains("Rig: no camera setup for state \"DanceCamera\""));
  EXPECT_EQ(rig.activeState(), "Play");
  frames(1);
  EXPECT_TRUE(approxEqual(cameraPosition(), {0.0f, 2.0f, -5.0f}));
}

TEST_F(CameraRigFaults, UnknownEaseNameIsReportedAndTheBlendStillEnds) {
  addSetup("Play", &player, {0.0f, 2.0f, -5.0f}, 60.0f, 0.5f, "Wobbly");
  start();
  // The bad ease name is logged, yet the activation succeeds and the blend still takes its 0.5 s,
  // two frames.
  EXPECT_TRUE(rig.activate("Play"));
  EXPECT_TRUE(log.contains("setup \"Play\": blendEase: expected an ease name"));
  EXPECT_TRUE(log.contains("\"Wobbly\""));
  frames(2);
  EXPECT_FALSE(rig.blending());
  EXPECT_TRUE(approxEqual(cameraPosition(), {0.0f, 2.0f, -5.0f}));
}

TEST_F(CameraRigFaults, NoCameraAndNoSetupsDoNotCrash) {
  // The fixture's camera reference must not be used after this, so the test reads only the rig's
  // state.
  world.destroy(camera);
  start();
  frames(1);
  // Added after the rig has started: activate must still find it, even with no camera to move.
  addSetup("Play", &player, {0.0f, 2.0f, -5.0f});
  EXPECT_TRUE(rig.activate("Play"));
  frames(3);
  EXPECT_EQ(rig.activeState(), "Play");
}

}  // namespace
}  // namespace tall
