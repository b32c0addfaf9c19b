// When particles are emitted and when they go: the burst on activation, the rate over the
// duration, loops, the particle cap, deactivation and replay, stop().
#include "fx_rig.h"

namespace tall::testing {
namespace {

using ParticleEmission = FxRig;

TEST_F(ParticleEmission, BurstAppearsOnActivationAndEveryParticleDiesAfterTheLongestLifetime) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 12;
    p.lifetime = Vector2(0.5f, 1.0f);
  });
  EXPECT_TRUE(e.isPlaying());
  frames(1);
  ASSERT_EQ(e.particles().size(), 12u);
  EXPECT_FALSE(e.isPlaying());  // burst only: nothing more to emit
  EXPECT_TRUE(e.isAlive());
  frames(24);  // 0.4 s: shorter than the shortest lifetime
  EXPECT_EQ(e.particles().size(), 12u);
  // With the 24 frames before, 64 frames or about 1.07 s have passed since the burst, more than
  // the longest lifetime of 1 s.
  frames(40);  // past 1 s
  EXPECT_TRUE(e.particles().empty());
  EXPECT_FALSE(e.isAlive());
}

TEST_F(ParticleEmission, LifetimesStayWithinTheirRange) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 100;
    p.lifetime = Vector2(2.0f, 0.5f);  // written backwards: still a range
  });
  frames(1);
  // Both start outside the possible range on the wrong side, so the first particle replaces them.
  // With no particles they would stay at 10 and 0 and fail the checks below.
  float lo = 10.0f, hi = 0.0f;
  for (const Particle& p : e.particles()) {
    lo = std::min(lo, p.lifetime);
    hi = std::max(hi, p.lifetime);
  }
  EXPECT_GE(lo, 0.5f);
  EXPECT_LE(hi, 2.0f);
  EXPECT_LT(lo, 0.7f);  // spread out, not one value
  EXPECT_GT(hi, 1.8f);
}

TEST_F(ParticleEmission, RateEmitsAboutRateTimesElapsedTime) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.rate = 30.0f;
    p.lifetime = Vector2(10.0f, 10.0f);
  });
  frames(60);
  // Nothing dies within 10 s, so the live count equals the total emitted: 30 per second for 1 s.
  // The tolerance of one allows for rounding where a particle falls due on a frame boundary.
  EXPECT_NEAR(static_cast<double>(e.particles().size()), 30.0, 1.0);
  frames(60);
  EXPECT_NEAR(static_cast<double>(e.particles().size()), 60.0, 1.0);
  EXPECT_TRUE(e.isPlaying());  // no duration: emits until stopped
}

TEST_F(ParticleEmission, DurationEndsTheRateAndTheParticlesLiveOn) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 5;
    p.rate = 30.0f;
    p.duration = 0.5f;
    p.lifetime = Vector2(10.0f, 10.0f);
  });
  frames(60);
  // The rate runs for 0.5 s of the 1 s played, which gives 30 * 0.5 = 15 on top of the burst of 5.
  EXPECT_NEAR(static_cast<double>(e.particles().size()), 5.0 + 15.0, 1.0);
  EXPECT_FALSE(e.isPlaying());
  EXPECT_TRUE(e.isAlive());
}

TEST_F(ParticleEmission, LoopRepeatsTheBurstEachDuration) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 4;
    p.duration = 0.25f;
    p.loop = true;
    p.lifetime = Vector2(10.0f, 10.0f);
  });
  // Bursts fall at 0, 0.25, 0.5, 0.75 and 1.0 s, so 5 * 4 = 20 particles. Stopping at 1.1 s keeps
  // the count away from a loop boundary, where rounding could decide it.
  frames(66);  // 1.1 s: the first burst and four loops
  EXPECT_EQ(e.particles().size(), 20u);
  EXPECT_TRUE(e.isPlaying());
}

TEST_F(ParticleEmission, MaxParticlesCapsBurstsAndRate) {
  auto& burst = emitter([](ParticleEmitter& p) {
    p.burstCount = 500;
    p.maxParticles = 50;
    p.lifetime = Vector2(10.0f, 10.0f);
  });
  auto& stream = emitter([](ParticleEmitter& p) {
    // At 60 frames per second this asks for about 17 particles a frame, and they live about 6
    // frames, so the cap of 20 is what limits the count.
    p.rate = 1000.0f;
    p.maxParticles = 20;
    p.lifetime = Vector2(0.1f, 0.1f);
  });
  auto& none = emitter([](ParticleEmitter& p) {
    p.burstCount = 5;
    // A cap of zero means no particles at all, not an unlimited number.
    p.maxParticles = 0;
  });
  for (int i = 0; i < 60; ++i) {
    // The cap is checked after each frame, since a brief overshoot could be gone by the last one.
    frames(1);
    ASSERT_LE(stream.particles().size(), 20u) << "frame " << i;
  }
  EXPECT_EQ(burst.particles().size(), 50u);
  EXPECT_EQ(stream.particles().size(), 20u);  // dead ones are replaced
  EXPECT_TRUE(none.particles().empty());
}

