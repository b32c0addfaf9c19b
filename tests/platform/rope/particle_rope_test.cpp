// The rope component: laid out between its pin objects, stepped with the physics step, its
// reports, and what it says about unusable level data.
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/scene.h"
#include "rope_scene_fixture.h"

#include <cmath>

namespace tall {
namespace {

using namespace rope_test;

// One rope between pins 2 apart at y = 2: the length asked for, the length the solver must end up
// with, and how deep the middle must hang. A restLength of 0 asks for the distance between the
// pins, here 2.
struct HangCase {
  const char* name;
  float restLength;
  float expectedLength;
  float minSag;  // of the middle below the pins
};
void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }

class ParticleRopeHangs : public RopeScene, public ::testing::WithParamInterface<HangCase> {};

TEST_P(ParticleRopeHangs, BetweenItsPinsWithinTwoPercentOfItsLength) {
  const HangCase& c = GetParam();
  ParticleRope& r = rope({0, 2, 0}, {2, 2, 0}, [&](ParticleRope& p) { p.restLength = c.restLength; });
  ASSERT_NE(r.solver(), nullptr);
  EXPECT_FLOAT_EQ(r.solver()->restLength(), c.expectedLength);
  frames(180);
  auto p = r.positions();
  ASSERT_EQ(p.size(), 30u);
  // The end particles sit on their pins exactly, so they are compared without a tolerance; the
  // length that the solver settles on gets one.
  EXPECT_EQ(p.front(), Vector3(0, 2, 0));
  EXPECT_EQ(p.back(), Vector3(2, 2, 0));
  EXPECT_NEAR(r.solver()->currentLength(), c.expectedLength, 0.02f * c.expectedLength);
  // Of 30 particles this is index 15. In the slack case it must be at y = 1.5 or lower; for the
  // taut rope the limit is the pins' own height, 2.
  EXPECT_LE(p[p.size() / 2].y, 2.0f - c.minSag) << "the rope hangs under gravity";
  EXPECT_TRUE(allFinite(*r.solver()));
}

INSTANTIATE_TEST_SUITE_P(ParticleRope, ParticleRopeHangs,
                         ::testing::Values(HangCase{"Slack", 3.0f, 3.0f, 0.5f},
                                           HangCase{"LengthFromThePins", 0.0f, 2.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves an object in every late tick, the way the run code places the head.
struct LateMover : Component {
  Handle<SceneObject> target;
  Vector3 perFrame{0.0f};
  // Runs after the fixed steps of the same frame, so a rope step meets the target where the frame
  // before left it.
  void onLateTick() override {
    if (SceneObject* t = target.get()) t->transform().translate(perFrame);
  }
};

TEST(ParticleRopeStepping, MovesOnlyAtFixedStepsTowardThePinPosesOfThatMoment) {
  // The game's fixed step of 0.02 s under frames of 1/60 s: some frames have no fixed step.
  World world;
  Clock clock;
  FrameLoop loop(world, clock);
  RopeSystem ropes(world, loop);
  clock.setFixedDeltaTime(0.02f);
  SceneObject& base = world.spawnObject("Base");
  SceneObject& head = world.spawnObject("Head");
  head.transform().setPosition({2, 0, 0});
  SceneObject& neck = world.createObject("Neck");
  ParticleRope& r = neck.addComponent<ParticleRope>();
  r.startPin = &base;
  r.endPin = &head;
  r.restLength = 2.5f;
  world.bringToLife(neck);
  LateMover& mover = world.spawnObject("Run").addComponent<LateMover>();
  mover.target = &head;
  // The head rises frame by frame. If it stood still, its places before and after the late tick
  // would be the same, and the test could not tell which of them the step saw.
  mover.perFrame = {0.0f, 0.01f, 0.0f};

  // With steps of 0.02 s and frames of about 0.0167 s, the time left over from one frame plus the
  // next stays under 0.04 s, so a frame has one step or none. That is why the number of frames
  // with a step can equal stepCount() at the end. Roughly ten of the sixty frames stay idle.
  int steps = 0;
  int idle = 0;
  for (int frame = 0; frame < 60; ++frame) {
    Vector3 headBefore = head.transform().position();
    std::vector<Vector3> before = snapshot(*r.solver());
    loop.runFrame(kFrame);
    if (loop.fixedStepsLastFrame() == 0) {
      ++idle;
      // Compared bit for bit, as even a tiny correction outside a fixed step would count as
      // movement.
      EXPECT_TRUE(sameBits(snapshot(*r.solver()), before)) << "frame " << frame;
    } else {
      ++steps;
      // The step saw the head where the previous frame's late tick put it, not where this one did.
      EXPECT_EQ(r.positions().back(), headBefore) << "frame " << frame;
      EXPECT_NE(r.positions().back(), head.transform().position());
    }
  }
  EXPECT_EQ(r.solver()->stepCount(), static_cast<std::uint64_t>(steps));
  EXPECT_GT(idle, 0);
  EXPECT_GT(steps, 0);
}

TEST_F(RopeScene, IsLaidStraightAgainWhenItComesBackAndStandsStillWhileInactive) {
  ParticleRope& r = rope({0, 0, 0}, {2, 0, 0});
  SceneObject& head = *r.endPin;
  ReportLog log;
  log.listen(r);
  frames(30);
  ASSERT_EQ(log.reports.size(), 30u);

  r.object().setActive(false);
  std::vector<Vector3> still = snapshot(*r.solver());
  // The pin moves from (2, 0, 0) to (0, 3, 0) while the rope is off. Its particles must not follow
  // until it is active again, when it is laid anew between the pins where they are then.
  head.transform().setPosition({0, 3, 0});
  frames(10);
  EXPECT_EQ(log.reports.size(), 30u) << "an inactive rope raises nothing";
  EXPECT_TRUE(sameBits(snapshot(*r.solver()), still));
  EXPECT_TRUE(ropes.ropes().empty());

  r.object().setActive(true);
  // Straight from base to head at once, before any step.
  auto p = r.positions();
  for (size_t i = 0; i < p.size(); ++i) {
    float f = static_cast<float>(i) / static_cast<float>(p.size() - 1);
    EXPECT_TRUE(approxEqual(p[i], Vector3(0, 3 * f, 0), 1e-5f)) << i;
  }
  // The pins are 3 apart by now, but the length of 2 was fixed at the first start and is not
  // measured again.
  EXPECT_FLOAT_EQ(r.solver()->restLength(), 2.0f) << "the length taken when the rope first ran stays";
  frame();
  EXPECT_EQ(log.reports.size(), 31u);
}

TEST_F(RopeScene, HandlersFollowTheHubsRuleAndMayComeBeforeTheSolver) {
  SceneObject& base = object("Base", {0, 0, 0});
  SceneObject& head = object("Head", {2, 0, 0});
  SceneObject& neck = world.createObject("Neck");
  ParticleRope& r = neck.addComponent<ParticleRope>();
  r.startPin = &base;
  r.endPin = &head;
  EXPECT_TRUE(r.positions().empty());
  EXPECT_EQ(r.subscribeCollision({}), 0);

  std::vector<std::string> calls;
  int second = 0;
  int third = 0;
  // This handler changes the list while a report is going round. It captures second by reference,
  // since that id is assigned after this subscription; no report comes in between, as the neck is
  // brought to life later.
  r.subscribeCollision([&](const RopeCollisionReport& report) {
    calls.push_back("first@" + std::to_string(report.step));
    if (report.step == 1) {
      r.unsubscribeCollision(second);
      third = r.subscribeCollision(
          [&](const RopeCollisionReport& later) { calls.push_back("third@" + std::to_string(later.step)); });
    }
  });
  second = r.subscribeCollision(
      [&](const RopeCollisionReport& report) { calls.push_back("second@" + std::to_string(report.step)); });
  world.bringToLife(neck);
  frames(2);
  // Removed during report 1: still heard it. Added during report 1: first heard report 2.
  EXPECT_EQ(calls, (std::vector<std::string>{"first@1", "second@1", "first@2", "third@2"}));
  r.unsubscribeCollision(third);
  frame();
  EXPECT_EQ(calls.back(), "first@3");
}

// The spoil function makes one thing unusable on an otherwise good rope, so that the message can
// be tied to it.
struct BadRopeCase {
  const char* name;
  std::function<void(ParticleRope&)> spoil;
  const char* message;
};
void PrintTo(const BadRopeCase& c, std::ostream* os) { *os << c.name; }

class BadRope : public RopeScene, public ::testing::WithParamInterface<BadRopeCase> {};

TEST_P(BadRope, IsNotLaidOutAndSaysWhichFieldIsWrong) {
  const BadRopeCase& c = GetParam();
  LogCapture captured(true);
  ParticleRope& r = rope({0, 0, 0}, {2, 0, 0}, c.spoil);
  ReportLog log;
  log.listen(r);
  frames(3);
  EXPECT_EQ(r.solver(), nullptr);
  EXPECT_TRUE(r.positions().empty());
  EXPECT_TRUE(log.reports.empty());
  // Three frames and a single line: the rope is not reported anew frame after frame.
  EXPECT_EQ(captured.count(c.message), 1) << ::testing::PrintToString(captured.lines());
}

// Expected texts begin with the object and the field; where the rest is left off, the allowed
// range is not checked. NaN needs a case of its own because ordered comparisons with it are false,
// so a check like damping < 0 would let it through. Pins in one place matter when the length is to
// be taken from them, as it would be 0.
INSTANTIATE_TEST_SUITE_P(
    ParticleRope, BadRope,
    ::testing::Values(
        BadRopeCase{"OneParticle", [](ParticleRope& r) { r.particleCount = 1; },
                    "Neck ParticleRope.particleCount: expected an integer from 2 to 1024, got 1"},
        BadRopeCase{"NegativeRadius", [](ParticleRope& r) { r.radius = -0.1f; }, "Neck ParticleRope.radius: expected"},
        BadRopeCase{"NoSubSteps", [](ParticleRope& r) { r.subSteps = 0; }, "Neck ParticleRope.subSteps: expected"},
        BadRopeCase{"NaNDamping", [](ParticleRope& r) { r.damping = std::nanf(""); },
                    "Neck ParticleRope.damping: expected"},
        BadRopeCase{"NegativeLength", [](ParticleRope& r) { r.restLength = -2.0f; },
                    "Neck ParticleRope.restLength: expected 0 (the distance between the pins) or"},
        BadRopeCase{"LengthFromPinsInOnePlace",
                    [](ParticleRope& r) { r.endPin->transform().setPosition(r.startPin->transform().position()); },
                    "Neck ParticleRope.restLength: 0 takes the distance between the pins, but NeckBase and NeckHead"},
        BadRopeCase{"NoStartPin", [](ParticleRope& r) { r.startPin = nullptr; },
                    "Neck ParticleRope.startPin: expected an object, found none"},
        BadRopeCase{"NoEndPin", [](ParticleRope& r) { r.endPin = nullptr; },
                    "Neck ParticleRope.endPin: expected an object, found none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RopeScene, APinThatIsDestroyedLeavesItsEndWhereItWas) {
  LogCapture captured(true);
  ParticleRope& r = rope({0, 0, 0}, {2, 0, 0});
  frames(5);
  Vector3 end = r.positions().back();
  world.destroy(*r.endPin);
  frames(20);
  EXPECT_EQ(r.positions().back(), end);
  // 5 steps with the pin and 20 without: the rope goes on being stepped, its end is held at the
  // last place, and the loss is reported once.
  EXPECT_EQ(r.solver()->stepCount(), 25u);
  EXPECT_EQ(captured.count("Neck ParticleRope.endPin: the object is gone"), 1);
}

TEST_F(RopeScene, ARopeSwitchedByAnotherRopesHandlerSkipsThatStep) {
  ParticleRope& a = rope({0, 0, 0}, {2, 0, 0}, {}, "A");
  ParticleRope& b = rope({0, 0, 1}, {2, 0, 1}, {}, "B");
  ReportLog logB;
  logB.listen(b);
  bool reactivate = false;
  int armed = 0;
  a.subscribeCollision([&](const RopeCollisionReport&) {
    // Acts once per arming: at 1 it goes on and leaves 0, and later calls count on below zero and
    // return.
    if (armed-- != 1) return;
    b.object().setActive(false);
    if (reactivate) b.object().setActive(true);
  });
  // b is stepped after a. Switched off in the middle of that step it has to miss it, and coming
  // back at once does not win the step back. In the following frame it adds one report if it was
  // switched on again, and none if not.
  for (bool comesBack : {true, false}) {
    reactivate = comesBack;
    size_t before = logB.reports.size();
    armed = 1;
    frame();
    EXPECT_EQ(logB.reports.size(), before) << "b is later in the order, but was switched during the step";
    frame();
    EXPECT_EQ(logB.reports.size(), before + (comesBack ? 1 : 0));
    b.object().setActive(true);
  }
  EXPECT_EQ(ropes.ropes(), (std::vector<ParticleRope*>{&a, &b}));
}

TEST(RopeSystemLife, TakesInComponentsThatCameAliveBeforeItAndLetsThemGoWhenItEnds) {
  World world;
  Clock clock;
  FrameLoop loop(world, clock);
  clock.setFixedDeltaTime(kFrame);
  SceneObject& base = world.spawnObject("Base");
  SceneObject& head = world.spawnObject("Head");
  head.transform().setPosition({2, 0, 0});
  SceneObject& neck = world.createObject("Neck");
  ParticleRope& r = neck.addComponent<ParticleRope>();
  r.startPin = &base;
  r.endPin = &head;
  straightAndWeightless(r);
  world.bringToLife(neck);
  SceneObject& ball = world.spawnObject("Ball");
  ball.transform().setPosition(kOnTheRope);
  ball.addComponent<SphereCollider>().setRadius(kOnTheRopeRadius);
  RopeCollider& rc = ball.addComponent<RopeCollider>();
  ReportLog log;
  log.listen(r);
  {
    RopeSystem ropes(world, loop);
    EXPECT_EQ(RopeSystem::of(world), &ropes);
    // Both components came alive before the system existed, so it must pick them up on
    // construction instead of waiting for them to announce themselves.
    EXPECT_EQ(ropes.ropes(), std::vector<ParticleRope*>{&r});
    EXPECT_EQ(ropes.colliders(), std::vector<RopeCollider*>{&rc});
    loop.runFrame(kFrame);
    ASSERT_EQ(log.reports.size(), 1u);
    ASSERT_FALSE(log.last().empty());
    EXPECT_EQ(r.colliderOf(log.last().front().other), &rc);
  }
  // The system ended with the block above. It must let go of its components, and an id from an old
  // report no longer leads to a collider, even though the collider itself is still alive.
  EXPECT_EQ(RopeSystem::of(world), nullptr);
  EXPECT_FALSE(rc.registered());
  EXPECT_EQ(r.colliderOf(log.last().front().other), nullptr);
  loop.runFrame(kFrame);
  EXPECT_EQ(log.reports.size(), 1u) << "no system, no steps";
  // The components switch off and are destroyed with no system to tell.
  ball.setActive(false);
  world.destroy(neck);
  loop.runFrame(kFrame);
}

TEST(RopeComponents, LoadFromASceneFileWithTheirFields) {
  World world;
  ComponentRegistry registry;
  registerPhysicsComponents(registry);
  registerRopeComponents(registry);
  TemplateLibrary templates("/nonexistent-assets", registry, world.layers());
  const ComponentType* type = registry.find("ParticleRope");
  ASSERT_NE(type, nullptr);
  // The exact list, in order: adding, renaming or moving a field shows up here.
  EXPECT_EQ(type->fieldNames(), (std::vector<std::string>{"startPin", "endPin", "particleCount", "radius", "subSteps",
                                                          "iterations", "contactOffset", "damping", "gravity",
                                                          "restLength"}));
  EXPECT_TRUE(type->field("startPin")->isRequired());
  EXPECT_TRUE(type->field("endPin")->isRequired());
  ASSERT_NE(registry.find("RopeCollider"), nullptr);

  SceneLoadResult loaded = loadSceneText(R"({"name": "Ropes", "objects": [
    {"name": "Giraffe", "children": [
      {"name": "Base", "transform": {"position": [0, 1, 0]}},
      {"name": "Head", "transform": {"position": [0, 4, 0]}},
      {"name": "Neck", "components": [{"type": "ParticleRope", "startPin": "Giraffe/Base", "endPin": "Giraffe/Head",
        "particleCount": 12, "radius": 0.1, "subSteps": 4, "iterations": 3, "contactOffset": 0.05,
        "damping": 1.5, "gravity": [0, -5, 0], "restLength": 3.5}]}]},
    {"name": "Branch", "components": [{"type": "CapsuleCollider", "radius": 0.1}, {"type": "RopeCollider"}]}]})",
                                         "scenes/ropes.json", world, registry, templates);
  ASSERT_TRUE(loaded.ok()) << loaded.errorText();
  ParticleRope* r = world.findFirstActive<ParticleRope>();
  ASSERT_NE(r, nullptr);
  // This test has no RopeSystem and runs no frame. The solver is there all the same, since it is
  // built when the rope comes alive; it is the stepping that needs the system.
  ASSERT_NE(r->solver(), nullptr);
  // The scene's names differ from the solver's in places: radius becomes particleRadius and
  // subSteps becomes substeps.
  const RopeSettings& s = r->solver()->settings();
  EXPECT_EQ(s.particleCount, 12);
  EXPECT_FLOAT_EQ(s.particleRadius, 0.1f);
  EXPECT_EQ(s.substeps, 4);
  EXPECT_EQ(s.iterations, 3);
  EXPECT_FLOAT_EQ(s.contactOffset, 0.05f);
  EXPECT_FLOAT_EQ(s.damping, 1.5f);
  EXPECT_EQ(s.gravity, Vector3(0, -5, 0));
  EXPECT_FLOAT_EQ(s.restLength, 3.5f);
  EXPECT_EQ(r->positions().front(), Vector3(0, 1, 0));
  EXPECT_EQ(r->positions().back(), Vector3(0, 4, 0));
  EXPECT_NE(world.findFirstActive<RopeCollider>(), nullptr);

  SceneLoadResult refused = loadSceneText(R"({"objects": [{"name": "Head"},
    {"name": "Neck", "components": [{"type": "ParticleRope", "endPin": "Head"}]}]})",
                                          "scenes/pinless.json", world, registry, templates);
  ASSERT_FALSE(refused.ok());
  // startPin is a required field, so leaving it out refuses the scene at load; a pin cleared in
  // code is reported when the rope comes alive.
  EXPECT_NE(refused.errorText().find("ParticleRope.startPin"), std::string::npos) << refused.errorText();
}

}  // namespace
}  // namespace tall
