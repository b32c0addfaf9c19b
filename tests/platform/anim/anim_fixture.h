// A world stepped by the frame loop at a fixed 0.25 s (exact in binary, so key times land on frames),
// an animation system over a scratch assets folder, and an object whose clips can call DisableHearts.
#pragma once

#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/time/time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tall {

// Stands in for a game canvas controller: its DisableHearts is callable from clips.
struct HeartsCanvas : Component, AnimationEventReceiver {
  int disableHeartsCalls = 0;
  bool onAnimationEvent(std::string_view name) override {
    if (name != "DisableHearts") return false;
    ++disableHeartsCalls;
    return true;
  }
};

// Stands in for an image: remembers the last colour a clip gave it.
struct Tint : Component, ColorTarget {
  Color color{1.0f};
  void setAnimatedColor(Color c) override { color = c; }
};

struct AnimFixture : ::testing::Test {
  static constexpr float kDt = 0.25f;

  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("tall_anim_" + std::to_string(::getpid()) + "_" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  AnimationSystem anim{clock, root.string()};
  LogCapture log{true};

  AnimFixture() { std::filesystem::create_directories(root / "anim" / "clips"); }
  ~AnimFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  void write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) loop.runFrame(kDt);
  }
  // An object named "Rig" with an Animator on `controllerText` (written to anim/<file>).
  Animator& rig(const std::string& controllerText, const std::string& file = "rig.json") {
    write("anim/" + file, controllerText);
    SceneObject& o = world.createObject("Rig");
    world.createObject("Body", &o.transform());
    Animator& a = o.addComponent<Animator>();
    a.controller = "anim/" + file;
    world.bringToLife(o);
    return a;
  }
  Transform& body() { return world.find("Rig/Body")->transform(); }
};

// Idle, Run and Hurt, each moving Body along x at a different rate so the playing state shows.
inline const char* kThreeStates = R"({
  "states": [
    {"name": "Idle", "loop": true, "clip": {"length": 1, "tracks": [
      {"path": "Body", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]}},
    {"name": "Run", "loop": true, "clip": {"length": 1, "tracks": [
      {"path": "Body", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 10, 0, 0]]}]}},
    {"name": "Hurt", "clip": {"length": 1, "tracks": [
      {"path": "Body", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 100, 0, 0]]}]}}
  ],
  "initial": "Idle",
  "transitions": [
    {"from": "Idle", "to": "Run", "trigger": "StartRun"},
    {"from": "Run", "to": "Idle", "trigger": "Stop"},
    {"from": "Any", "to": "Hurt", "trigger": "Hit", "duration": 0}
  ]
})";

}  // namespace tall
