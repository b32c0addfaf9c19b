#include "platform/fx/particle_emitter.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace tall {
namespace {

// Loops shorter than the frame would otherwise spin; the rest of such a frame is dropped.
constexpr int kMaxLoopWrapsPerTick = 64;

uint64_t mixBits(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

constexpr uint64_t kHashStart = 0xCBF29CE484222325ULL;

uint64_t hashMore(uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

// The hash of the transform's path ("Root/Child/Leaf") without building the text: an emitter
// that first plays while a level runs allocates nothing for it.
uint64_t hashPath(const Transform& t) {
  if (!t.parent()) return hashMore(kHashStart, t.object().name());
  return hashMore(hashMore(hashPath(*t.parent()), "/"), t.object().name());
}

}  // namespace

void ParticleEmitter::declareFields(FieldList<ParticleEmitter>& f) {
  f.field("burstCount", &ParticleEmitter::burstCount);
  f.field("rate", &ParticleEmitter::rate);
  f.field("duration", &ParticleEmitter::duration);
  f.field("loop", &ParticleEmitter::loop);
  f.field("lifetime", &ParticleEmitter::lifetime);
  f.field("speed", &ParticleEmitter::speed);
  f.field("spreadAngle", &ParticleEmitter::spreadAngle);
  f.field("gravity", &ParticleEmitter::gravity);
  f.field("startSize", &ParticleEmitter::startSize);
  f.field("endSize", &ParticleEmitter::endSize);
  f.field("startColor", &ParticleEmitter::startColor);
  f.field("endColor", &ParticleEmitter::endColor);
  f.field("maxParticles", &ParticleEmitter::maxParticles);
  f.field("simulateInWorldSpace", &ParticleEmitter::simulateInWorldSpace);
  f.field("playOnEnable", &ParticleEmitter::playOnEnable);
}

void ParticleEmitter::play() {
  playing_ = true;
  burstPending_ = true;
  time_ = 0.0f;
  emitDebt_ = 0.0f;
}

void ParticleEmitter::stop(bool clear) {
  playing_ = false;
  burstPending_ = false;
  if (clear) particles_.clear();
}

Vector3 ParticleEmitter::worldPosition(const Particle& p) const {
  if (simulateInWorldSpace) return p.position;
  return transform().position() + transform().rotation() * p.position;
}

void ParticleEmitter::onCreate() { ensureSeeded(); }

void ParticleEmitter::onEnable() {
  if (playOnEnable) play();
}

void ParticleEmitter::onDisable() { stop(true); }

// The same scene, engine seed and frame script give the same particles: the stream comes from
// the engine's seed, the emitter's place in the hierarchy and how many objects existed when it
// was made, so that copies of one effect template do not move in lockstep.
void ParticleEmitter::ensureSeeded() {
  if (seeded_) return;
  seeded_ = true;
  // Room for every particle it may hold, taken as it comes to life rather than while it plays.
  particles_.reserve(static_cast<size_t>(std::clamp(maxParticles, 0, 4096)));
  const uint64_t base = hasEngine() ? engine().config().seed : kDefaultRandomSeed;
  uint64_t s = mixBits(base);
  s = mixBits(s ^ hashPath(transform()));
  s = mixBits(s ^ static_cast<uint64_t>(world().objectCount()));
  rng_.seed(s, kDefaultRandomStream ^ (s >> 32));
}

// A spawned effect is sized by scaling its object; the largest axis counts, so a flattened
// object still shows particles.
float ParticleEmitter::emitterScale() const {
  const Vector3 s = transform().lossyScale();
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

void ParticleEmitter::onTick() {
  const float dt = hasEngine() ? engine().clock.deltaTime() : 0.0f;
  advance(dt);
  if (!playing_) return;

  if (burstPending_) {
    burstPending_ = false;
    emit(burstCount);
    if (rate <= 0.0f && duration <= 0.0f) {
      playing_ = false;
      return;
    }
  }
  if (dt <= 0.0f) return;

  const float perSecond = std::max(rate, 0.0f);
  float left = dt;
  int wraps = 0;
  while (left > 0.0f && playing_) {
    if (duration <= 0.0f) {
      emitDebt_ += perSecond * left;
      time_ += left;
      break;
    }
    const float step = std::clamp(duration - time_, 0.0f, left);
    emitDebt_ += perSecond * step;
    time_ += step;
    left -= step;
    if (time_ < duration) break;
    const int owed = static_cast<int>(emitDebt_);
    emit(owed);
    emitDebt_ = 0.0f;
    if (!loop) {
      playing_ = false;
    } else {
      time_ = 0.0f;
      emit(burstCount);
      if (++wraps >= kMaxLoopWrapsPerTick) break;
    }
  }
  if (emitDebt_ >= 1.0f) {
    const int owed = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(owed);
    emit(owed);
  }
}

void ParticleEmitter::advance(float dt) {
  if (particles_.empty() || dt <= 0.0f) return;
  Vector3 g = kParticleGravity * gravity;
  if (!simulateInWorldSpace) g = glm::inverse(transform().rotation()) * g;

  for (Particle& p : particles_) {
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    const float t = p.age / p.lifetime;
    p.size = lerp(startSize, endSize, t) * p.scale;
    p.color = startColor + (endColor - startColor) * t;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
}

void ParticleEmitter::emit(int count) {
  const int room = std::max(maxParticles, 0) - static_cast<int>(particles_.size());
  const int n = std::min(count, room);
  if (n <= 0) return;
  ensureSeeded();

  const float scale = emitterScale();
  const float cosMax = std::cos(std::clamp(spreadAngle, 0.0f, 180.0f) * kDegToRad);
  const Quaternion rotation = transform().rotation();
  const Vector3 origin = transform().position();
  particles_.reserve(particles_.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Particle p;
    p.lifetime = std::max(rng_.range(lifetime.x, lifetime.y), 0.0f);
    const float s = rng_.range(speed.x, speed.y) * scale;
    // Uniform over the spherical cap: the cosine of the polar angle is uniform.
    const float cosT = rng_.range(cosMax, 1.0f);
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = rng_.range(0.0f, 2.0f * kPi);
    const Vector3 dir(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
    p.scale = scale;
    p.size = startSize * scale;
    p.color = startColor;
    if (simulateInWorldSpace) {
      p.position = origin;
      p.velocity = rotation * dir * s;
    } else {
      p.velocity = dir * s;
    }
    particles_.push_back(p);
  }
}

}  // namespace tall
