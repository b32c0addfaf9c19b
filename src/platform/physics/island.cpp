// Sleep: bodies that touch or are jointed form islands, and an island whose every body has been
// slow for a while goes to sleep as a whole (one body of a pile cannot sleep while others move).
#include "platform/physics/world.h"

namespace tall::physics {

namespace {

int findRoot(std::vector<int>& parent, int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

void unite(std::vector<int>& parent, int a, int b) {
  int ra = findRoot(parent, a);
  int rb = findRoot(parent, b);
  if (ra == rb) return;
  // The lower slot becomes the root, so islands come out the same whatever the pair order.
  if (ra < rb) {
    parent[rb] = ra;
  } else {
    parent[ra] = rb;
  }
}

}  // namespace

void putIslandToSleep(World& w, const std::vector<int>& bodies) {
  int island;
  if (!w.freeSleepIslands.empty()) {
    island = w.freeSleepIslands.back();
    w.freeSleepIslands.pop_back();
  } else {
    island = static_cast<int>(w.sleepIslands.size());
    w.sleepIslands.emplace_back();
  }
  w.sleepIslands[island] = bodies;
  for (int bi : bodies) {
    Body& b = w.bodies[bi];
    b.awake = false;
    b.sleepIsland = island;
    b.v = b.w = Vector3(0.0f);
    b.force = b.torque = Vector3(0.0f);
  }
}

void updateSleep(World& w, float dt) {
  const int n = static_cast<int>(w.bodies.size());
  for (int bi = 1; bi < n; ++bi) {
    Body& b = w.bodies[bi];
    if (!isAwakeDynamic(w, bi)) continue;
    float speed = std::max(glm::length(b.v), glm::length(b.w) * b.extent);
    b.sleepTime = (!b.allowSleep || speed > kSleepLinearThreshold) ? 0.0f : b.sleepTime + dt;
  }

  // Scratch kept between steps (steps never nest; the engine runs on one thread).
  thread_local std::vector<int> parent;
  thread_local std::vector<float> islandTime;
  parent.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) parent[i] = i;
  auto link = [&](int a, int b) {
    bool da = isAwakeDynamic(w, a), db = isAwakeDynamic(w, b);
    if (da && db) {
      unite(parent, a, b);
    } else if (da && isMovingKinematic(w, b)) {
      w.bodies[a].sleepTime = 0.0f;  // carried or pushed by code: not at rest
    } else if (db && isMovingKinematic(w, a)) {
      w.bodies[b].sleepTime = 0.0f;
    }
  };
  for (const Contact& c : w.contacts) {
    if (c.alive && !c.sensor && c.touching) link(w.shapes[c.shapeA].body, w.shapes[c.shapeB].body);
  }
  for (const Joint& j : w.joints) {
    if (j.alive) link(j.bodyA, j.bodyB);
  }

  islandTime.assign(static_cast<size_t>(n), 1e30f);
  for (int bi = 1; bi < n; ++bi) {
    if (!isAwakeDynamic(w, bi)) continue;
    int root = findRoot(parent, bi);
    islandTime[root] = std::min(islandTime[root], w.bodies[bi].sleepTime);
  }
  // Islands that have rested long enough go to sleep whole, their bodies in slot order.
  bool anySleepy = false;
  for (int bi = 1; bi < n && !anySleepy; ++bi) {
    anySleepy = isAwakeDynamic(w, bi) && islandTime[findRoot(parent, bi)] >= kTimeToSleep;
  }
  if (!anySleepy) return;
  std::vector<std::vector<int>> islands(static_cast<size_t>(n));
  for (int bi = 1; bi < n; ++bi) {
    if (!isAwakeDynamic(w, bi)) continue;
    int root = findRoot(parent, bi);
    if (islandTime[root] >= kTimeToSleep) islands[root].push_back(bi);
  }
  for (int root = 1; root < n; ++root) {
    if (!islands[root].empty()) putIslandToSleep(w, islands[root]);
  }
}

}  // namespace tall::physics
