// How particles move and look: gravity, size and colour over life, the spread cone, the
// emitter's scale, world versus local simulation, and runs that repeat bit for bit.
#include "fx_rig.h"

#include <vector>

namespace tall::testing {
namespace {

using ParticleMotion = FxRig;

TEST_F(ParticleMotion, GravityPullsVelocitiesDownInProportionToItsMultiplier) {
  auto make = [this](float g) {
    return &emitter([g](ParticleEmitter& p) {
      p.burstCount = 3;
      p.speed = Vector2(0.0f, 0.0f);
      p.gravity = g;
      p.lifetime = Vector2(10.0f, 10.0f);
    });
  };
  ParticleEmitter* none = make(0.0f);
  ParticleEmitter* one = make(1.0f);
  ParticleEmitter* two = make(2.0f);
  frames(31);  // the burst frame, then 0.5 s of falling
  for (const Particle& p : none->particles()) EXPECT_EQ(p.velocity, Vector3(0.0f));
  for (const Particle& p : one->particles()) {
    // Thirty steps of 9.81 / 60 add up to 4.905 downwards. The multiplier of 2 doubles that to
    // 9.81, with a tolerance doubled to match.
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(p.velocity.x, 0.0f);
    EXPECT_LT(p.position.y, 0.0f);
  }
  for (const Particle& p : two->particles()) EXPECT_NEAR(p.velocity.y, -9.81f, 2e-3f);
}

TEST_F(ParticleMotion, GravityPullsWorldDownForAnEmitterSimulatingInItsOwnSpace) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 1;
    p.speed = Vector2(0.0f, 0.0f);
    p.gravity = 1.0f;
    p.simulateInWorldSpace = false;
    p.lifetime = Vector2(10.0f, 10.0f);
  });
  // After this roll the object's own down axis lies along world X. Gravity applied in local axes
  // without conversion would push the particle sideways, which the checks on x would catch.
  e.transform().setLocalEulerAngles(Vector3(0.0f, 0.0f, 90.0f));
  frames(31);
  const Vector3 w = e.worldPosition(e.particles().front());
  EXPECT_NEAR(w.x, 0.0f, 1e-4f);
  EXPECT_NEAR(w.z, 0.0f, 1e-4f);
  // Half a second of falling covers about 9.81 * 0.25 / 2 = 1.2 units.
  EXPECT_LT(w.y, -1.0f);
}

TEST_F(ParticleMotion, SizeAndColourAreHalfwayAtHalfLife) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 5;
    p.lifetime = Vector2(1.0f, 1.0f);
    p.startSize = 1.0f;
    p.endSize = 3.0f;
    p.startColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    p.endColor = Color(0.0f, 0.0f, 1.0f, 0.0f);
  });
  frames(1);
  // The burst particles have not aged yet in the frame that emits them, so size and colour are
  // exactly the start values.
  EXPECT_FLOAT_EQ(e.particles().front().size, 1.0f);
  EXPECT_EQ(e.particles().front().color, Color(1.0f, 0.0f, 0.0f, 1.0f));
  frames(30);
  for (const Particle& p : e.particles()) {
    // The expected halves below hold only at this age, so a wrong age ends the test here. From
    // size 1 to 3 the midpoint is 2, and alpha fades along with the colour.
    ASSERT_NEAR(p.age, 0.5f, 1e-4f);
    EXPECT_NEAR(p.size, 2.0f, 1e-3f);
    EXPECT_NEAR(p.color.x, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.y, 0.0f, 1e-3f);
    EXPECT_NEAR(p.color.z, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.w, 0.5f, 1e-3f);
  }
}

// FxRig supplies the engine and the parameter interface supplies the angle, so TEST_P can use
// both.
class ParticleSpreadCone : public FxRig, public ::testing::WithParamInterface<float> {};

// Tilted, so that the cone is seen to follow the object's up axis and not the world's.
TEST_P(ParticleSpreadCone, EveryInitialDirectionIsWithinTheAngleOfTheObjectsUpAxisAndFillsIt) {
  const float angle = GetParam();
  auto& e = emitter([angle](ParticleEmitter& p) {
    p.burstCount = 250;
    p.spreadAngle = angle;
    p.speed = Vector2(1.0f, 4.0f);
    p.lifetime = Vector2(10.0f, 10.0f);
  });
  e.transform().setLocalEulerAngles(Vector3(40.0f, 0.0f, 0.0f));
  frames(1);  // gravity 0: velocities are still the initial ones
  const Vector3 up = e.transform().up();
  const Vector3 side[] = {e.transform().right(), -e.transform().right(), e.transform().forward(),
                          -e.transform().forward()};
  int leaning[4] = {0, 0, 0, 0};  // all the way round the axis, not to one side
  float widest = 0.0f;
  for (const Particle& p : e.particles()) {
    // Angles are in degrees, and the half degree allowed below absorbs rounding.
    const float a = angleBetween(p.velocity, up);
    EXPECT_LE(a, angle + 0.5f);
    widest = std::max(widest, a);
    // A direction cannot lean towards two opposite sides, so an even spread of 250 particles puts
    // about 125 on each side. The limit of 30 is loose enough for random variation yet fails a
    // cone that favours one side.
    for (int i = 0; i < 4; ++i) leaning[i] += glm::dot(p.velocity, side[i]) > 0.0f ? 1 : 0;
  }
  // For 45 degrees at least one particle must lean more than 38.25, which shows that the cone is
  // filled out towards its edge.
  EXPECT_GE(widest, angle * 0.85f);
  // At angle zero the velocities lie along the axis, and the sign of a side component would be
  // mere rounding.
  if (angle > 0.0f) {
    for (int i = 0; i < 4; ++i) EXPECT_GT(leaning[i], 30) << "side " << i;
  }
}

