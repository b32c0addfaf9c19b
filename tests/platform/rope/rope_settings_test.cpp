// Settings and step arguments the solver must refuse, saying what was wrong.
#include "rope_test_rig.h"

namespace tall {
namespace {

using namespace rope_test;

// Checks that the solver turns down bad input when it is created, when it is stepped and when its
// damping is set. Two tables drive most of this: one spoils a single field of the neck settings,
// the other gives step() one bad argument, and each row runs as its own named test. A refused
// creation must say what was wrong, while a refused step or damping must leave the earlier state
// in place.
struct BadSettings {
  const char* name;
  void (*spoil)(RopeSettings&);
  const char* field;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadSettings. Without it a failing row would be printed as raw bytes, pointers included.
void PrintTo(const BadSettings& c, std::ostream* os) { *os << c.name; }

class RopeBadSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(RopeBadSettings, AreRefusedWithTheFieldNamed) {
  RopeSettings s = neckSettings();
  GetParam().spoil(s);
  std::string error;
  EXPECT_FALSE(RopeSolver::create(s, {0, 0, 0}, {1, 0, 0}, &error).has_value());
  // Only the field's name is looked for, so the rest of the message can be reworded freely.
  EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
  // create() must hand back the validator's own text, which keeps the two from drifting apart.
  EXPECT_EQ(validateRopeSettings(s), error);
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in spoil. NaN
// gets its own rows because every ordered comparison with it is false, so a test like "x <= 0"
// would let it through. Row names must be unique and free of spaces, as they become part of the
// test name.
INSTANTIATE_TEST_SUITE_P(
    RopeSolver, RopeBadSettings,
    ::testing::Values(BadSettings{"OneParticle", [](RopeSettings& s) { s.particleCount = 1; }, "particleCount"},
                      BadSettings{"HugeCount", [](RopeSettings& s) { s.particleCount = 1 << 30; }, "particleCount"},
                      BadSettings{"ZeroLength", [](RopeSettings& s) { s.restLength = 0.0f; }, "restLength"},
                      BadSettings{"NanLength", [](RopeSettings& s) { s.restLength = NAN; }, "restLength"},
                      BadSettings{"NoThickness", [](RopeSettings& s) { s.particleRadius = 0.0f; }, "particleRadius"},
                      BadSettings{"NanGravity", [](RopeSettings& s) { s.gravity.y = NAN; }, "gravity"},
                      BadSettings{"NegativeDamping", [](RopeSettings& s) { s.damping = -1.0f; }, "damping"},
                      BadSettings{"NoSubsteps", [](RopeSettings& s) { s.substeps = 0; }, "substeps"},
                      BadSettings{"NoIterations", [](RopeSettings& s) { s.iterations = 0; }, "iterations"},
                      BadSettings{"NegativeOffset", [](RopeSettings& s) { s.contactOffset = -0.1f; }, "contactOffset"}),
    [](const ::testing::TestParamInfo<BadSettings>& info) { return std::string(info.param.name); });

TEST(RopeSolver, DefaultSettingsAreValid) { EXPECT_EQ(validateRopeSettings(RopeSettings{}), ""); }

TEST(RopeSolver, CreateRefusesPointsThatAreNotFinite) {
  std::string error;
  EXPECT_FALSE(RopeSolver::create(neckSettings(), {0, INFINITY, 0}, {1, 0, 0}, &error).has_value());
  EXPECT_NE(error.find("start and end"), std::string::npos) << error;
}

struct BadStep {
  const char* name;
  float dt;
  Vector3 startPin;
  Vector3 endPin;
};

void PrintTo(const BadStep& c, std::ostream* os) { *os << c.name; }

class RopeBadStep : public ::testing::TestWithParam<BadStep> {};

TEST_P(RopeBadStep, IsRefusedAndChangesNothing) {
  const BadStep& c = GetParam();
  RopeSolver rope = makeRope(neckSettings(), {0, 0, 0}, {2, 0, 0});
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(rope.step(kFrame, {0, 0, 0}, {2, 0, 0}));
  // Subscribed after the ten good steps, so the count covers the refused step alone.
  int reports = 0;
  rope.subscribeCollision([&](const RopeCollisionReport&) { ++reports; });
  std::vector<Vector3> before = snapshot(rope);
  EXPECT_FALSE(rope.step(c.dt, c.startPin, c.endPin));
  EXPECT_TRUE(sameBits(before, snapshot(rope)));
  EXPECT_EQ(rope.endPin(), Vector3(2, 0, 0));
  EXPECT_EQ(rope.stepCount(), 10u);
  // Must come before the good step below, which raises a report even when nothing touches.
  EXPECT_EQ(reports, 0);
  // And it carries on as if the bad call had not happened.
  EXPECT_TRUE(rope.step(kFrame, {0, 0, 0}, {2, 0, 0}));
  EXPECT_TRUE(allFinite(rope));
}

INSTANTIATE_TEST_SUITE_P(
    RopeSolver, RopeBadStep,
    ::testing::Values(BadStep{"ZeroDt", 0.0f, {0, 0, 0}, {2, 0, 0}}, BadStep{"NegativeDt", -kFrame, {0, 0, 0}, {2, 0, 0}},
                      BadStep{"NanDt", NAN, {0, 0, 0}, {2, 0, 0}}, BadStep{"InfiniteDt", INFINITY, {0, 0, 0}, {2, 0, 0}},
                      BadStep{"NanStartPin", kFrame, {NAN, 0, 0}, {2, 0, 0}},
                      BadStep{"InfiniteEndPin", kFrame, {0, 0, 0}, {2, -INFINITY, 0}}),
    [](const ::testing::TestParamInfo<BadStep>& info) { return std::string(info.param.name); });

TEST(RopeSolver, DampingRefusesWhatSettingsWould) {
  RopeSolver rope = makeRope(neckSettings(), {0, 0, 0}, {2, 0, 0});
  EXPECT_TRUE(rope.setDamping(2.0f));
  EXPECT_FALSE(rope.setDamping(-1.0f));
  EXPECT_FALSE(rope.setDamping(NAN));
  // The accepted 2 must survive both refusals; a stored NaN would fail here too, since it equals
  // nothing.
  EXPECT_EQ(rope.settings().damping, 2.0f);
}

}  // namespace
}  // namespace tall
