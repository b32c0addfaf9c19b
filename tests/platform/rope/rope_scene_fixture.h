// A scene world driven by the real frame loop with its rope system, one fixed step per frame of
// 1/60 s, and builders for pins, ropes and colliders made in code.
#pragma once

#include "platform/physics/collider.h"
#include "platform/rope/rope_system.h"
#include "platform/time/clock.h"
#include "platform/time/frame_loop.h"
#include "rope_test_rig.h"

#include <functional>
#include <string>
#include <vector>

namespace tall::rope_test {

// Every report a rope raised, with its contacts copied (the report's own list lives one step).
struct ReportLog {
  struct Entry {
    std::uint64_t step = 0;
    std::vector<RopeContact> contacts;
  };
  std::vector<Entry> reports;
  int subscription = 0;

  void listen(ParticleRope& rope) {
    subscription = rope.subscribeCollision([this](const RopeCollisionReport& r) {
      reports.push_back({r.step, {r.contacts.begin(), r.contacts.end()}});
    });
  }
  const std::vector<RopeContact>& last() const { return reports.back().contacts; }
  // Contacts of the last report whose index is `other`.
  int lastWith(int other) const {
    int n = 0;
    for (const RopeContact& c : last()) n += c.other == other ? 1 : 0;
    return n;
  }
};

class RopeScene : public ::testing::Test {
 protected:
  RopeScene() { clock.setFixedDeltaTime(kFrame); }

  void frame() { loop.runFrame(kFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  SceneObject& object(const std::string& name, Vector3 position, Transform* parent = nullptr) {
    SceneObject& o = world.spawnObject(name, parent);
    o.transform().setPosition(position);
    return o;
  }

  // A rope between two new pin objects, its fields set by `tune` before it comes to life.
  ParticleRope& rope(Vector3 start, Vector3 end, const std::function<void(ParticleRope&)>& tune = {},
                     const std::string& name = "Neck") {
    SceneObject& base = object(name + "Base", start);
    SceneObject& head = object(name + "Head", end);
    return ropeBetween(base, head, tune, name);
  }
  ParticleRope& ropeBetween(SceneObject& start, SceneObject& end, const std::function<void(ParticleRope&)>& tune = {},
                            const std::string& name = "Neck") {
    SceneObject& o = world.createObject(name);
    ParticleRope& r = o.addComponent<ParticleRope>();
    r.startPin = &start;
    r.endPin = &end;
    if (tune) tune(r);
    world.bringToLife(o);
    return r;
  }

  // A level object with a sphere collider and, unless told otherwise, a rope collider.
  SceneObject& sphere(const std::string& name, Vector3 position, float radius, bool ropeCollider = true) {
    SceneObject& o = object(name, position);
    o.addComponent<SphereCollider>().setRadius(radius);
    if (ropeCollider) o.addComponent<RopeCollider>();
    return o;
  }

  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  RopeSystem ropes{world, loop};
};

// A weightless straight rope from (0,0,0) to (2,0,0) of 11 particles, pulled just taut.
inline void straightAndWeightless(ParticleRope& r) {
  r.particleCount = 11;
  r.gravity = Vector3(0.0f);
}

// Where a sphere of radius 0.6 overlaps that rope's middle by 0.03, so that every report has
// contacts with it.
inline constexpr Vector3 kOnTheRope{1.0f, 0.62f, 0.0f};
inline constexpr float kOnTheRopeRadius = 0.6f;

}  // namespace tall::rope_test
