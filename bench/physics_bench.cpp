// Step time of the physics world at the game's fixed step: boxes resting in a pile (kept awake, so
// every contact is solved each step, and left to sleep), and a ten-body ragdoll falling and settling.
// Run: tallorder_bench --benchmark_filter=Physics --benchmark_repetitions=5
#include "scenes/physics_scene_rig.h"
#include "scenes/physics_scenes.h"
#include "platform/physics/physics.h"

#include <benchmark/benchmark.h>

namespace tall {
namespace {

constexpr float kStep = 0.02f;

void stepLoop(benchmark::State& state, PhysicsWorld& world) {
  for (auto _ : state) {
    world.step(kStep);
  }
  state.counters["awake"] = static_cast<double>(world.stats().awakeBodies);
  state.counters["contacts"] = static_cast<double>(world.stats().touchingContacts);
}

void PhysicsPileAwake(benchmark::State& state) {
  PhysicsWorld world;
  scenes::addGround(world);
  scenes::buildBoxPile(world, static_cast<int>(state.range(0)), 5, false);
  for (int i = 0; i < 100; ++i) world.step(kStep);  // settle first: the pile rests
  stepLoop(state, world);
}
BENCHMARK(PhysicsPileAwake)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void PhysicsPileAsleep(benchmark::State& state) {
  PhysicsWorld world;
  scenes::addGround(world);
  scenes::buildBoxPile(world, static_cast<int>(state.range(0)), 5, true);
  for (int i = 0; i < 200; ++i) world.step(kStep);
  stepLoop(state, world);
}
BENCHMARK(PhysicsPileAsleep)->Arg(500)->Unit(benchmark::kMicrosecond);

void PhysicsRagdoll(benchmark::State& state) {
  // Each run drops a fresh ragdoll and steps it for two seconds: falling, landing, settling.
  for (auto _ : state) {
    state.PauseTiming();
    PhysicsWorld world;
    scenes::addGround(world);
    scenes::buildRagdoll(world, {0, 1.0f, 0}, false);
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) world.step(kStep);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * 100),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PhysicsRagdoll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tall

namespace tall {
namespace {

// The same pile of 200 boxes as scene objects with Rigidbody and BoxCollider components, stepped
// through the PhysicsSystem (bindings, poses in and out, event delivery), against the raw world
// above. Arg 0: left to sleep; arg 1: kept awake, so every pose changes every step.
void PhysicsSystemPile(benchmark::State& state) {
  bool awake = state.range(0) != 0;
  testing::PhysicsRig rig;
  rig.build.ground({200, 1, 200});
  std::vector<SceneObject*> boxes = testing::buildBoxPileObjects(rig.build, 200, 5);
  rig.physics.syncTransforms();
  for (SceneObject* box : boxes) {
    BodyId body = rig.physics.bodyOf(*box->getComponent<Rigidbody>());
    rig.physics.physicsWorld().setAllowSleep(body, !awake);
  }
  for (int i = 0; i < 200; ++i) rig.physics.step(kStep);
  for (auto _ : state) {
    rig.physics.step(kStep);
  }
  state.counters["awake"] = static_cast<double>(rig.physics.physicsWorld().stats().awakeBodies);
  state.counters["contacts"] = static_cast<double>(rig.physics.physicsWorld().stats().touchingContacts);
}
BENCHMARK(PhysicsSystemPile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PhysicsWorldPile(benchmark::State& state) {
  bool awake = state.range(0) != 0;
  PhysicsWorld world;
  scenes::addGround(world);
  scenes::buildBoxPile(world, 200, 5, !awake);
  for (int i = 0; i < 200; ++i) world.step(kStep);
  stepLoop(state, world);
}
BENCHMARK(PhysicsWorldPile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A query between steps pays for the sync: 200 boxes, one ray.
void PhysicsSystemRaycast(benchmark::State& state) {
  testing::PhysicsRig rig;
  rig.build.ground({200, 1, 200});
  testing::buildBoxPileObjects(rig.build, 200, 5);
  for (int i = 0; i < 200; ++i) rig.physics.step(kStep);
  RaycastHit hit;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.physics.raycast({3, 10, 3}, {0, -1, 0}, 20.0f, hit));
  }
}
BENCHMARK(PhysicsSystemRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tall
