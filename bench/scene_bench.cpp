// Loading a 200-object template from its file, and instantiating it.
#include "platform/scene/scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tall {
namespace {

struct BenchMover : Component {
  TALL_COMPONENT(BenchMover)
  float speed = 1.0f;
  Vector3 direction{-1.0f, 0.0f, 0.0f};
  ObjectRef follow;
  std::vector<float> weights;
  // The quoted names are the keys herdTemplate writes, so a field renamed here needs its key
  // changed there too.
  static void declareFields(FieldList<BenchMover>& f) {
    f.field("speed", &BenchMover::speed);
    f.field("direction", &BenchMover::direction);
    f.field("follow", &BenchMover::follow);
    f.field("weights", &BenchMover::weights);
  }
};

struct BenchTarget : Component {
  TALL_COMPONENT(BenchTarget)
  int hits = 0;
  std::string label;
  // The template fills this from the same path as follow; since each object in it carries a
  // BenchMover, the object named has the component this handle asks for.
  Handle<BenchMover> mover;
  static void declareFields(FieldList<BenchTarget>& f) {
    f.field("hits", &BenchTarget::hits);
    f.field("label", &BenchTarget::label);
    f.field("mover", &BenchTarget::mover);
  }
};

// A root, 19 branches of 9 leaves and 9 more leaves under the root: 200 objects, each with two
// components whose references point across the tree.
std::string herdTemplate() {
  std::string leaves;
  // Names and paths go into the JSON unescaped, so they must hold no quotes or backslashes.
  // children is a list already joined by commas; when it is empty, the key is left out.
  auto object = [](const std::string& name, const std::string& follow, const std::string& children) {
    return "{\"name\": \"" + name + "\", \"transform\": {\"position\": [1, 2, 3], \"rotation\": [0, 90, 0]}," +
           "\"components\": [{\"type\": \"BenchMover\", \"speed\": 2.5, \"direction\": [0, 0, 1], \"follow\": \"" +
           follow + "\", \"weights\": [1, 2, 3]}, {\"type\": \"BenchTarget\", \"hits\": 3, \"label\": \"" + name +
           "\", \"mover\": \"" + follow + "\"}]" + (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
  };
  std::string children;
  // Leaf names repeat under each branch, so a path to a leaf goes through its branch, as in
  // Branch3/Leaf4. Leaves point to their branch, and a branch to its own Leaf0.
  for (int b = 0; b < 19; ++b) {
    std::string branch = "Branch" + std::to_string(b);
    std::string kids;
    for (int l = 0; l < 9; ++l) kids += (l ? "," : "") + object("Leaf" + std::to_string(l), branch, "");
    children += (b ? "," : "") + object(branch, branch + "/Leaf0", kids);
  }
  // The comma can lead here because the branches are already in the list. The sum 1 + 19 + 19 * 9
  // + 9 = 200 is the count BM_LoadTemplate200 checks.
  for (int l = 0; l < 9; ++l) children += "," + object("Loose" + std::to_string(l), "Branch0/Leaf8", "");
  return object("Herd", "Branch3/Leaf4", children);
}

struct BenchAssets {
  BenchAssets() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tall_scene_bench_XXXXXX").string();
    if (mkdtemp(pattern.data())) root = pattern;
    std::filesystem::create_directories(root + "/templates");
    // The temporary stream closes at the end of this statement, so the file is written out before
    // a library reads it.
    std::ofstream(root + "/templates/herd.json") << herdTemplate();
    registry.add<BenchMover>();
    registry.add<BenchTarget>();
  }
  ~BenchAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
  ComponentRegistry registry;
  LayerTable layers;
};

void BM_LoadTemplate200(benchmark::State& state) {
  BenchAssets assets;
  for (auto _ : state) {
    // A new library each time, so that get has to load the file again; building and destroying the
    // library are timed too.
    TemplateLibrary library(assets.root, assets.registry, assets.layers);
    const SceneObject* herd = library.get("templates/herd.json");
    if (!herd || library.prototypes().objectCount() != 200) {
      state.SkipWithError("the template did not load");
      break;
    }
    benchmark::DoNotOptimize(herd);
  }
}
BENCHMARK(BM_LoadTemplate200)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Instantiate200(benchmark::State& state) {
  BenchAssets assets;
  TemplateLibrary library(assets.root, assets.registry, assets.layers);
  const SceneObject* herd = library.get("templates/herd.json");
  if (!herd) {
    state.SkipWithError("the template did not load");
    return;
  }
  World world;
  for (auto _ : state) {
    SceneObject& copy = instantiate(world, *herd);
    benchmark::DoNotOptimize(&copy);
    // Clearing is left out of the time, and each copy goes into an emptied world instead of a
    // growing one.
    state.PauseTiming();
    world.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate200)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace tall
