/*
 * Turns the world's active colliders into one frame's Sight. lookAround resets the output, takes
 * the first collider on the head layer and its topmost object as the giraffe, picks the neck's
 * rope, works out direction and speed from the body's motion, then boxes the colliders. Velocities
 * come last because they compare the finished list with the previous one. The cache carries
 * entries, boxes and ropes between frames, while the last direction comes from the previous Sight.
 * That must be a different object from the output, which is cleared before the previous one is
 * read.
 */
#include "sight.h"

#include "platform/engine/engine.h"
#include "platform/rope/particle_rope.h"
#include "platform/rope/rope_collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tall {

namespace {

constexpr std::string_view kHeadLayer = "GiraffeHead";
constexpr std::string_view kEnemyLayer = "Enemy";
// Slower than this along the ground and the run's direction is kept from before.
constexpr float kMovingSpeed = 0.5f;

// Names are compared exactly. Each kind needs a bit of its own in SeenKind, as kindsOf combines
// them: an object with both Fruit and BeeHive gives 1 | 2 = 3.
constexpr std::pair<const char*, uint8_t> kKindNames[] = {
    {"Fruit", kSeenFruit},
    {"BeeHive", kSeenBeeHive},
    {"BirdCollision", kSeenBirdCollision},
    {"EnemyController", kSeenEnemyController},
};

uint8_t kindsOf(const SceneObject& o) {
  uint8_t kinds = 0;
  for (const auto& c : o.components()) {
    for (const auto& [name, kind] : kKindNames) {
      if (std::strcmp(c->typeName(), name) == 0) kinds |= kind;
    }
  }
  return kinds;
}

// Exact float comparison is intended: the smallest edit to a shape must make boundsOf take its box
// again.
bool sameShape(const ShapeGeometry& a, const ShapeGeometry& b) {
  return a.type == b.type && a.center == b.center && a.radius == b.radius && a.size == b.size && a.height == b.height &&
         a.axis == b.axis;
}

// The eight corners are transformed again only when the pose or shape has changed. Layer, trigger
// and the rope's enabled state are read on every call, outside the kept part.
SeenBox boundsOf(SightCache::Entry& e) {
  const Collider& c = *e.collider;
  const Transform& t = c.transform();
  const ShapeGeometry g = c.geometry();
  if (!e.boxTaken || e.poseVersion != t.poseVersion() || !sameShape(g, e.shape)) {
    Vector3 half(g.radius);
    if (g.type == ShapeType::kBox) {
      half = g.size * 0.5f;
    } else if (g.type == ShapeType::kCapsule) {
      // The height spans the whole capsule, caps included, so it never counts as less than the
      // diameter: height 1 with radius 0.75 gives a half extent of 0.75, not 0.5.
      half[std::clamp(g.axis, 0, 2)] = std::max(g.height * 0.5f, g.radius);
    }
    // Starts inside out, so the first corner sets both bounds.
    e.min = Vector3(1e30f);
    e.max = Vector3(-1e30f);
    // The three low bits of i choose the signs: i = 5 is the corner (+x, -y, +z). All eight are
    // needed, since under rotation any of them may be the outermost.
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
      const Vector3 w = t.transformPoint(g.center + corner);
      e.min = glm::min(e.min, w);
      e.max = glm::max(e.max, w);
    }
    // Read after the pose was: reading it is no change.
    e.poseVersion = t.poseVersion();
    e.shape = g;
    e.boxTaken = true;
  }
  SeenBox b;
  b.min = e.min;
  b.max = e.max;
  b.object = &c.object();
  b.layer = c.object().layer();
  b.trigger = c.isTrigger();
  b.neckCanTouch = e.rope && e.rope->isActiveAndEnabled();
  b.kinds = e.kinds;
  return b;
}

float largestScale(const Transform& t) {
  const Vector3 s = glm::abs(t.lossyScale());
  return std::max({s.x, s.y, s.z});
}

Vector3 centreOf(const SeenBox& b) { return (b.min + b.max) * 0.5f; }

// Each box's motion over the last frame, from where the first box of its object was then.
void takeVelocities(const std::vector<SeenBox>& before, std::vector<SeenBox>& now, float dt) {
  bool same = before.size() == now.size();
  // Objects are only compared by address, never read through, as one from the last frame may be
  // gone by now.
  for (size_t i = 0; same && i < now.size(); ++i) same = before[i].object == now[i].object;
  if (same) {
    // An object's colliders stand together in hierarchy order.
    size_t first = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      if (i == 0 || now[i].object != now[i - 1].object) first = i;
      now[i].velocity = (centreOf(now[i]) - centreOf(before[first])) / dt;
    }
    return;
  }
  // The lists differ, so boxes are matched by object instead of by index. emplace keeps the first
  // centre stored for an object, and an object not seen before keeps its zero velocity.
  std::unordered_map<const SceneObject*, Vector3> centres;
  for (const SeenBox& b : before) centres.emplace(b.object, centreOf(b));
  for (SeenBox& b : now) {
    const auto it = centres.find(b.object);
    if (it != centres.end()) b.velocity = (centreOf(b) - it->second) / dt;
  }
}

}  // namespace

