// A running engine with the camera, fx and render components registered, and helpers that build
// the objects a frame is gathered from: a main camera, meshes, ground colliders.
#pragma once

#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/fx/fx.h"
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <string>

namespace tall::testing {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr Vector2 kPortrait{540.0f, 960.0f};

inline EngineConfig renderEngineConfig() {
  EngineConfig c;
  c.assetsRoot = TALL_SOURCE_DIR "/assets";
  return c;
}

class RenderRig : public ::testing::Test {
 protected:
  RenderRig() : engine_(renderEngineConfig()) {
    registerCameraComponents(engine_.registry);
    registerFxComponents(engine_.registry);
    registerRenderComponents(engine_.registry);
  }

  World& world() { return engine_.world; }

  // The main camera, standing at `position` and turned by `rotation`.
  Camera& camera(Vector3 position, Quaternion rotation = identityRotation(), float fieldOfView = 60.0f) {
    SceneObject& o = world().spawnObject("Main Camera");
    o.transform().setPositionAndRotation(position, rotation);
    Camera& c = o.addComponent<Camera>();
    c.isMain = true;
    c.fieldOfView = fieldOfView;
    return c;
  }

  // An object drawn with `mesh` in one colour, alive at once.
  MeshRenderer& meshObject(const std::string& name, std::shared_ptr<const Mesh> mesh, Color color,
                           Vector3 position = Vector3(0.0f), Transform* parent = nullptr) {
    SceneObject& o = world().spawnObject(name, parent);
    o.transform().setPosition(position);
    o.addComponent<MeshFilter>().setMesh(std::move(mesh));
    MeshRenderer& r = o.addComponent<MeshRenderer>();
    r.setMainColor(color);
    return r;
  }
  MeshRenderer& boxObject(const std::string& name, Color color, Vector3 position, Transform* parent = nullptr) {
    return meshObject(name, std::make_shared<const Mesh>(box(Vector3(1.0f))), color, position, parent);
  }

  // A static box collider whose top face is at `topY`.
  SceneObject& ground(float topY, Vector3 size = {40.0f, 1.0f, 40.0f}) {
    SceneObject& o = world().spawnObject("Ground");
    o.transform().setPosition({0.0f, topY - size.y * 0.5f, 0.0f});
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.runFrame(kFrame);
  }
  RenderFrame gather(Vector2 screen = kPortrait) { return gatherFrame(world(), screen); }

  Engine engine_;
};

}  // namespace tall::testing
