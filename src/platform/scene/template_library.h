// Template assets ("templates/lion.json"): reusable object trees, loaded on first use and kept
// as prototypes in a private world that never runs, ready to be instantiated.
#pragma once

#include "platform/core/world.h"
#include "platform/scene/registry.h"
#include "platform/json/json.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tall {

class TemplateLibrary {
 public:
  // Template asset paths are relative to `assetsRoot`; layer names resolve through `layers`.
  TemplateLibrary(std::string assetsRoot, const ComponentRegistry& registry, const LayerTable& layers);
  ~TemplateLibrary();
  TemplateLibrary(const TemplateLibrary&) = delete;
  TemplateLibrary& operator=(const TemplateLibrary&) = delete;

  // The template's prototype, loaded on first use; null when the file is missing or malformed,
  // and then `errors` (when given) receives the reasons, on every call.
  const SceneObject* get(const std::string& assetPath, std::vector<SceneError>* errors = nullptr);
  // The same, as a reference for fields and code.
  TemplateRef ref(const std::string& assetPath, std::vector<SceneError>* errors = nullptr);

  // Forgets every template: prototypes are destroyed (TemplateRefs to them read as empty) and
  // files are read again on next use.
  void clear();

  const std::string& assetsRoot() const { return assetsRoot_; }
  std::string filePath(const std::string& assetPath) const;
  const ComponentRegistry& registry() const { return *registry_; }
  const LayerTable& layers() const { return *layers_; }
  // The world that holds the prototypes; nothing in it is ever brought to life.
  const World& prototypes() const { return prototypes_; }

  // For the loaders. Loading: the template is being read further up the current load (a cycle
  // for an instance, fine for a TemplateRef field, whose slot fills once that load ends).
  enum class Status { Ready, Loading, Missing, Failed };
  struct Lookup {
    Status status;
    std::shared_ptr<const TemplateSlot> slot;
    const std::vector<SceneError>* errors;  // Failed: the template file's own errors
    std::string reason;                     // Missing: why the file could not be read; Loading: the chain
  };
  Lookup acquire(const std::string& assetPath);

 private:
  struct Entry {
    std::shared_ptr<TemplateSlot> slot;
    Status status = Status::Loading;
    std::vector<SceneError> errors;
    std::string reason;
  };
  void load(const std::string& assetPath, Entry& entry);

  std::string assetsRoot_;
  const ComponentRegistry* registry_;
  const LayerTable* layers_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
  std::vector<std::string> loading_;
  World prototypes_;
};

}  // namespace tall