int Sight::layer(std::string_view name) const { return engine ? engine->world.layers().layerOf(name) : -1; }

std::vector<SightCache::Entry>& SightCache::entries(const World& world) {
  return colliders_.get(world, [](const Collider& c, const SceneObject& root) -> std::optional<Entry> {
    if (!c.isActiveAndEnabled()) return std::nullopt;
    Entry e;
    e.collider = &c;
    e.root = &root;
    // The rope is stored even when disabled; boundsOf asks about that at each look.
    e.rope = c.object().getComponent<RopeCollider>();
    e.kinds = kindsOf(c.object());
    return e;
  });
}

const std::vector<const ParticleRope*>& SightCache::ropes(const SceneObject& giraffe) {
  const uint64_t version = giraffe.world().rootVersion(giraffe.transform());
  // The list holds for one giraffe at one version of its hierarchy; a change of either gathers it
  // again.
  if (ropesValid_ && ropesOf_ == &giraffe && ropesVersion_ == version) return ropes_;
  ropes_.clear();
  for (const ParticleRope* rope : giraffe.getComponentsInChildren<ParticleRope>(false)) ropes_.push_back(rope);
  ropesOf_ = &giraffe;
  ropesVersion_ = version;
  ropesValid_ = true;
  return ropes_;
}

void lookAround(const Engine& engine, const Sight* previous, float dt, SightCache& cache, Sight& s) {
  s.colliders.clear();
  s.riders.clear();
  s.hasHead = false;
  s.head = s.neckBase = s.body = Vector3(0.0f);
  s.headRadius = s.neckRadius = 0.0f;
  s.runDirection = Vector3(-1.0f, 0.0f, 0.0f);
  s.speed = 0.0f;
  s.engine = &engine;
  const World& world = engine.world;
  const int headLayer = world.layers().layerOf(kHeadLayer);
  std::vector<SightCache::Entry>& entries = cache.entries(world);

  const Collider* head = nullptr;
  const SceneObject* giraffe = nullptr;
  for (const SightCache::Entry& e : entries) {
    if (e.collider->object().layer() == headLayer) {
      head = e.collider;
      giraffe = e.root;
      break;
    }
  }
  if (head) {
    s.hasHead = true;
    s.head = head->transform().position();
    // A sphere gives its radius, another shape half its longest size: 1 x 2 x 1 at scale 0.5 gives
    // 0.5 * 2 * 0.5 = 0.5.
    const ShapeGeometry g = head->geometry();
    s.headRadius = (g.type == ShapeType::kSphere ? g.radius : 0.5f * std::max({g.size.x, g.size.y, g.size.z})) *
                   largestScale(head->transform());
    s.neckBase = s.head;
    s.body = giraffe->transform().position();
    // The neck: the rope of the giraffe whose far end is nearest the head.
    float nearest = 1e30f;
    // A rope without points is skipped, as back() and front() need one. Points run from the body
    // to the head, so the front one is the neck's base.
    for (const ParticleRope* rope : cache.ropes(*giraffe)) {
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

  // The body's position means something only in a frame with a head. After a frame without one,
  // the defaults set above stand: -x and speed 0.
  if (previous && previous->hasHead && s.hasHead && dt > 0.0f) {
    Vector3 moved = s.body - previous->body;
    // Rising or falling must not count as running, and the direction has to stay horizontal.
    moved.y = 0.0f;
    const float v = glm::length(moved) / dt;
    s.runDirection = previous->runDirection;
    s.speed = 0.0f;
    // With dt 0.02, a move of 0.005 is 0.25 per second: the old direction stays and speed is 0. A
    // move of 0.1 gives speed 5 and a new direction. The threshold also keeps a zero length out of
    // the division.
    if (v > kMovingSpeed) {
      s.runDirection = moved / glm::length(moved);
      s.speed = v;
    }
  }
  s.across = glm::cross(Vector3(0.0f, 1.0f, 0.0f), s.runDirection);

  const int enemyLayer = world.layers().layerOf(kEnemyLayer);
  for (SightCache::Entry& e : entries) {
    // The giraffe's own colliders are left out, except those on the enemy layer, which become
    // riders. With no head found there is no giraffe to tell apart, so everything goes into
    // colliders.
    if (giraffe && e.root == giraffe) {
      if (e.collider->object().layer() == enemyLayer) s.riders.push_back(boundsOf(e));
      continue;
    }
    s.colliders.push_back(boundsOf(e));
  }
  if (previous && dt > 0.0f) takeVelocities(previous->colliders, s.colliders, dt);
}

Sight lookAround(const Engine& engine, const Sight* previous, float dt) {
  SightCache cache;
  Sight s;
  lookAround(engine, previous, dt, cache, s);
  return s;
}

}  // namespace tall
