/*
 * Takes a scene from path or text to objects in a world in two phases. The prepare functions read,
 * parse and check, each handing on to the next, and end in a PreparedScene that holds either
 * errors or a plan; build then spends the plan on a world. Faults in the file travel as SceneError
 * values, and the world is not touched until build. The load functions run both phases in one
 * call.
 */
#include "platform/scene/scene_file.h"

#include "platform/scene/scene_file_steps.h"
#include "platform/scene/scene_parser.h"
#include "platform/scene/scene_plan.h"

#include <filesystem>

namespace tall {

PreparedScene::PreparedScene() = default;

PreparedScene::PreparedScene(std::string file, std::string name, std::vector<SceneError> errors)
    : file_(std::move(file)), name_(std::move(name)), errors_(std::move(errors)) {}

PreparedScene::PreparedScene(std::string file, std::string name, std::vector<SceneError> errors,
                             std::unique_ptr<detail::ScenePlan> plan)
    : file_(std::move(file)), name_(std::move(name)), errors_(std::move(errors)), plan_(std::move(plan)) {}

// The header only declares ScenePlan, so the members that may destroy plan_ are defined here,
// where the type is complete.
PreparedScene::~PreparedScene() = default;
PreparedScene::PreparedScene(PreparedScene&&) noexcept = default;
PreparedScene& PreparedScene::operator=(PreparedScene&&) noexcept = default;

// Both tests count: a default-constructed scene has no errors but no plan either, and build()
// takes the plan away.
bool PreparedScene::ok() const { return errors_.empty() && plan_ != nullptr; }

std::vector<SceneObject*> PreparedScene::build(World& world) {
  if (!ok()) return {};
  // Taking the plan out makes ok() false, so a second call returns an empty list. The local keeps
  // the plan alive until the roots have been brought to life.
  std::unique_ptr<detail::ScenePlan> plan = std::move(plan_);
  std::vector<SceneObject*> roots = detail::buildPlan(*plan, world);
  // One pass over all roots: the whole scene is created before any of it becomes active.
  world.bringToLife(roots);
  return roots;
}

namespace detail {

SceneError unreadableFile(const std::string& file, const std::string& reason) {
  SceneError e;
  e.file = file;
  e.message = reason;
  return e;
}

PreparedScene prepareSceneDocument(const JsonDocument& doc, const ComponentRegistry& registry,
                                   TemplateLibrary& templates, const LayerTable& layers) {
  LoadContext ctx(doc.file, registry, templates, layers, false);
  parseSceneDocument(doc.root, ctx, std::filesystem::path(doc.file).stem().string());
  // Runs after the whole tree is parsed, so a reference may name an object that comes later in the
  // file.
  resolveReferences(ctx);
  // Copied, because ctx.plan itself is moved into the result on success.
  std::string name = ctx.plan.name;
  if (ctx.failed()) {
    // Line and column are worked out from the text only on failure, so a valid file skips that
    // work.
    locateErrors(doc.text, ctx.errors);
    return PreparedScene(doc.file, std::move(name), std::move(ctx.errors));
  }
  return PreparedScene(doc.file, std::move(name), {}, std::make_unique<ScenePlan>(std::move(ctx.plan)));
}

}  // namespace detail

PreparedScene prepareSceneText(std::string text, const std::string& fileName, const ComponentRegistry& registry,
                               TemplateLibrary& templates, const LayerTable& layers) {
  JsonDocument doc{fileName, std::move(text), {}};
  SceneError syntax;
  if (!parseJsonDocument(doc, syntax)) {
    return PreparedScene(fileName, std::filesystem::path(fileName).stem().string(), {syntax});
  }
  return detail::prepareSceneDocument(doc, registry, templates, layers);
}

PreparedScene prepareSceneFile(const std::string& path, const ComponentRegistry& registry, TemplateLibrary& templates,
                               const LayerTable& layers) {
  std::string text;
  std::string reason;
  if (!readAssetText(path, text, reason)) {
    return PreparedScene(path, std::filesystem::path(path).stem().string(), {detail::unreadableFile(path, reason)});
  }
  return prepareSceneText(std::move(text), path, registry, templates, layers);
}

namespace {

// Copies file, name and errors into the result in either case, but touches the world only when the
// scene is ok; a refused scene yields errors and no roots.
SceneLoadResult buildIfValid(PreparedScene prepared, World& world) {
  SceneLoadResult result;
  result.file = prepared.file();
  result.name = prepared.name();
  result.errors = prepared.errors();
  if (prepared.ok()) result.roots = prepared.build(world);
  return result;
}

}  // namespace

SceneLoadResult loadSceneFile(const std::string& path, World& world, const ComponentRegistry& registry,
                              TemplateLibrary& templates) {
  return buildIfValid(prepareSceneFile(path, registry, templates, world.layers()), world);
}

SceneLoadResult loadSceneText(std::string text, const std::string& fileName, World& world,
                              const ComponentRegistry& registry, TemplateLibrary& templates) {
  return buildIfValid(prepareSceneText(std::move(text), fileName, registry, templates, world.layers()), world);
}

}  // namespace tall
