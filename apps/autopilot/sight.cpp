#include "sight.h"

#include "platform/engine/engine.h"
#include "platform/rope/particle_rope.h"
#include "platform/rope/rope_collider.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tall {

namespace {

constexpr std::string_view kHeadLayer = "GiraffeHead";
// Slower than this along the ground and the run's direction is kept from before.
constexpr float kMovingSpeed = 0.5f;

const SceneObject& topmost(const SceneObject& o) {
  const Transform* t = &o.transform();
  while (t->parent()) t = t->parent();
  return t->object();
}

SeenBox boundsOf(const Collider& c) {
  const ShapeGeometry g = c.geometry();
  Vector3 half(g.radius);
  if (g.type == ShapeType::kBox) {
    half = g.size * 0.5f;
  } else if (g.type == ShapeType::kCapsule) {
    half[std::clamp(g.axis, 0, 2)] = std::max(g.height * 0.5f, g.radius);
  }
  SeenBox b;
  b.min = Vector3(1e30f);
  b.max = Vector3(-1e30f);
  const Transform& t = c.transform();
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    const Vector3 w = t.transformPoint(g.center + corner);
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  b.object = &c.object();
  b.layer = c.object().layer();
  b.trigger = c.isTrigger();
  const RopeCollider* rope = c.object().getComponent<RopeCollider>();
  b.neckCanTouch = rope && rope->isActiveAndEnabled();
  return b;
}

float largestScale(const Transform& t) {
  const Vector3 s = glm::abs(t.lossyScale());
  return std::max({s.x, s.y, s.z});
}

}  // namespace

int Sight::layer(std::string_view name) const { return engine ? engine->world.layers().layerOf(name) : -1; }

std::vector<const SeenBox*> Sight::onLayer(int wanted) const {
  std::vector<const SeenBox*> out;
  for (const SeenBox& b : colliders) {
    if (b.layer == wanted) out.push_back(&b);
  }
  return out;
}

Sight lookAround(const Engine& engine, const Sight* previous, float dt) {
  Sight s;
  s.engine = &engine;
  const World& world = engine.world;
  const int headLayer = world.layers().layerOf(kHeadLayer);

  const Collider* head = nullptr;
  for (Collider* c : world.findAllActive<Collider>()) {
    if (c->isActiveAndEnabled() && c->object().layer() == headLayer) {
      head = c;
      break;
    }
  }
  const SceneObject* giraffe = head ? &topmost(head->object()) : nullptr;
  if (head) {
    s.hasHead = true;
    s.head = head->transform().position();
    const ShapeGeometry g = head->geometry();
    s.headRadius = (g.type == ShapeType::kSphere ? g.radius : 0.5f * std::max({g.size.x, g.size.y, g.size.z})) *
                   largestScale(head->transform());
    s.neckBase = s.head;
    s.body = giraffe->transform().position();
    // The neck: the rope of the giraffe whose far end is nearest the head.
    float nearest = 1e30f;
    for (const ParticleRope* rope : giraffe->getComponentsInChildren<ParticleRope>(false)) {
      const auto points = rope->positions();
      if (points.empty()) continue;
      const float d = glm::distance(points.back(), s.head);
      if (d < nearest) {
        nearest = d;
        s.neckBase = points.front();
        s.neckRadius = rope->radius;
      }
    }
  }

  if (previous && previous->hasHead && s.hasHead && dt > 0.0f) {
    Vector3 moved = s.body - previous->body;
    moved.y = 0.0f;
    const float v = glm::length(moved) / dt;
    s.runDirection = previous->runDirection;
    s.speed = 0.0f;
    if (v > kMovingSpeed) {
      s.runDirection = moved / glm::length(moved);
      s.speed = v;
    }
  }
  s.across = glm::cross(Vector3(0.0f, 1.0f, 0.0f), s.runDirection);

  for (const Transform* root : world.roots()) {
    if (giraffe && &root->object() == giraffe) continue;
    for (const Collider* c : root->object().getComponentsInChildren<Collider>(false)) {
      if (c->isActiveAndEnabled()) s.colliders.push_back(boundsOf(*c));
    }
  }
  if (previous && dt > 0.0f) {
    std::unordered_map<const SceneObject*, Vector3> before;
    for (const SeenBox& b : previous->colliders) before.emplace(b.object, (b.min + b.max) * 0.5f);
    for (SeenBox& b : s.colliders) {
      const auto it = before.find(b.object);
      if (it != before.end()) b.velocity = ((b.min + b.max) * 0.5f - it->second) / dt;
    }
  }
  return s;
}

}  // namespace tall
