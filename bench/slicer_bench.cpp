// Cutting meshes of about 2,000 triangles, the size of a hanging rope's mesh or a little more.
#include "platform/slicer/slicer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tall {
namespace {

// Slices `mesh` once per iteration by a plane slightly tilted off horizontal, a little above the
// middle, as a rope cutter meets a rope.
void sliceRepeatedly(benchmark::State& state, const Mesh& mesh) {
  for (auto _ : state) {
    SliceResult result = sliceMesh(mesh, {0.0f, 0.1f, 0.0f}, {0.15f, 1.0f, 0.05f});
    if (!result.cut) state.SkipWithError("the plane missed the mesh");
    benchmark::DoNotOptimize(result);
  }
  state.counters["triangles"] = double(mesh.indices.size() / 3);
}

void BM_SliceSphere(benchmark::State& state) { sliceRepeatedly(state, sphere(1.0f, 32, 32)); }  // 1,984 faces

// 500 sides: the cap is one 1,000-point loop, half its points in straight runs across the sides.
void BM_SliceCylinder(benchmark::State& state) { sliceRepeatedly(state, cylinder(1.0f, 2.0f, 500)); }

// A rope: a closed tube through 50 points with 20 sides, 2,000 faces.
void BM_SliceRope(benchmark::State& state) {
  std::vector<Vector3> path;
  for (int i = 0; i < 50; ++i) path.emplace_back(0.02f * float(i % 3), 1.0f - 0.04f * float(i), 0.0f);
  sliceRepeatedly(state, tube(path, 0.03f, 20));
}

BENCHMARK(BM_SliceSphere)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SliceCylinder)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SliceRope)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace tall
