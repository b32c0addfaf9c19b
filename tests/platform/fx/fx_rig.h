// A running engine with the fx components registered, and emitters built in code: configured
// while their object is not alive yet, then brought to life as a spawned effect would be.
#pragma once

#include "platform/engine/engine.h"
#include "platform/fx/fx.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tall::testing {

inline EngineConfig fxEngineConfig(uint64_t seed = 1) {
  EngineConfig c;
  c.assetsRoot = TALL_SOURCE_DIR "/assets";
  c.seed = seed;
  return c;
}

inline constexpr float kFrame = 1.0f / 60.0f;

// Builds an emitter on a new object of `world`: `configure` runs before the object is alive.
inline ParticleEmitter& makeEmitter(World& world, const std::string& name,
                                    const std::function<void(ParticleEmitter&)>& configure,
                                    Transform* parent = nullptr) {
  SceneObject& o = world.createObject(name, parent);
  auto& e = o.addComponent<ParticleEmitter>();
  e.burstCount = 0;
  e.spreadAngle = 0.0f;
  configure(e);
  world.bringToLife(o);
  return e;
}

class FxRig : public ::testing::Test {
 protected:
  FxRig() : engine_(fxEngineConfig()) { registerFxComponents(engine_.registry); }

  ParticleEmitter& emitter(const std::function<void(ParticleEmitter&)>& configure, Transform* parent = nullptr) {
    return makeEmitter(engine_.world, "Effect", configure, parent);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.runFrame(kFrame);
  }

  Engine engine_;
};

}  // namespace tall::testing
