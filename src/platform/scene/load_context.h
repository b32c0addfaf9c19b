// The state of reading one scene or template file: where the reader is, the errors so far,
// the references waiting for the whole tree, and the plan being filled.
#pragma once

#include "platform/json/json.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_plan.h"
#include "platform/scene/template_library.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tall {

namespace detail {

// Where a value sits, for error messages.
struct Site {
  std::string pointer;
  std::string objectPath;
  std::string component;
  std::string field;
};

struct PendingRef {
  Site site;
  Component* owner = nullptr;
  const FieldDecl* decl = nullptr;
  std::string path;
  ComponentMatch match = nullptr;  // set for component references
  const char* typeLabel = nullptr;
  std::function<void(SceneObject*)> setObject;
  std::function<void(Component*)> setComponent;
};

struct LoadContext {
  LoadContext(std::string file, const ComponentRegistry& registry, TemplateLibrary& templates,
              const LayerTable& layers, bool templateFile)
      : file(std::move(file)), registry(registry), templates(templates), layers(layers), templateFile(templateFile) {}

  void error(const Site& site, std::string message);
  // Errors of another file (a template), counted against this file's limit.
  void addErrors(const std::vector<SceneError>& more);
  bool failed() const { return !errors.empty(); }

  std::string file;
  const ComponentRegistry& registry;
  TemplateLibrary& templates;
  const LayerTable& layers;
  // In a template file, paths start below the template's single root.
  bool templateFile;

  ScenePlan plan;
  std::vector<SceneError> errors;
  bool full = false;
  std::vector<PendingRef> refs;
  std::unordered_map<std::string, ObjectPlan*> ids;
  // Templates whose own errors this file's report already holds.
  std::unordered_set<std::string> reportedTemplates;
};

}  // namespace detail

// Reads one field's value into a component: reports faults and queues references.
class FieldReader {
 public:
  FieldReader(detail::LoadContext& ctx, detail::Site site, Component* owner = nullptr, const FieldDecl* decl = nullptr);
  // Drops the queued references of this field on its component: a later value (an override)
  // replaces them, and they would write into storage the new value has replaced.
  void replaceEarlierValue();

  // Records "expected <expected>, found <what j is>" at the current value.
  void fail(const std::string& expected, const Json& found, const std::string& note = {});
  // Into an array element or a record's key, for the place in error messages; leave() goes back.
  void enter(size_t index);
  void enterKey(const std::string& key);
  void leave();
  void requestObject(const std::string& path, std::function<void(SceneObject*)> set);
  void requestComponent(const std::string& path, detail::ComponentMatch match, const char* typeLabel,
                        std::function<void(Component*)> set);
  // Loads the template (or finds it loading further up) for a TemplateRef field.
  TemplateRef requestTemplate(const Json& value);
  detail::Site site() const;

 private:
  detail::LoadContext& ctx_;
  detail::Site site_;
  struct Step {
    std::string pointer;  // "/3" or "/runSpeed"
    std::string field;    // "[3]" or ".runSpeed"
  };
  std::vector<Step> steps_;
  Component* owner_;
  const FieldDecl* decl_;
};

}  // namespace tall