// Zero and 180 are the ends of the range. Past 90 the cone reaches below the plane across the up
// axis, and 180 covers the whole sphere.
INSTANTIATE_TEST_SUITE_P(Angles, ParticleSpreadCone, ::testing::Values(0.0f, 10.0f, 45.0f, 90.0f, 135.0f, 180.0f));

TEST_F(ParticleMotion, SpreadAnglesOutsideTheRangeAreClamped) {
  auto& narrow = emitter([](ParticleEmitter& p) {
    p.burstCount = 50;
    p.spreadAngle = -30.0f;
  });
  auto& wide = emitter([](ParticleEmitter& p) {
    p.burstCount = 50;
    p.spreadAngle = 720.0f;
  });
  frames(1);
  // An angle of -30 has to act like 0, so the velocities stay along up.
  for (const Particle& p : narrow.particles()) EXPECT_LE(angleBetween(p.velocity, axis::kUp), 0.5f);
  // A NaN in one component makes the sum NaN, so a single test covers the three.
  for (const Particle& p : wide.particles()) EXPECT_FALSE(std::isnan(p.velocity.x + p.velocity.y + p.velocity.z));
}

// The death effect is spawned and then scaled before its first frame, so the scale set after
// activation must reach the burst.
TEST_F(ParticleMotion, AScaledObjectEmitsBiggerFasterParticles) {
  auto make = [this](float scale) {
    auto& e = emitter([](ParticleEmitter& p) {
      p.burstCount = 10;
      p.speed = Vector2(3.0f, 3.0f);
      p.startSize = 0.5f;
      p.endSize = 0.5f;
      p.lifetime = Vector2(10.0f, 10.0f);
    });
    e.transform().setLocalScale(Vector3(scale));
    return &e;
  };
  ParticleEmitter* plain = make(1.0f);
  ParticleEmitter* big = make(2.5f);
  frames(2);
  for (const Particle& p : plain->particles()) {
    EXPECT_NEAR(glm::length(p.velocity), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p.size, 0.5f);
  }
  for (const Particle& p : big->particles()) {
    // The scale multiplies both values: 3 * 2.5 = 7.5 for speed and 0.5 * 2.5 = 1.25 for size.
    EXPECT_NEAR(glm::length(p.velocity), 7.5f, 1e-4f);
    EXPECT_FLOAT_EQ(p.size, 1.25f);
  }
}

TEST_F(ParticleMotion, WorldSpaceParticlesStayBehindAMovingEmitterAndLocalOnesFollowIt) {
  auto make = [this](bool worldSpace) {
    return &emitter([worldSpace](ParticleEmitter& p) {
      p.burstCount = 3;
      p.speed = Vector2(0.0f, 0.0f);
      p.simulateInWorldSpace = worldSpace;
      p.lifetime = Vector2(10.0f, 10.0f);
    });
  };
  ParticleEmitter* world = make(true);
  ParticleEmitter* local = make(false);
  frames(1);
  // The burst has already happened at the origin and the particles have no speed, so any change in
  // their world position comes from moving the emitter.
  world->transform().setPosition(Vector3(-5.0f, 0.0f, 0.0f));
  local->transform().setPosition(Vector3(-5.0f, 0.0f, 0.0f));
  frames(1);
  for (const Particle& p : world->particles()) EXPECT_EQ(world->worldPosition(p), Vector3(0.0f));
  for (const Particle& p : local->particles()) EXPECT_EQ(local->worldPosition(p), Vector3(-5.0f, 0.0f, 0.0f));
}

// Two emitters from one template, in a fresh engine; the particles after a second of play.
std::vector<std::vector<Particle>> playTwoEffects(uint64_t seed) {
  Engine engine(fxEngineConfig(seed));
  registerFxComponents(engine.registry);
  auto configure = [](ParticleEmitter& p) {
    p.burstCount = 20;
    p.rate = 15.0f;
    p.spreadAngle = 60.0f;
    p.speed = Vector2(1.0f, 5.0f);
    p.lifetime = Vector2(0.5f, 3.0f);
    p.gravity = 0.3f;
  };
  // Both emitters share the name and the settings, so a difference between them has to come from
  // their random values.
  ParticleEmitter& a = makeEmitter(engine.world, "Dust", configure);
  ParticleEmitter& b = makeEmitter(engine.world, "Dust", configure);
  for (int i = 0; i < 60; ++i) engine.runFrame(kFrame);
  return {a.particles(), b.particles()};
}

// Compares exactly and in order, without a tolerance: the same particles in another order count as
// different, and so does a difference in the last bit of a value.
bool sameParticles(const std::vector<Particle>& x, const std::vector<Particle>& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].position != y[i].position || x[i].velocity != y[i].velocity || x[i].age != y[i].age ||
        x[i].lifetime != y[i].lifetime || x[i].size != y[i].size || x[i].color != y[i].color)
      return false;
  }
  return true;
}

TEST(FxDeterminism, TheSameSeedGivesTheSameParticlesAndCopiesOfOneEffectDiffer) {
  const auto first = playTwoEffects(7);
  const auto again = playTwoEffects(7);
  const auto other = playTwoEffects(8);
  // Two empty lists would compare as equal, so the first list must hold particles for the
  // comparison to mean anything.
  ASSERT_FALSE(first[0].empty());
  EXPECT_TRUE(sameParticles(first[0], again[0]));
  EXPECT_TRUE(sameParticles(first[1], again[1]));
  EXPECT_FALSE(sameParticles(first[0], first[1]));
  EXPECT_FALSE(sameParticles(first[0], other[0]));
}

}  // namespace
}  // namespace tall::testing
