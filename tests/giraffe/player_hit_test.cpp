/*
 * Checks what a hit and a death do to the giraffe: hearts, events, the head's swing, the ragdoll,
 * the dance before a win and the death effect. Tests call DecreaseHealth or OnDeath directly
 * between frames and then step time. A hit takes effect inside the call, including the first step
 * of the swing, while later steps and delayed events arrive with the following frames. A
 * HubWatcher records the order of the events, so it is created after loadLevel and before the call
 * under test. At 0.125 s a frame, a full swing ends on the third frame after the hit.
 */
#include "giraffe_fixture.h"
#include "flow/level_fault.h"
#include "support/hub_watcher.h"

#include <string>
#include <vector>

namespace tall {
namespace {

using testing::expectNear;
using testing::GiraffeTest;
using testing::HubWatcher;

// Adds to the common fixture what the death tests need: access to the head's rigidbody, a death
// effect template and a way to count its copies.
class PlayerHit : public GiraffeTest {
 protected:
  // The result is dereferenced unchecked, so the level must have Giraffe/Head with a Rigidbody.
  Rigidbody& headBody() { return *engine().world.find("Giraffe/Head")->getComponent<Rigidbody>(); }
  SceneObject* find(const char* path) { return engine().world.find(path); }
  // Every copy of the death effect: roots of that name, active or not.
  std::vector<SceneObject*> deathEffects() {
    // Inactive copies are included because a finished effect is switched off and stays in the
    // world. A copy parented to the giraffe would not be found, as it would be no root.
    std::vector<SceneObject*> found;
    for (Transform* root : engine().world.roots()) {
      if (root->object().name() == "DeathPuff") found.push_back(&root->object());
    }
    return found;
  }
  // Call it before loadLevel, as the fields are read from there. The template's scale differs on
  // each axis, so a factor that replaces the scale instead of multiplying it shows up: factor 3
  // turns (2, 1, 0.5) into (6, 3, 1.5).
  void withDeathEffect(float scaleFactor, Vector3 offset) {
    testing::writeFile(dir_ / "assets/templates/puff.json",
                       R"({"name": "DeathPuff", "transform": {"scale": [2, 1, 0.5]}, "children": [{"name": "Smoke"}]})");
    playerFields["particlePrefab"] = "templates/puff.json";
    playerFields["particleUniformScaleOffset"] = scaleFactor;
    playerFields["particlePosOffset"] = testing::vec(offset);
  }
};

// Health starts at 3 and stops at 0. In the third case 2 leaves one heart and 5 would lead to -4,
// yet the health reads 0 and the giraffe dies once.
TEST_F(PlayerHit, HealthFallsByTheDamageAndTheGiraffeDiesAtZero) {
  struct Case {
    const char* name;
    std::vector<int> hits;
    std::vector<int> healthAfter;  // after each hit
    int diesAtHit;                 // 1-based; 0: survives
  };
  const Case cases[] = {
      {"three single hits kill at the third", {1, 1, 1}, {2, 1, 0}, 3},
      {"an end-level wall piece kills at once", {3}, {0}, 1},
      {"damage beyond the hearts left leaves 0", {2, 5}, {1, 0}, 2},
      {"two single hits leave one heart", {1, 1}, {2, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadLevel();
    HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
    for (size_t i = 0; i < c.hits.size(); ++i) {
      player().DecreaseHealth(c.hits[i]);
      EXPECT_EQ(player().Health(), c.healthAfter[i]) << "after hit " << i + 1;
      // Alive is expected up to the hit before the fatal one. With diesAtHit 2 the first hit gives
      // 1 < 2, alive, and the second 2 < 2, dead.
      EXPECT_EQ(player().BIsAlive(), c.diesAtHit == 0 || static_cast<int>(i) + 1 < c.diesAtHit) << "after hit " << i + 1;
      frames(4);  // the swing is over before the next hit
    }
    std::vector<std::string> expected(c.hits.size(), "OnHeadHit");
    // The hit's event goes out before the death check, so the lose comes after the fatal hit.
    if (c.diesAtHit != 0) expected.insert(expected.begin() + c.diesAtHit, "OnLose");
    EXPECT_EQ(watch.order(), expected);
    // The two counters run apart: i walks over all events, hit advances at OnHeadHit alone, so an
    // OnLose in between does not shift the comparison. The reported damage is the full amount, 5
    // in the third case, although one heart was left.
    for (size_t i = 0, hit = 0; i < watch.fires().size(); ++i) {
      if (watch.fires()[i].event == "OnHeadHit") {
        EXPECT_EQ(watch.fires()[i].args[0], c.hits[hit++]) << "the damage just taken";
      }
    }
  }
}

// Death does not block the hit itself: the swing, the collision switch and OnHeadHit still happen.
// The health stays at 0 and the death is not repeated.
TEST_F(PlayerHit, AHitOnADeadGiraffeSwingsAndTellsButChangesNothingElse) {
  playerFields["maximumHealth"] = 1;
  loadLevel();
  player().DecreaseHealth(1);
  // Lets the fatal hit's swing finish, so that the collisions found off further down are the
  // second hit's doing. The watcher is created afterwards and does not see the first OnLose.
  frames(4);
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  const Vector3 headBefore = head().position();
  player().DecreaseHealth(1);
  EXPECT_EQ(player().Health(), 0);
  EXPECT_FALSE(player().BIsAlive());
  // No frame runs between the two readings, so neither gravity nor the ragdoll can have moved the
  // head.
  EXPECT_NE(head().position(), headBefore) << "the head still swings";
  EXPECT_FALSE(headBody().detectCollisions()) << "and its collisions are off for the swing";
  frames(4);
  ASSERT_EQ(watch.order(), (std::vector<std::string>{"OnHeadHit"})) << "no second lose";
  EXPECT_EQ(watch.fires()[0].args[0], 1);
}

// The first call settles the kind of death. An attack after an ordinary death must not add an
// effect, and no second call may fire OnLose again.
TEST_F(PlayerHit, OnlyTheFirstDeathCounts) {
  struct Case {
    const char* name;
    bool first;
    bool second;
  };
  const Case cases[] = {{"ordinary, then attack", false, true}, {"attack, then ordinary", true, false},
                        {"attack twice", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    withDeathEffect(1.0f, Vector3(0.0f));
    loadLevel();
    HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
    player().OnDeath(c.first);
    frames(2);
    // The count is taken after the first death because it depends on the case: 0 after an ordinary
    // one, 1 after an attack.
    const int copies = static_cast<int>(deathEffects().size());
    player().OnDeath(c.second);
    frames(2);
    EXPECT_EQ(watch.order(), (std::vector<std::string>{"OnLose"}));
    EXPECT_EQ(static_cast<int>(deathEffects().size()), copies) << "no second effect";
    EXPECT_EQ(player().Health(), 3) << "a death by attack takes no hearts and fires no OnHeadHit";
  }
}

// The effect is a root object placed once, at the giraffe's position plus the offset. It neither
// follows the giraffe nor inherits its scale.
TEST_F(PlayerHit, AnAttackLeavesTheDeathEffectWhereTheGiraffeDiedForTwoAndAHalfSeconds) {
  withDeathEffect(3.0f, Vector3(0.0f, 1.0f, 2.0f));
  loadLevel();
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  player().OnDeath(true);
  std::vector<SceneObject*> effects = deathEffects();
  ASSERT_EQ(effects.size(), 1u);
  Transform& effect = effects[0]->transform();
  EXPECT_EQ(effect.parent(), nullptr) << "not carried along by the giraffe";
  expectNear(effect.position(), giraffeStart + Vector3(0.0f, 1.0f, 2.0f), "at the giraffe plus the offset");
  expectNear(effect.localScale(), Vector3(6.0f, 3.0f, 1.5f), "the template's scale times the factor");
  EXPECT_EQ(effect.rotation(), identityRotation());
  EXPECT_EQ(watch.order(), (std::vector<std::string>{"OnLose"})) << "no OnHeadHit, and the health stays";
  EXPECT_EQ(player().Health(), 3);

  // Moving the giraffe four units away would expose an effect that still follows it.
  giraffe().setPosition(giraffeStart + Vector3(4.0f, 0.0f, 0.0f));
  // 2.5 s at 0.125 s frames: still there after 19 frames, switched off (not destroyed) at the 20th.
  frames(19);
  EXPECT_TRUE(effects[0]->activeSelf());
  expectNear(effect.position(), giraffeStart + Vector3(0.0f, 1.0f, 2.0f), "it stays where the giraffe died");
  frame();
  EXPECT_FALSE(effects[0]->activeSelf());
  // Two more frames leave time for a late destroy to show before the copies are counted.
  frames(2);
  EXPECT_EQ(deathEffects().size(), 1u) << "effects are never destroyed";
}

// Two levels in one test: the first has an effect but an ordinary death, the second an attack but
// no effect. Three points of damage use up the default health in one call.
TEST_F(PlayerHit, AnOrdinaryDeathSpawnsNoEffectAndAnAttackWithoutOneIsLogged) {
  withDeathEffect(1.0f, Vector3(0.0f));
  loadLevel();
  player().DecreaseHealth(3);
  EXPECT_TRUE(deathEffects().empty());

  playerFields.erase("particlePrefab");
  LogCapture log(true);
  // The capture spans both the load and the attack, so a count of 1 means that the two together
  // report the missing prefab once.
  FaultCapture faults;
  loadLevel();
  player().OnDeath(true);
  EXPECT_EQ(faults.count("Player", "particlePrefab"), 1);
  EXPECT_FALSE(player().BIsAlive()) << "the death itself goes on";
}

TEST_F(PlayerHit, DeathInTheRunTurnsTheGiraffeIntoARagdoll) {
  nlohmann::json h = standardHead();
  // The head's collider starts as a trigger, otherwise the later check that death makes it solid
  // would pass without any change.
  h["components"][1]["isTrigger"] = true;
  headObject = h;
  giraffeComponents.push_back({{"type", "Animator"}});
  // The leg has its own rigidbody and collider and sits a level below the body, so the ragdoll
  // switch has to reach nested parts.
  bodyChildren.push_back({{"name", "Leg"},
                          {"transform", {{"position", {0.0, -0.5, 0.0}}}},
                          {"components",
                           {{{"type", "Rigidbody"}, {"useGravity", false}},
                            {{"type", "BoxCollider"}, {"size", {0.2, 1.0, 0.2}}}}}});
  loadLevel();
  Collider& bodyBox = *find("Giraffe/Body")->getComponent<Collider>();
  Collider& legBox = *find("Giraffe/Body/Leg")->getComponent<Collider>();
  Rigidbody& leg = *find("Giraffe/Body/Leg")->getComponent<Rigidbody>();
  Animator& anim = *find("Giraffe")->getComponent<Animator>();

  // The first frame switched the ragdoll off.
  EXPECT_FALSE(bodyBox.enabled());
  EXPECT_FALSE(legBox.enabled());
  EXPECT_FALSE(leg.detectCollisions());
  EXPECT_TRUE(leg.isKinematic());
  EXPECT_TRUE(headBody().isKinematic());
  EXPECT_TRUE(anim.enabled());
  const Vector3 headAtRest = head().position();
  frames(3);
  expectNear(head().position(), headAtRest, "the downward speed does nothing to a kinematic head");

  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  // All checks up to the event order follow without a frame in between: the switch to the ragdoll
  // is complete when the call returns. Bodies stop being kinematic, colliders and collision
  // detection come on, and the animator goes off so that it no longer drives the pose.
  player().DecreaseHealth(3);
  EXPECT_TRUE(bodyBox.enabled());
  EXPECT_TRUE(legBox.enabled());
  EXPECT_TRUE(leg.detectCollisions());
  EXPECT_FALSE(leg.isKinematic());
  EXPECT_FALSE(headBody().isKinematic());
  expectNear(headBody().velocity(), Vector3(0.0f, -15.0f, 0.0f), "the head drops");
  EXPECT_FALSE(anim.enabled());
  EXPECT_FALSE(find("Giraffe/Head")->getComponent<Collider>()->isTrigger()) << "the head is solid now";
  EXPECT_FALSE(find("Giraffe/Head/Jaw")->activeSelf()) << "the head's last but one child goes";
  EXPECT_EQ(watch.order(), (std::vector<std::string>{"OnHeadHit", "OnLose"}));
  EXPECT_FALSE(player().BCanDance());
}

// In the end level a death is the way to win: health and life end as usual, but the body stays
// animated and OnDance and OnWin take the place of OnLose.
TEST_F(PlayerHit, ADeathAfterTheFinishLineDancesAndWinsInsteadOfLosing) {
  playerFields["danceToWinDelay"] = 1.0;
  giraffeComponents.push_back({{"type", "Animator"}});
  loadLevel();
  player().BIsPlayingEndLevel(true);
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  // Event times are measured from the frame count at the hit, since loading may already have used
  // up frames.
  const int64_t hitFrame = engine().clock.frameCount();
  player().DecreaseHealth(3);
  EXPECT_FALSE(player().BIsAlive());
  EXPECT_TRUE(headBody().isKinematic()) << "no ragdoll";
  EXPECT_TRUE(find("Giraffe")->getComponent<Animator>()->enabled());
  EXPECT_FALSE(find("Giraffe/Head/Jaw")->activeSelf());
  // Twelve frames go past the win at the eighth, so a repeated or late event would break the exact
  // comparison below.
  frames(12);
  // The dance waits its zero delay to the next frame; the win follows 1 s (8 frames) after the death.
  const std::vector<HubWatcher::Seen> expected = {
      {"OnHeadHit", 3, hitFrame}, {"OnDance", 0, hitFrame + 1}, {"OnWin", 0, hitFrame + 8}};
  EXPECT_EQ(watch.seen(), expected);
  EXPECT_FALSE(player().BCanDance()) << "the win ends the dance";
  const Vector3 headAfterWin = head().localPosition();
  frames(3);
  expectNear(head().localPosition(), headAfterWin, "the head stops circling");
  EXPECT_EQ(watch.count("OnLose"), 0);
}

// Ten seconds at 0.125 s are 80 frames. One more frame is run, and the recorded frame number then
// tells whether the win came exactly on time.
TEST_F(PlayerHit, TheDefaultDanceBeforeTheWinLastsTenSeconds) {
  loadLevel();
  player().BIsPlayingEndLevel(true);
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  const int64_t deathFrame = engine().clock.frameCount();
  player().OnDeath(false);
  frames(81);
  ASSERT_EQ(watch.count("OnWin"), 1);
  EXPECT_EQ(watch.fires().back().frame, deathFrame + 80);
}

// The steps are not scaled to a fixed total, so the angle depends on the frame time. At 0.125 s
// the head ends 26.25 degrees from its start: -76.25, then +50.83 and +51.67. Changing the step
// formula changes where the head comes to rest.
TEST_F(PlayerHit, TheSwingAddsTheElapsedFractionToEachStepAndTurnsAboutTheGiraffesRightAxis) {
  loadLevel();
  // Turned a quarter: its right axis is world -z, so the swing is not about a world axis.
  giraffe().setRotation(eulerToRotation(Vector3(0.0f, 90.0f, 0.0f)));
  const Vector3 right = giraffe().right();
  const Vector3 pivot = find("Giraffe/HeadPivot")->transform().position();
  const Vector3 start = head().position();
  const Quaternion startRotation = head().rotation();
  // Rotates the head's original offset around the pivot. All steps share one axis, so their angles
  // can simply be added up and applied to the start position.
  auto swungBy = [&](float degrees) { return pivot + angleAxis(degrees, right) * (start - pivot); };

  // At 0.125 s frames the first swing is one step: 60/0.1 x 0.125 + 0.125/0.1 = 76.25 degrees
  // about -right. The second takes two: 50 + 0.125/0.15, then 50 + 0.25/0.15, about +right.
  player().DecreaseHealth(1);
  expectNear(head().position(), swungBy(-76.25f), "first swing, inside the hit", 1e-4f);
  const Quaternion afterFirst = head().rotation();
  const Quaternion expectedFirst = angleAxis(-76.25f, right) * startRotation;
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(afterFirst, expectedFirst)), 1.0f, 1e-5f) << "the head turns as well as moves";
  frame();
  expectNear(head().position(), swungBy(-76.25f + 50.0f + 0.125f / 0.15f), "second swing, first step", 1e-4f);
  frame();
  const Vector3 net = swungBy(-76.25f + 100.0f + 0.375f / 0.15f);
  expectNear(head().position(), net, "second swing, second step", 1e-4f);
  EXPECT_FALSE(headBody().detectCollisions());
  // This frame makes no step. It ends the hit, which sets the head's local rotation and switches
  // the collisions back on but leaves the position where the swing took it.
  frame();
  expectNear(head().position(), net, "the position is not put back", 1e-4f);
  expectNear(head().localEulerAngles(), Vector3(0.0f, 180.0f, 0.0f), "the head looks back at the end", 1e-3f);
  EXPECT_TRUE(headBody().detectCollisions());
}

// The first step is made inside the call, so a swing of n steps has its last one in frame n - 1
// and ends in frame n. At 60 Hz that is 6 + 9 = 15, at 0.125 s it is 1 + 2 = 3.
TEST_F(PlayerHit, TheSwingLastsWholeFramesAndItsEndRestoresTheHead) {
  struct Case {
    const char* name;
    float dt;
    int endsAfterFrames;  // counted from the hit, made between frames
  };
  // 60 Hz: 6 steps of the 0.1 s swing and 9 of the 0.15 s one; at 0.15 s a step each.
  const Case cases[] = {{"60 Hz", 1.0f / 60.0f, 15}, {"frames of 0.15 s", 0.15f, 2}, {"frames of 0.125 s", 0.125f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadLevel();
    engine().runFrame(c.dt);  // the first step reads the last frame's time
    player().DecreaseHealth(1);
    // Checks the frames before the last one, so a swing that ends too early fails here and one
    // that ends too late fails below.
    for (int f = 1; f < c.endsAfterFrames; ++f) {
      engine().runFrame(c.dt);
      ASSERT_FALSE(headBody().detectCollisions()) << "frame " << f;
    }
    engine().runFrame(c.dt);
    EXPECT_TRUE(headBody().detectCollisions());
    expectNear(head().localEulerAngles(), Vector3(0.0f, 180.0f, 0.0f), "set at the end", 1e-3f);
  }
}

// A fatal hit in the run leaves out the second swing and the final look back, but it must still
// switch the collisions on again. In the end level the same hit swings to its end like a harmless
// one.
TEST_F(PlayerHit, AFatalHitInTheRunEndsAfterTheFirstSwing) {
  struct Case {
    const char* name;
    int health;
    bool endLevel;
    int collisionsBackAfterFrames;
    bool lookingBack;  // the head set to (0, 180, 0)
  };
  const Case cases[] = {{"fatal in the run", 1, false, 1, false},
                        {"fatal in the end level", 1, true, 3, true},
                        {"not fatal", 2, false, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playerFields["maximumHealth"] = c.health;
    loadLevel();
    player().BIsPlayingEndLevel(c.endLevel);
    player().DecreaseHealth(1);
    // At this frame time the first swing is a single step made inside the call, so this is already
    // its final rotation.
    const Quaternion afterFirstSwing = head().rotation();
    for (int f = 1; f < c.collisionsBackAfterFrames; ++f) {
      frame();
      EXPECT_FALSE(headBody().detectCollisions()) << "frame " << f;
    }
    frame();
    EXPECT_TRUE(headBody().detectCollisions());
    if (c.lookingBack) {
      expectNear(head().localEulerAngles(), Vector3(0.0f, 180.0f, 0.0f), "the swing ran to its end", 1e-3f);
    } else {
      // Collisions were off until now, so nothing but the swing has turned the head.
      EXPECT_NEAR(std::abs(glm::dot(head().rotation(), afterFirstSwing)), 1.0f, 1e-5f) << "left as the first swing left it";
    }
  }
}

// The collision switch is a plain on and off, not a count of running swings. The hit that ends
// first turns collisions on for both, and the second one's end then sets them on again.
TEST_F(PlayerHit, OverlappingHitsEachRestoreCollisionsWhenTheyEnd) {
  loadLevel();
  player().DecreaseHealth(1);  // ends at the end of frame 3
  frame();
  player().DecreaseHealth(1);  // ends three frames later
  // These frames lead to the end of frame 3, where the first hit ends while the second still has
  // one frame to go.
  frames(2);
  EXPECT_TRUE(headBody().detectCollisions()) << "the first hit's end switches them on while the second swings";
  EXPECT_EQ(player().Health(), 1) << "a hit during a swing counts in full";
  frame();
  EXPECT_TRUE(headBody().detectCollisions());
}

// The toggle flips the current state, so its result depends on the effect having been switched off
// at the start.
TEST_F(PlayerHit, TheStunEffectToggles) {
  loadLevel();
  SceneObject& stun = *find("Giraffe/Head/Stun");
  ASSERT_FALSE(stun.activeSelf());
  player().ToggleStunParticle();
  EXPECT_TRUE(stun.activeSelf());
  player().ToggleStunParticle();
  EXPECT_FALSE(stun.activeSelf());
}

}  // namespace
}  // namespace tall
