// Step time of the physics world at the game's fixed step: boxes resting in a pile (kept awake, so
// every contact is solved each step, and left to sleep), and a ten-body ragdoll falling and settling.
// Run: tallorder_bench --benchmark_filter=Physics --benchmark_repetitions=5
#include "../tests/platform/physics/physics_scenes.h"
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
