// A world, a clock, a frame loop and a scheduler, stepped with a fixed frame time, plus the small
// pieces the routine tests share: an owner component and a guard that tells when a frame is destroyed.
#pragma once

#include "platform/core/world.h"
#include "platform/routines/routines.h"
#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tall {

// An owner whose ticks can run a test's code at a chosen moment of the frame.
struct Host : Component {
  std::function<void()> tick;
  std::function<void()> lateTick;
  void onTick() override {
    if (tick) tick();
  }
  void onLateTick() override {
    if (lateTick) lateTick();
  }
};

// Lives in a routine's frame; counts up when the frame is destroyed, resumed to its end or not.
struct FrameGuard {
  int* destroyed;
  ~FrameGuard() { ++*destroyed; }
};

struct RoutineTest : ::testing::Test {
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  RoutineScheduler routines{loop};
  std::vector<std::string> log;
  float dt = 1.0f / 60.0f;

  Host& spawnHost(const std::string& name, Transform* parent = nullptr) {
    return world.spawnObject(name, parent).addComponent<Host>();
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) loop.runFrame(dt);
  }
  int64_t frame() const { return clock.frameCount(); }
  // "text@frame", so a log shows when each step ran.
  void note(const std::string& text) { log.push_back(text + "@" + std::to_string(frame())); }
};

}  // namespace tall
