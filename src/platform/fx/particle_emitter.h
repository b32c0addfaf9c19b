// A particle emitter: a burst when it starts playing, then a steady rate for its duration,
// particles flying out in a cone around the object's up axis; included by fx.h.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/random/random.h"
#include "platform/scene/registry.h"

#include <cstdint>
#include <vector>

namespace tall {

// One live particle. In world-space emitters position and velocity are world values; otherwise
// they are relative to the emitter's position and rotation (its scale is already in them).
struct Particle {
  Vector3 position{0.0f};
  Vector3 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 0.0f;
  float size = 0.0f;
  Color color{1.0f};
  // The emitter's scale when the particle was born; its size curve is multiplied by it.
  float scale = 1.0f;
};

inline constexpr Vector3 kParticleGravity{0.0f, -9.81f, 0.0f};

class ParticleEmitter : public Component {
 public:
  TALL_COMPONENT(ParticleEmitter)

  // Emitted at once when the emitter starts playing (and at the start of each loop).
  int burstCount = 10;
  // Particles per second while emitting.
  float rate = 0.0f;
  // Seconds of emission at `rate`. Zero or less: a rate above zero emits until stopped, and a
  // rate of zero makes a burst-only emitter.
  float duration = 0.0f;
  // With a duration, starts over (burst included) each time the duration runs out.
  bool loop = false;
  Vector2 lifetime{1.0f, 1.0f};  // min, max seconds
  Vector2 speed{1.0f, 1.0f};     // min, max metres per second
  // Half-angle in degrees of the cone around the object's up axis: 0 straight up, 90 a
  // hemisphere, 180 every direction.
  float spreadAngle = 30.0f;
  // Multiplier of kParticleGravity.
  float gravity = 0.0f;
  float startSize = 0.1f;
  float endSize = 0.1f;
  Color startColor{1.0f};
  Color endColor{1.0f};
  int maxParticles = 256;
  // Particles stay where they were born in the world; when false they move with the emitter.
  bool simulateInWorldSpace = true;
  bool playOnEnable = true;

  static void declareFields(FieldList<ParticleEmitter>& f);

  // Starts emitting from zero: the burst is emitted on the next frame tick, so a scale or
  // position set right after activation (a spawned effect being sized) already applies to it.
  void play();
  // Stops emitting; `clear` also removes the live particles, otherwise they live out their lives.
  void stop(bool clear);
  // Still emitting, or about to emit its burst.
  bool isPlaying() const { return playing_; }
  // Emitting, or any particle still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }

  const std::vector<Particle>& particles() const { return particles_; }
  // A particle's position in the world, whichever space the emitter simulates in.
  Vector3 worldPosition(const Particle& p) const;
  // Seconds since play() within the current loop.
  float playTime() const { return time_; }

  void onCreate() override;
  void onEnable() override;
  void onTick() override;
  void onDisable() override;

 private:
  void advance(float dt);
  void emit(int count);
  void ensureSeeded();
  float emitterScale() const;

  std::vector<Particle> particles_;
  Rng rng_;
  bool seeded_ = false;
  bool playing_ = false;
  bool burstPending_ = false;
  float time_ = 0.0f;
  float emitDebt_ = 0.0f;  // fractional particles owed by the rate
};

}  // namespace tall