TEST_F(ParticleEmission, DeactivatingClearsAndReactivatingReplaysTheBurst) {
  SceneObject& head = engine_.world.spawnObject("Head");
  auto& e = emitter(
      [](ParticleEmitter& p) {
        p.burstCount = 8;
        p.rate = 10.0f;
        p.lifetime = Vector2(10.0f, 10.0f);
      },
      &head.transform());
  frames(30);
  // The burst gives 8 and the rate 10 * 0.5 s = 5.
  EXPECT_EQ(e.particles().size(), 13u);

  head.setActive(false);  // the parent, as the stun effect's holder is toggled
  EXPECT_TRUE(e.particles().empty());
  EXPECT_FALSE(e.isPlaying());
  EXPECT_FALSE(e.isAlive());
  // Frames that pass while the holder is inactive must not count towards the play time read after
  // reactivation.
  frames(10);

  head.setActive(true);
  EXPECT_TRUE(e.isPlaying());
  EXPECT_FLOAT_EQ(e.playTime(), 0.0f);
  // One frame at a rate of 10 is worth about 0.17 of a particle, so only the burst shows. A
  // fraction carried over from the earlier play could have pushed the count to 9.
  frames(1);
  EXPECT_EQ(e.particles().size(), 8u);  // the burst again, not the rate's leftovers
}

TEST_F(ParticleEmission, PlayOnEnableOffWaitsForPlay) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 3;
    p.playOnEnable = false;
  });
  frames(5);
  EXPECT_TRUE(e.particles().empty());
  EXPECT_FALSE(e.isAlive());
  e.play();
  frames(1);
  EXPECT_EQ(e.particles().size(), 3u);
}

TEST_F(ParticleEmission, StopKeepsOrClearsTheLiveParticles) {
  auto make = [this] {
    return &emitter([](ParticleEmitter& p) {
      p.burstCount = 6;
      p.rate = 60.0f;
      p.lifetime = Vector2(0.5f, 0.5f);
    });
  };
  ParticleEmitter* keep = make();
  ParticleEmitter* clear = make();
  frames(10);
  // Ten frames are about 0.17 s, well inside the 0.5 s lifetime, so no particle is close to dying
  // when the count is taken.
  const size_t before = keep->particles().size();
  keep->stop(false);
  clear->stop(true);
  EXPECT_TRUE(clear->particles().empty());
  EXPECT_FALSE(clear->isAlive());
  EXPECT_FALSE(keep->isPlaying());
  EXPECT_TRUE(keep->isAlive());
  frames(1);
  // At 60 per second one more frame would have added a particle, so an equal count shows that
  // emission has ended.
  EXPECT_EQ(keep->particles().size(), before);  // no new ones
  // Another 0.67 s outlasts the lifetime, after which a stopped emitter with no particles is no
  // longer alive.
  frames(40);
  EXPECT_FALSE(keep->isAlive());
}

TEST_F(ParticleEmission, TimeScaleZeroFreezesAgesAndEmission) {
  auto& e = emitter([](ParticleEmitter& p) {
    p.burstCount = 4;
    p.rate = 30.0f;
    p.speed = Vector2(2.0f, 2.0f);
    p.lifetime = Vector2(1.0f, 1.0f);
  });
  frames(10);
  // A copy, not a reference, because the emitter's own list goes on changing.
  const std::vector<Particle> before = e.particles();
  engine_.clock.setTimeScale(0.0f);
  // Two seconds of frames are twice the lifetime, and the particles have speed, so time leaking
  // through would remove or move them. A step of zero adds nothing, which is why exact equality
  // holds below.
  frames(120);
  ASSERT_EQ(e.particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(e.particles()[i].age, before[i].age);
    EXPECT_EQ(e.particles()[i].position, before[i].position);
  }
  engine_.clock.setTimeScale(1.0f);
  frames(1);
  EXPECT_GT(e.particles().front().age, before.front().age);
}

TEST(FxRegistration, SceneFilesCanNameEveryEmitterField) {
  Engine engine(fxEngineConfig());
  registerFxComponents(engine.registry);
  const ComponentType* type = engine.registry.find("ParticleEmitter");
  ASSERT_NE(type, nullptr);
  for (const char* name : {"burstCount", "rate", "duration", "loop", "lifetime", "speed", "spreadAngle", "gravity",
                           "startSize", "endSize", "startColor", "endColor", "maxParticles",
                           "simulateInWorldSpace", "playOnEnable"}) {
    EXPECT_NE(type->field(name), nullptr) << name;
  }
  // The cast relies on the entry having been looked up as ParticleEmitter. These are the
  // registered defaults, untouched by the values that makeEmitter sets.
  const auto& d = static_cast<const ParticleEmitter&>(type->defaults());
  EXPECT_EQ(d.maxParticles, 256);
  EXPECT_TRUE(d.playOnEnable);
}

}  // namespace
}  // namespace tall::testing
