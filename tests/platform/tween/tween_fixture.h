// A world, a clock and a frame loop stepped at a fixed 60 frames a second, with a tween engine on it.
#pragma once

#include "platform/core/world.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

namespace tall {

struct TweenFixture : ::testing::Test {
  static constexpr float kDt = 1.0f / 60.0f;

  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  TweenEngine tweens{loop};

  void frames(int n) {
    for (int i = 0; i < n; ++i) loop.runFrame(kDt);
  }
  Transform& make(const char* name, Transform* parent = nullptr) { return world.spawnObject(name, parent).transform(); }
  // A float the test owns, tweened through a getter and a setter.
  Tween floatTo(float& value, float target, float duration, const Lifetime* owner = nullptr) {
    return tweens.tweenFloat([&value] { return value; }, [&value](float v) { value = v; }, target, duration, owner);
  }
};

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-4f) {
  if (approxEqual(a, b, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                       << "," << b.z << ")";
}

}  // namespace tall
