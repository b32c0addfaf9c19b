/*
 * Tests a two-bone leg constraint on a real world and frame loop. build() makes the leg,
 * reachFor() places the target and runs one frame, and the checks then read the joints back from
 * the transforms. Poses persist between frames, so a solve starts from the bones the previous one
 * left; tests that need a fresh leg clear the world and build again. The recurring checks are that
 * the hoof lands on a target within reach, that the bones keep their lengths and that the knee
 * bends to the expected side.
 */
#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tall {
namespace {

// The hoof can be at most 1.2 + 0.9 = 2.1 from the hip and no nearer than 1.2 - 0.9 = 0.3.
constexpr float kThigh = 1.2f;
constexpr float kShin = 0.9f;

std::string str(Vector3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Moves a transform in its late tick, as the run moves the giraffe after the feet were placed.
struct LateMover : Component {
  std::function<void()> move;
  void onLateTick() override {
    if (move) move();
  }
};

// A leg hanging from a hip at (0, 2, 0): Hip (the constraint) / Thigh / Shin / Hoof, straight down
// at rest, with the target and the pole as separate roots. Frames run through the real loop.
struct TwoBoneIKTest : ::testing::Test {
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  ComponentRegistry registry;
  LogCapture log{true};
  // These point at objects the world owns. After world.clear() they are stale until build() sets
  // them again.
  SceneObject* hip = nullptr;
  SceneObject* thigh = nullptr;
  SceneObject* shin = nullptr;
  SceneObject* hoof = nullptr;
  SceneObject* target = nullptr;
  SceneObject* pole = nullptr;
  TwoBoneIK* ik = nullptr;

  // The constraint needs the loop as well as the registry: it is solved as part of a frame, while
  // the registry lets scene files name it.
  TwoBoneIKTest() { installTwoBoneIK(registry, loop); }

  // Builds the leg; `thighLength` and `shinLength` place the joints, `withPole` adds a pole ahead.
  void build(float thighLength = kThigh, float shinLength = kShin, bool withPole = true) {
    hip = &world.createObject("Hip");
    hip->transform().setPosition({0.0f, 2.0f, 0.0f});
    // Thigh gets no offset, so its joint coincides with the hip; Shin and Hoof each hang one bone
    // length below their parent.
    thigh = &world.createObject("Thigh", &hip->transform());
    shin = &world.createObject("Shin", &thigh->transform());
    shin->transform().setLocalPosition({0.0f, -thighLength, 0.0f});
    hoof = &world.createObject("Hoof", &shin->transform());
    hoof->transform().setLocalPosition({0.0f, -shinLength, 0.0f});
    target = &world.createObject("Target");
    pole = &world.createObject("Pole");
    pole->transform().setPosition({0.0f, 1.5f, 5.0f});
    ik = &hip->addComponent<TwoBoneIK>();
    ik->upper = thigh;
    ik->lower = shin;
    ik->end = hoof;
    ik->target = target;
    if (withPole) ik->pole = pole;
    world.bringToLife(*hip);
    world.bringToLife(*target);
    world.bringToLife(*pole);
  }

  void frame() { loop.runFrame(0.125f); }
  void reachFor(Vector3 t) {
    target->transform().setPosition(t);
    frame();
  }
  Vector3 hipAt() const { return thigh->transform().position(); }
  Vector3 kneeAt() const { return shin->transform().position(); }
  Vector3 hoofAt() const { return hoof->transform().position(); }

  void expectLengthsKept(float thighLength = kThigh, float shinLength = kShin) {
    EXPECT_NEAR(glm::distance(hipAt(), kneeAt()), thighLength, 1e-4f) << "thigh";
    EXPECT_NEAR(glm::distance(kneeAt(), hoofAt()), shinLength, 1e-4f) << "shin";
  }
};

TEST_F(TwoBoneIKTest, TheHoofReachesEveryTargetWithinReachAndTheBonesKeepTheirLengths) {
  build();
  const Vector3 targets[] = {
      {0.0f, 0.5f, 0.3f},    // just short of straight, ahead
      {0.0f, 1.0f, -0.5f},   // behind the hip
      {0.8f, 1.2f, 0.4f},    // off to the side
      {0.0f, 2.0f, 1.5f},    // level with the hip
      {0.0f, 3.2f, 0.2f},    // above it
      {0.0f, 1.65f, 0.0f},   // close in: the knee nearly folds (|1.2 - 0.9| = 0.3 is the limit)
      {-0.3f, 0.2f, -0.4f},  // then back out again, far from the last pose
  };
  for (Vector3 t : targets) {
    SCOPED_TRACE("target " + str(t));
    reachFor(t);
    EXPECT_LT(glm::distance(hoofAt(), t), 1e-3f) << "hoof at " << str(hoofAt());
    expectLengthsKept();
  }
}

TEST_F(TwoBoneIKTest, AWanderingTargetIsFollowedFrameAfterFrameWithoutDrift) {
  build();
  for (int i = 0; i < 400; ++i) {
    const float a = 0.05f * static_cast<float>(i);
    // At least 1.17 and at most 1.88 from the hip, inside the 0.3 to 2.1 range, so the hoof can
    // reach it on every frame.
    const Vector3 t(0.4f * std::sin(a), 0.6f + 0.3f * std::cos(1.3f * a), 0.8f * std::cos(a));
    reachFor(t);
    ASSERT_LT(glm::distance(hoofAt(), t), 1e-3f) << "frame " << i;
  }
  expectLengthsKept();
  // 7 below the hip is out of reach, so the leg must straighten downwards with the knee at 2 - 1.2
  // = 0.8. Error piled up over the 400 solves would show here.
  reachFor({0.0f, -5.0f, 0.0f});
  EXPECT_LT(glm::distance(kneeAt(), Vector3(0.0f, 2.0f - kThigh, 0.0f)), 1e-4f) << "back to the straight pose";
}

TEST_F(TwoBoneIKTest, ATargetOutOfReachGetsTheStraightLegPointedAtIt) {
  build();
  // The first three are well beyond 2.1 (5, about 4.5 and about 4.7 away). The last lies right at
  // the limit: the knee belongs at (0, 2, 1.2) and the hoof at (0, 2, 2.1).
  const Vector3 targets[] = {{0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, 4.0f}, {3.0f, 5.0f, -2.0f}, {0.0f, 2.0f, 2.1f}};
  for (Vector3 t : targets) {
    SCOPED_TRACE("target " + str(t));
    reachFor(t);
    const Vector3 dir = glm::normalize(t - hipAt());
    EXPECT_LT(glm::distance(kneeAt(), hipAt() + dir * kThigh), 1e-4f) << "knee at " << str(kneeAt());
    EXPECT_LT(glm::distance(hoofAt(), hipAt() + dir * (kThigh + kShin)), 1e-4f) << "hoof at " << str(hoofAt());
  }
}

TEST_F(TwoBoneIKTest, TheKneeBendsTowardsThePoleAndStaysInThePlaneThroughIt) {
  build();
  // About 1.22 from the hip, well short of 2.1, so the knee has to stand about 0.83 off the
  // hip-target line and its side can be measured.
  const Vector3 t(0.0f, 0.8f, 0.2f);
  const Vector3 poles[] = {
      {0.0f, 1.5f, 5.0f},    // ahead: a giraffe's front knee
      {0.0f, 1.5f, -5.0f},   // behind: the other way
      {4.0f, 1.0f, 0.0f},    // to the right
      {-4.0f, 1.4f, 0.0f},   // to the left
      {2.0f, 1.2f, -2.0f},   // in between
      {0.0f, 1.4f, 0.35f},   // close, just off the line
  };
  for (Vector3 p : poles) {
    SCOPED_TRACE("pole " + str(p));
    pole->transform().setPosition(p);
    reachFor(t);
    EXPECT_LT(glm::distance(hoofAt(), t), 1e-3f);
    const Vector3 line = glm::normalize(t - hipAt());
    // Removing the part along the hip-target line leaves the sideways directions of knee and pole.
    // If they agree, the knee lies in the plane through the pole and on the pole's side; a dot
    // above 0.9999 allows less than one degree between them.
    const Vector3 kneeSide = projectOnPlane(kneeAt() - hipAt(), line);
    const Vector3 poleSide = projectOnPlane(p - hipAt(), line);
    EXPECT_GT(glm::length(kneeSide), 0.1f) << "the knee bends";
    EXPECT_GT(glm::dot(glm::normalize(kneeSide), glm::normalize(poleSide)), 0.9999f)
        << "knee at " << str(kneeAt());
    expectLengthsKept();
  }
}

TEST_F(TwoBoneIKTest, WithoutAPoleABentRestPoseKeepsItsBendSide) {
  build(kThigh, kShin, /*withPole=*/false);
  // Rest pose bent forward at the knee: the shin hangs back from a thigh tilted forward.
  thigh->transform().setLocalEulerAngles({-20.0f, 0.0f, 0.0f});
  // Local angles add up along the chain: the shin ends at -20 + 40 = 20 degrees about x.
  shin->transform().setLocalEulerAngles({40.0f, 0.0f, 0.0f});
  const Vector3 restKneeSide = projectOnPlane(kneeAt() - hipAt(), glm::normalize(hoofAt() - hipAt()));
  ASSERT_GT(glm::length(restKneeSide), 0.1f);
  const Vector3 targets[] = {{0.0f, 0.6f, 0.0f}, {0.0f, 0.9f, 0.3f}, {0.0f, 1.2f, -0.2f}};
  for (Vector3 t : targets) {
    SCOPED_TRACE("target " + str(t));
    reachFor(t);
    EXPECT_LT(glm::distance(hoofAt(), t), 1e-3f);
    const Vector3 kneeSide = projectOnPlane(kneeAt() - hipAt(), glm::normalize(t - hipAt()));
    // Only the sign is checked: the hip-target line differs per target, so the two sideways
    // directions need not match exactly.
    EXPECT_GT(glm::dot(kneeSide, restKneeSide), 0.0f) << "knee at " << str(kneeAt());
  }
}

TEST_F(TwoBoneIKTest, DegenerateChainsAndTargetsGiveFiniteBonesOfTheRightLengths) {
  struct Case {
    const char* what;
    float thigh;
    float shin;
    Vector3 target;
    Vector3 pole;
  };
  // These bring zeros to the places where a solver may divide or normalise: no hip-target
  // distance, no bone length, or a pole with no sideways part. With the hip at (0, 2, 0) and the
  // target at (0, 0.8, 0), a pole at the origin is on the same vertical line. The loop asks for
  // finite transforms and kept lengths, not for an exact reach.
  const Case cases[] = {
      {"target on the hip", kThigh, kShin, {0.0f, 2.0f, 0.0f}, {0.0f, 1.5f, 5.0f}},
      {"target a hair off the hip", kThigh, kShin, {0.0f, 2.0f, 1e-7f}, {0.0f, 1.5f, 5.0f}},
      {"pole on the hip-target line", kThigh, kShin, {0.0f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {"pole on the hip", kThigh, kShin, {0.0f, 0.8f, 0.0f}, {0.0f, 2.0f, 0.0f}},
      {"zero-length thigh", 0.0f, kShin, {0.0f, 1.0f, 0.5f}, {0.0f, 1.5f, 5.0f}},
      {"zero-length shin", kThigh, 0.0f, {0.0f, 1.0f, 0.5f}, {0.0f, 1.5f, 5.0f}},
      {"both bones zero", 0.0f, 0.0f, {0.0f, 1.0f, 0.5f}, {0.0f, 1.5f, 5.0f}},
      {"equal bones, target on the hip", 1.0f, 1.0f, {0.0f, 2.0f, 0.0f}, {0.0f, 1.5f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.clear();
    build(c.thigh, c.shin);
    pole->transform().setPosition(c.pole);
    reachFor(c.target);
    reachFor(c.target);  // and again from the pose the first solve left
    for (SceneObject* o : {thigh, shin, hoof}) {
      const Quaternion q = o->transform().rotation();
      EXPECT_TRUE(finite(o->transform().position()) && std::isfinite(q.w) && std::isfinite(q.x) &&
                  std::isfinite(q.y) && std::isfinite(q.z))
          << o->name();
    }
    expectLengthsKept(c.thigh, c.shin);
  }
  // A zero-length bone still lets the other one point at the target.
  world.clear();
  // With no thigh the knee sits on the hip and the reach is 0.9. The target is about 1.12 away, so
  // the shin must point straight at it.
  build(0.0f, kShin);
  reachFor({0.0f, 1.0f, 0.5f});
  EXPECT_LT(glm::distance(hoofAt(), hipAt() + glm::normalize(Vector3(0.0f, -1.0f, 0.5f)) * kShin), 1e-4f);
}

TEST_F(TwoBoneIKTest, WeightBlendsFromTheRestPoseToTheReach) {
  const Vector3 t(0.0f, 1.0f, 0.6f);
  const Vector3 restHoof(0.0f, 2.0f - kThigh - kShin, 0.0f);
  struct Case {
    float weight;
    bool atRest;
    bool atTarget;
  };
  // Weights outside 0 to 1 act like the nearest end: -1 leaves the rest pose and 3 reaches fully.
  // At 0.5 the hoof must be at neither place.
  const Case cases[] = {{0.0f, true, false}, {-1.0f, true, false}, {0.5f, false, false}, {1.0f, false, true},
                        {3.0f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("weight " + std::to_string(c.weight));
    world.clear();
    build();
    ik->weight = c.weight;
    reachFor(t);
    EXPECT_EQ(glm::distance(hoofAt(), restHoof) < 1e-4f, c.atRest) << "hoof at " << str(hoofAt());
    EXPECT_EQ(glm::distance(hoofAt(), t) < 1e-3f, c.atTarget) << "hoof at " << str(hoofAt());
    // Holds at half weight too, which a plain mix of rest and solved joint positions would not
    // give.
    expectLengthsKept();
  }
}

TEST_F(TwoBoneIKTest, TargetsAndRootsMovedInLateTicksAreReachedInTheSameFrame) {
  build();
  // Both movers become active after the constraint, so their late ticks come after anything the
  // constraint could have done in a late tick of its own.
  SceneObject& movers = world.createObject("Movers");
  LateMover& moveTarget = movers.addComponent<LateMover>();
  moveTarget.move = [this] { target->transform().translate({0.0f, 0.0f, 0.05f}); };
  LateMover& moveHip = movers.addComponent<LateMover>();
  moveHip.move = [this] { hip->transform().translate({0.1f, 0.0f, 0.0f}); };
  world.bringToLife(movers);
  target->transform().setPosition({0.0f, 0.9f, 0.0f});
  for (int i = 0; i < 8; ++i) {
    frame();
    // A solve made before these late ticks would miss by about 0.11: the hip's 0.1 in x and the
    // target's 0.05 in z combined.
    ASSERT_LT(glm::distance(hoofAt(), target->transform().position()), 1e-3f) << "frame " << i;
  }
  EXPECT_NEAR(hipAt().x, 0.8f, 1e-4f) << "the hip did move";
}

TEST_F(TwoBoneIKTest, AnInactiveTargetOrADisabledConstraintLeavesTheBonesWhereTheyAre) {
  build();
  reachFor({0.0f, 1.0f, 0.6f});
  const Vector3 posed = hoofAt();
  target->setActive(false);
  // The target moves while inactive. The bones must keep the last solved pose, neither following
  // it nor returning to rest.
  reachFor({0.0f, 0.2f, -0.5f});
  EXPECT_LT(glm::distance(hoofAt(), posed), 1e-6f) << "inactive target";
  target->setActive(true);
  ik->setEnabled(false);
  reachFor({0.0f, 0.2f, -0.5f});
  EXPECT_LT(glm::distance(hoofAt(), posed), 1e-6f) << "disabled constraint";
  ik->setEnabled(true);
  frame();
  EXPECT_LT(glm::distance(hoofAt(), Vector3(0.0f, 0.2f, -0.5f)), 1e-3f) << "enabled again";
}

TEST_F(TwoBoneIKTest, AChainThatIsNotOneBranchIsReportedOnceAndLeftAlone) {
  struct Case {
    const char* what;
    // Takes the test as an argument, so the lambdas in the table need no capture and act on the
    // leg built for their round.
    std::function<void(TwoBoneIKTest&)> spoil;
    const char* logged;
  };
  const Case cases[] = {
      {"lower beside upper", [](TwoBoneIKTest& f) { f.shin->transform().setParent(&f.hip->transform()); },
       "lower (Hip/Shin) is not below upper (Hip/Thigh)"},
      {"end beside lower",
       [](TwoBoneIKTest& f) { f.hoof->transform().setParent(&f.thigh->transform()); },
       "end (Hip/Thigh/Hoof) is not below lower (Hip/Thigh/Shin)"},
      {"no target", [](TwoBoneIKTest& f) { f.ik->target = nullptr; }, "must all be set"},
      {"target destroyed",
       [](TwoBoneIKTest& f) {
         f.world.destroy(*f.target);
         // The destruction has to be complete before the next frame; the constraint's target is
         // then expected to read as unset.
         f.world.flushDestroyed();
       },
       "must all be set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.clear();
    log.clear();
    build();
    c.spoil(*this);
    const Vector3 before = hoofAt();
    frame();
    // A second frame meets the same broken chain and must add no second report.
    frame();
    EXPECT_LT(glm::distance(hoofAt(), before), 1e-6f);
    int reports = 0;
    for (const std::string& line : log.lines()) {
      if (line.find("TwoBoneIK on Hip: ") == 0 && line.find(c.logged) != std::string::npos) ++reports;
    }
    EXPECT_EQ(reports, 1) << (log.lines().empty() ? std::string("nothing logged") : log.lines().back());
  }
}

TEST_F(TwoBoneIKTest, ALegFromASceneFileReachesItsTargetAndOneWithoutItsEndIsRefusedByName) {
  TemplateLibrary templates(TALL_SOURCE_DIR "/assets", registry, world.layers());
  // One text serves both loads: %END% becomes the end entry with its own trailing comma, or
  // nothing. Foot and Knee come after the leg that names them, so references must be able to point
  // forward.
  const std::string leg = R"({"objects": [
    {"name": "Leg", "transform": {"position": [0, 2, 0]},
     "components": [{"type": "TwoBoneIK", "upper": "Leg/Thigh", "lower": "Leg/Thigh/Shin",
                     %END% "target": "Foot", "pole": "Knee", "weight": 1}],
     "children": [{"name": "Thigh", "children": [
       {"name": "Shin", "transform": {"position": [0, -1, 0]}, "children": [
         {"name": "Hoof", "transform": {"position": [0, -1, 0]}}]}]}]},
    {"name": "Foot", "transform": {"position": [0, 0.5, 0.5]}},
    {"name": "Knee", "transform": {"position": [0, 1, 3]}}]})";
  auto withEnd = [&](const std::string& end) {
    std::string s = leg;
    s.replace(s.find("%END%"), 5, end);
    return s;
  };
  const SceneLoadResult good = loadSceneText(withEnd(R"("end": "Leg/Thigh/Shin/Hoof",)"), "scenes/leg.json", world,
                                             registry, templates);
  ASSERT_TRUE(good.ok()) << good.errorText();
  frame();
  // The target is about 1.58 from the hip, within the reach of 2 that the two bones of length 1
  // give.
  EXPECT_LT(glm::distance(world.find("Leg/Thigh/Shin/Hoof")->transform().position(), Vector3(0.0f, 0.5f, 0.5f)),
            1e-3f);
  // Bent towards the pole, the knee stands at about z = 0.83.
  EXPECT_GT(world.find("Leg/Thigh/Shin")->transform().position().z, 0.1f) << "the knee points at the pole";

  world.clear();
  const SceneLoadResult bad = loadSceneText(withEnd(""), "scenes/leg.json", world, registry, templates);
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.errorText().find("scenes/leg.json"), std::string::npos) << bad.errorText();
  EXPECT_NE(bad.errorText().find("end"), std::string::npos) << bad.errorText();
  // The world was cleared before this load, so a count of zero means the refused scene left no
  // objects behind.
  EXPECT_EQ(world.objectCount(), 0u);
}

}  // namespace
}  // namespace tall
