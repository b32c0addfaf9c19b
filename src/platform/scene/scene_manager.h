// The build list (assets/build.json) and scene loading: by index or name, at the end of the
// frame or asynchronously with a progress value, the whole old scene replaced by the new one.
#pragma once

#include "platform/core/world.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/template_library.h"
#include "platform/time/frame_loop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tall {

namespace detail {
struct AsyncLoadState;
}

// Watches one asynchronous load.
class AsyncLoad {
 public:
  AsyncLoad() = default;
  explicit AsyncLoad(std::shared_ptr<const detail::AsyncLoadState> state) : state_(std::move(state)) {}
  // From 0, rising once per frame; 1 once the new scene has replaced the old one.
  float progress() const;
  bool isDone() const;
  // The file was malformed (or the load was replaced by a later request); the scene stays.
  bool failed() const;
  const std::string& error() const;

 private:
  std::shared_ptr<const detail::AsyncLoadState> state_;
};

class SceneManager {
 public:
  // Scene and template asset paths are relative to `assetsRoot`. Layer names resolve through
  // world.layers(): load settings/layers.json into it (loadLayerSettings) before the first scene.
  SceneManager(World& world, FrameLoop& loop, const ComponentRegistry& registry, std::string assetsRoot);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // Reads <assetsRoot>/build.json: {"scenes": ["scenes/logo.json", ...]}, in build order.
  bool loadBuildList(std::string& error);
  // Or sets the list directly (asset paths).
  void setBuildList(std::vector<std::string> scenePaths);

  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  // The scene file's "name", or its file stem when it has none; "" out of range.
  std::string sceneName(int index) const;
  const std::string& scenePath(int index) const;
  // By name, asset path or file stem; -1 when the build list has no such scene.
  int sceneIndex(std::string_view name) const;
  // -1 before the first load.
  int activeSceneIndex() const { return activeIndex_; }
  const std::string& activeSceneName() const { return activeName_; }

  // The file is read and checked now: a malformed one is refused (false, one log line per
  // fault) and the current scene keeps running. A valid one replaces the scene at the end
  // of the frame: the old scene is destroyed whole, then the new one is built and brought
  // to life. A later request before then replaces this one.
  bool loadScene(int index);
  bool loadScene(std::string_view name);
  // Replaces the scene at once (the host's first scene).
  bool loadNow(int index);
  // Whether a load asked for in this frame will replace the scene at its end: the scene is
  // leaving, and a second tap on the button that made it leave must not act again.
  bool isLeaving() const { return pending_.has_value(); }
  // Reads, parses and checks over the next frames, replacing the scene at the end of the frame
  // in which progress reaches 1. A malformed file is logged and never replaces the scene.
  AsyncLoad loadSceneAsync(int index);
  // Reads the active scene's file again, and every template it uses afresh from disk (a level
  // designer's edit): a valid file replaces the scene at the end of the frame, as loadScene does,
  // and the templates read for it replace the old ones. A malformed file, or one whose templates
  // are, is refused with its faults (in `errors` and the log) and the scene keeps running with the
  // templates it has. The settings store is never touched.
  bool reloadActiveScene(std::vector<SceneError>* errors = nullptr);

  // Every load refused so far (the latest 20), each as "<file>: <faults, one a line>": a host that
  // checks content (the headless one) stops at the first.
  const std::vector<std::string>& refusals() const { return refusals_; }

  using SceneLoadedListener = std::function<void(int index, const std::string& name)>;
  // Called after each scene has replaced the old one and been brought to life.
  int addSceneLoadedListener(SceneLoadedListener listener);
  void removeSceneLoadedListener(int id);

  TemplateLibrary& templates() { return *templates_; }
  World& world() const { return *world_; }

 private:
  struct Pending {
    int index;
    PreparedScene scene;
    std::unique_ptr<TemplateLibrary> templates;  // a reload's fresh templates, which the scene copies
  };
  PreparedScene prepare(int index) const;
  bool refuse(int index, const PreparedScene& scene) const;
  bool checkIndex(int index) const;
  void cancelAsync(const std::string& reason);
  void advanceAsync();
  void endOfFrame();
  void replace(Pending pending);

  World* world_;
  FrameLoop* loop_;
  const ComponentRegistry* registry_;
  std::string assetsRoot_;
  // Replaced whole by a reload, once the scene that used the old one is gone.
  mutable std::unique_ptr<TemplateLibrary> templates_;
  std::vector<std::string> scenes_;
  mutable std::vector<std::optional<std::string>> names_;
  int activeIndex_ = -1;
  std::string activeName_;
  std::optional<Pending> pending_;
  mutable std::vector<std::string> refusals_;
  std::shared_ptr<detail::AsyncLoadState> async_;
  std::vector<std::pair<int, SceneLoadedListener>> listeners_;
  int nextListenerId_ = 1;
  int hookId_ = 0;
};

}  // namespace tall
