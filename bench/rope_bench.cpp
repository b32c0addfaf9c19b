// Rope solver step time: a 30-particle neck swinging its head through 20 colliders. Reports the
// median of single steps (median_us) beside Google Benchmark's mean per repetition.
#include "platform/rope/rope.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace tall;

constexpr float kFrame = 1.0f / 60.0f;

// Spheres, boxes and capsules set along the neck's reach, so that a good part of the steps
// touch something and the swept tests do real work.
RopeSolver makeThicket(int substeps, int colliders) {
  RopeSettings s;
  s.particleCount = 30;
  s.restLength = 3.0f;
  s.substeps = substeps;
  RopeSolver rope = *RopeSolver::create(s, {0, 0, 0}, {0.5f, 2.8f, 0});
  for (int i = 0; i < colliders; ++i) {
    float f = static_cast<float>(i);
    RopeColliderDef def;
    def.pose.position = {0.1f * f - 0.6f, 0.3f + 0.12f * f, (i % 2 == 0 ? 0.35f : -0.35f) + 0.01f * f};
    def.pose.rotation = eulerToRotation({17.0f * f, 31.0f * f, 5.0f * f});
    def.userData = static_cast<std::uint64_t>(i);
    switch (i % 3) {
      case 0: def.shape = ropeSphere(0.12f + 0.01f * f); break;
      case 1: def.shape = ropeBox({0.3f, 0.03f, 0.04f}); break;
      default: def.shape = ropeCapsule(0.025f, 0.4f); break;
    }
    rope.addCollider(def);
  }
  return rope;
}

void BM_RopeStep(benchmark::State& state) {
  RopeSolver rope = makeThicket(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t contacts = 0;
  rope.subscribeCollision([&](const RopeCollisionReport& r) { contacts += r.contacts.size(); });
  std::vector<double> stepMicros;
  stepMicros.reserve(1 << 16);
  int frame = 0;
  for (auto _ : state) {
    float t = static_cast<float>(frame++) * kFrame;
    // Sideways sweeps of the head peaking near 30 units per second.
    Vector3 head(0.5f + 0.6f * std::sin(t * 8.0f), 2.8f, 0.9f * std::sin(t * 5.0f));
    auto begin = std::chrono::steady_clock::now();
    rope.step(kFrame, {0, 0, 0}, head);
    auto end = std::chrono::steady_clock::now();
    stepMicros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    benchmark::DoNotOptimize(rope.positions().data());
  }
  if (!stepMicros.empty()) {
    auto middle = stepMicros.begin() + static_cast<std::ptrdiff_t>(stepMicros.size() / 2);
    std::nth_element(stepMicros.begin(), middle, stepMicros.end());
    state.counters["median_us"] = *middle;
  }
  state.counters["contacts_per_step"] =
      static_cast<double>(contacts) / static_cast<double>(std::max<int>(frame, 1));
}

// The neck's case: 20 colliders at 4 and 8 sub-steps; and the same rope in open air, for the
// share of the time that collisions take.
BENCHMARK(BM_RopeStep)
    ->ArgNames({"substeps", "colliders"})
    ->Args({4, 20})
    ->Args({8, 20})
    ->Args({8, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
