// A world stepped at a fixed 0.25 s (exact in binary, so blend fractions land on frames), with an
// animation system for the game clock, a player to follow and a rig whose camera sits below it.
#pragma once

#include "platform/camera/camera.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <string>

namespace tall {

struct CameraFixture : ::testing::Test {
  static constexpr float kDt = 0.25f;

  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  AnimationSystem anim{clock, "unused-assets"};
  LogCapture log{true};

  SceneObject& player = world.spawnObject("Player");
  SceneObject& rigObject = world.createObject("Rig");
  SceneObject& cameraObject = world.createObject("Main Camera", &rigObject.transform());
  Camera& camera = cameraObject.addComponent<Camera>();
  CameraRig& rig = rigObject.addComponent<CameraRig>();

  void frames(int n) {
    for (int i = 0; i < n; ++i) loop.runFrame(kDt);
  }
  // A setup on its own child object of the rig, as scene files hold them.
  CameraSetupComponent& addSetup(const std::string& state, SceneObject* follow, Vector3 offset,
                                 float fieldOfView = 60.0f, float blendTime = 0.5f,
                                 const std::string& ease = "Linear") {
    SceneObject& o = world.createObject(state + " Setup", &rigObject.transform());
    CameraSetupComponent& s = o.addComponent<CameraSetupComponent>();
    s.state = state;
    s.follow = follow;
    s.offset = offset;
    s.fieldOfView = fieldOfView;
    s.blendTime = blendTime;
    s.blendEase = ease;
    if (rigObject.activeInHierarchy()) world.bringToLife(o);
    return s;
  }
  void start() { world.bringToLife(rigObject); }
  Vector3 cameraPosition() const { return cameraObject.transform().position(); }
  Quaternion cameraRotation() const { return cameraObject.transform().rotation(); }
};

}  // namespace tall
