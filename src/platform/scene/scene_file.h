// Scene files: JSON object trees, checked whole before anything is built, so a malformed file
// is refused with every fault named and the world is left as it was.
//
// A scene file:
//   {"name": "Level1", "objects": [ObjectDescription, ...]}        "name" defaults to the file's stem
//
// ObjectDescription:
//   {"name": "Giraffe",                 required
//    "id": "giraffe",                   optional, unique in the file; "#giraffe" refers to it
//    "active": true,                    default true
//    "layer": "GiraffeHead",            a layer name from settings/layers.json, default "Default"
//    "tag": "Player",                   default "Untagged"
//    "transform": {"position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z] or s},
//                                       local values; Euler degrees applied z, then x, then y
//    "components": [{"type": "GameController", "enabled": true, "<field>": value, ...}],
//    "children": [ObjectDescription, ...]}
//
// A template instance (instead of an ObjectDescription):
//   {"template": "templates/giraffe.json",   asset path, relative to the assets folder
//    "name", "id", "active", "layer", "tag": as above, replacing the template root's values
//    "transform": {...}                      only the keys given replace the template root's
//    "components": [...]                     added to the instance root
//    "overrides": [{"path": "Neck/Head",     below the instance root; "" (or absent) is the root
//                   "component": "Mover",    optional: without it, "fields" sets name, active,
//                   "fields": {...}}],        layer, tag or transform of the object itself
//    "children": [ObjectDescription, ...]}          extra children of the instance root
//
// A template file holds one ObjectDescription: the template's root. Template instances may nest;
// a template that contains itself, directly or not, is an error.
//
// Field values, by the field's declared type:
//   bool true/false; int an integer; float a number; string a string;
//   enum its name ("Left"; an integer that is one of the values works too);
//   Vector2/Vector3 [x, y] / [x, y, z]; Vector4/Color [r, g, b, a], "#RRGGBB" or "#RRGGBBAA";
//   object reference: a path of names from the scene root, "Giraffe/Neck/Head", or "#id";
//     inside a template file, paths start below the template's root ("" is the root itself);
//   component reference: the path of its object: the first component there of the field's type
//     (or derived from it); "path:TypeName" picks one by its registered name;
//   template reference: an asset path, "templates/lion.json";
//   arrays: a JSON array of any of those.
//   null or absent leaves a reference empty; a field declared required must be present and
//   not null. References inside a template point at the copies when it is instantiated.
//
// Every fault is reported as
//   <file>:<line>:<column>: <object path> <Component>.<field>: expected <what>, found <what>
// (up to 20 per file): JSON syntax, unknown keys, component types and fields, wrong value
// types, missing required fields, dangling references, unknown layers, missing templates,
// template cycles, and the faults of the templates a scene uses.
#pragma once

#include "platform/core/world.h"
#include "platform/scene/registry.h"
#include "platform/json/json.h"
#include "platform/scene/template_library.h"

#include <memory>
#include <string>
#include <vector>

namespace tall {

namespace detail {
struct ScenePlan;
}

// A scene file read and checked, ready to build (the scene manager checks a file when a load is
// asked for and builds it at the end of the frame). Its components exist, unattached.
class PreparedScene {
 public:
  PreparedScene();
  // A refused file.
  PreparedScene(std::string file, std::string name, std::vector<SceneError> errors);
  PreparedScene(std::string file, std::string name, std::vector<SceneError> errors,
                std::unique_ptr<detail::ScenePlan> plan);
  ~PreparedScene();
  PreparedScene(PreparedScene&&) noexcept;
  PreparedScene& operator=(PreparedScene&&) noexcept;

  // Valid and not built yet.
  bool ok() const;
  const std::string& file() const { return file_; }
  const std::string& name() const { return name_; }
  const std::vector<SceneError>& errors() const { return errors_; }
  std::string errorText() const { return errorLines(errors_); }

  // Builds the objects as roots of `world`, resolves every reference, then brings each root to
  // life. Returns the roots; builds once (nothing on later calls or when not ok()).
  std::vector<SceneObject*> build(World& world);

 private:
  std::string file_;
  std::string name_;
  std::vector<SceneError> errors_;
  std::unique_ptr<detail::ScenePlan> plan_;
};

struct SceneLoadResult {
  std::string file;
  std::string name;
  std::vector<SceneError> errors;
  std::vector<SceneObject*> roots;
  bool ok() const { return errors.empty(); }
  std::string errorText() const { return errorLines(errors); }
};

// Reads and checks a scene file; layer names resolve through `layers`.
PreparedScene prepareSceneFile(const std::string& path, const ComponentRegistry& registry, TemplateLibrary& templates,
                               const LayerTable& layers);
// The same for text in memory; `fileName` names it in messages.
PreparedScene prepareSceneText(std::string text, const std::string& fileName, const ComponentRegistry& registry,
                               TemplateLibrary& templates, const LayerTable& layers);

// Checks the whole file first and builds only a valid one into `world` (layers from world.layers()).
SceneLoadResult loadSceneFile(const std::string& path, World& world, const ComponentRegistry& registry,
                              TemplateLibrary& templates);
SceneLoadResult loadSceneText(std::string text, const std::string& fileName, World& world,
                              const ComponentRegistry& registry, TemplateLibrary& templates);

}  // namespace tall
