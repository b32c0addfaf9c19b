/*
 * Keeps the build list and swaps the world's scene for another one from it. loadScene and
 * reloadActiveScene check the file at once and park it in pending_; loadSceneAsync parks a state
 * in async_ that moves one stage per frame and then becomes pending_ too. The AfterDestroys hook
 * runs endOfFrame, which advances async_ and hands pending_ to replace, while loadNow calls
 * replace directly. A scene that fails its checks is logged and refused before the world is
 * cleared, so the current one stays.
 */
#include "platform/scene/scene_manager.h"

#include "platform/log/log.h"
#include "platform/json/json.h"
#include "platform/scene/scene_file_steps.h"

#include <filesystem>

namespace tall {

namespace detail {

// Read, parsed, checked, then built: one step at the end of each frame.
struct AsyncLoadState {
  // Each stage from Requested to Checked names the last step finished, so advanceAsync switches on
  // it to pick the next one.
  enum class Stage { Requested, Read, Parsed, Checked, Done, Failed };
  int index = -1;
  Stage stage = Stage::Requested;
  float progress = 0.0f;
  std::string error;
  // Filled over two frames, first the text and then the parsed root, and emptied once scene holds
  // the checked result.
  JsonDocument doc;
  PreparedScene scene;
};

}  // namespace detail

using Stage = detail::AsyncLoadState::Stage;

float AsyncLoad::progress() const { return state_ ? state_->progress : 0.0f; }
bool AsyncLoad::isDone() const { return state_ && state_->stage == Stage::Done; }
// A handle without a state counts as failed, so code that waits for isDone() or failed() does not
// wait forever on it.
bool AsyncLoad::failed() const { return !state_ || state_->stage == Stage::Failed; }

const std::string& AsyncLoad::error() const {
  static const std::string kNoLoad = "no load was started";
  return state_ ? state_->error : kNoLoad;
}

// templates_ is built from the member assetsRoot_, since the parameter has been moved from.
// Members initialise in declaration order, so the class must declare assetsRoot_ before
// templates_.
SceneManager::SceneManager(World& world, FrameLoop& loop, const ComponentRegistry& registry, std::string assetsRoot)
    : world_(&world),
      loop_(&loop),
      registry_(&registry),
      assetsRoot_(std::move(assetsRoot)),
      templates_(std::make_unique<TemplateLibrary>(assetsRoot_, registry, world.layers())) {
  hookId_ = loop_->addHook(FramePhase::AfterDestroys, [this] { endOfFrame(); });
}

// The hook captured this, so it must not outlive the manager.
SceneManager::~SceneManager() { loop_->removeHook(hookId_); }

// Gathers the faults in the list's content before giving up, so one run reports them together.
// setBuildList is reached only without errors; on failure the previous list stays in force.
bool SceneManager::loadBuildList(std::string& error) {
  JsonDocument doc{templates_->filePath("build.json"), {}, {}};
  std::string reason;
  if (!readAssetText(doc.file, doc.text, reason)) {
    error = doc.file + ": " + reason;
    return false;
  }
  SceneError syntax;
  if (!parseJsonDocument(doc, syntax)) {
    error = syntax.text();
    return false;
  }
  std::vector<SceneError> errors;
  auto fail = [&](const std::string& pointer, const std::string& field, const std::string& message) {
    SceneError e;
    e.file = doc.file;
    e.field = field;
    e.message = message;
    e.pointer = pointer;
    errors.push_back(std::move(e));
  };
  std::vector<std::string> scenes;
  const Json& root = doc.root;
  if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array()) {
    // The pointer says where to look: /scenes when the key exists with the wrong type, or the
    // empty pointer, meaning the whole document, when it is absent.
    fail(root.is_object() && root.contains("scenes") ? "/scenes" : "", "scenes",
         "expected {\"scenes\": [\"scenes/logo.json\", ...]}, found " +
             (root.is_object() && root.contains("scenes") ? describeJson(root["scenes"]) : describeJson(root)));
  } else {
    for (const auto& [key, unused] : root.items()) {
      if (key != "scenes") {
        fail("/" + pointerToken(key), key, "unknown key; the build list has only \"scenes\"" + didYouMean(key, {"scenes"}));
      }
    }
    const Json& list = root["scenes"];
    // Nothing to start with: every host would fail on a scene index that names no file.
    if (list.empty()) fail("/scenes", "scenes", "expected at least one scene asset path, found an empty array");
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].is_string() && !list[i].get_ref<const std::string&>().empty()) {
        scenes.push_back(list[i].get<std::string>());
      } else {
        // A number as the third entry has i = 2, giving pointer /scenes/2 for locateErrors and
        // field scenes[2] for the message.
        fail("/scenes/" + std::to_string(i), "scenes[" + std::to_string(i) + "]",
             "expected a scene asset path, found " + describeJson(list[i]));
      }
    }
  }
  if (!errors.empty()) {
    locateErrors(doc.text, errors);
    error = errorLines(errors);
    return false;
  }
  setBuildList(std::move(scenes));
  return true;
}

void SceneManager::setBuildList(std::vector<std::string> scenePaths) {
  scenes_ = std::move(scenePaths);
  // Gives each path an empty name slot, keeping names_ parallel to scenes_ and dropping names
  // cached for the old list.
  names_.assign(scenes_.size(), std::nullopt);
}

const std::string& SceneManager::scenePath(int index) const {
  static const std::string kNone;
  return index >= 0 && index < sceneCount() ? scenes_[static_cast<size_t>(index)] : kNone;
}

// Reads the scene file on the first request for an index and caches the answer. The stem goes in
// first and a string under the name key replaces it, so a file that cannot be read is not tried
// again until the slot is reset.
std::string SceneManager::sceneName(int index) const {
  if (index < 0 || index >= sceneCount()) return "";
  auto& cached = names_[static_cast<size_t>(index)];
  if (!cached) {
    const std::string& path = scenes_[static_cast<size_t>(index)];
    cached = std::filesystem::path(path).stem().string();
    JsonDocument doc{templates_->filePath(path), {}, {}};
    std::string reason;
    SceneError syntax;
    // An unreadable file keeps its stem here; loading it reports what is wrong.
    if (readAssetText(doc.file, doc.text, reason) && parseJsonDocument(doc, syntax) && doc.root.is_object()) {
      auto name = doc.root.find("name");
      if (name != doc.root.end() && name->is_string()) cached = name->get<std::string>();
    }
  }
  return *cached;
}

int SceneManager::sceneIndex(std::string_view name) const {
  for (int i = 0; i < sceneCount(); ++i) {
    const std::string& path = scenes_[static_cast<size_t>(i)];
    // Matches the name inside the file, the listed path or the stem. The lowest index that matches
    // in any of these ways wins, and sceneName may read files along the way.
    if (sceneName(i) == name || path == name || std::filesystem::path(path).stem().string() == name) return i;
  }
  return -1;
}

bool SceneManager::checkIndex(int index) const {
  if (index >= 0 && index < sceneCount()) return true;
  logError("scene index " + std::to_string(index) + " is not in the build list (" + std::to_string(sceneCount()) +
           " scenes); the current scene stays");
  return false;
}

PreparedScene SceneManager::prepare(int index) const {
  return prepareSceneFile(templates_->filePath(scenePath(index)), *registry_, *templates_, world_->layers());
}

// Returns true when the scene must not be used, after logging its errors and keeping their text in
// refusals_.
bool SceneManager::refuse(int index, const PreparedScene& scene) const {
  if (scene.ok()) return false;
  logError("scene " + std::to_string(index) + " (" + scene.file() + ") is refused; the current scene stays");
  for (const SceneError& e : scene.errors()) logLine(e.text());
  constexpr size_t kKeptRefusals = 20;
  // At 20 entries the oldest goes before the new one is added, so the latest 20 remain.
  if (refusals_.size() == kKeptRefusals) refusals_.erase(refusals_.begin());
  refusals_.push_back("scene " + std::to_string(index) + " (" + scene.file() + ") cannot be loaded:\n" + scene.errorText());
  return true;
}

// The caller's AsyncLoad handle reads this same state, so stage and reason are set before the
// manager lets go of its share.
void SceneManager::cancelAsync(const std::string& reason) {
  if (!async_) return;
  async_->stage = Stage::Failed;
  async_->error = reason;
  async_.reset();
}

bool SceneManager::loadScene(int index) {
  if (!checkIndex(index)) return false;
  PreparedScene scene = prepare(index);
  if (refuse(index, scene)) return false;
  // Comes after the refusal check, so a request for a bad scene leaves a running asynchronous load
  // and any pending scene alone.
  cancelAsync("replaced by a later load of scene " + std::to_string(index));
  pending_ = Pending{index, std::move(scene), nullptr};
  return true;
}

bool SceneManager::loadScene(std::string_view name) {
  int index = sceneIndex(name);
  if (index < 0) {
    logError("no scene named " + inQuotes(name) + " in the build list; the current scene stays");
    return false;
  }
  return loadScene(index);
}

// Replaces the scene inside this call instead of at the end of the frame, so pointers to objects
// of the old scene must not be used after it returns true.
bool SceneManager::loadNow(int index) {
  if (!checkIndex(index)) return false;
  PreparedScene scene = prepare(index);
  if (refuse(index, scene)) return false;
  replace(Pending{index, std::move(scene), nullptr});
  return true;
}

bool SceneManager::reloadActiveScene(std::vector<SceneError>* errors) {
  if (errors) errors->clear();
  if (activeIndex_ < 0) {
    logError("no scene has been loaded, so none is reloaded");
    return false;
  }
  // Checks the scene against a new library, so templates are loaded afresh too. The current
  // library stays in use until replace swaps them; a refused reload simply drops the new one.
  auto fresh = std::make_unique<TemplateLibrary>(assetsRoot_, *registry_, world_->layers());
  PreparedScene scene = prepareSceneFile(fresh->filePath(scenePath(activeIndex_)), *registry_, *fresh, world_->layers());
  // Copied before the refusal check, so the caller gets the errors of a refused reload.
  if (errors) *errors = scene.errors();
  if (refuse(activeIndex_, scene)) return false;
  names_[static_cast<size_t>(activeIndex_)].reset();  // the file may have been renamed inside
  cancelAsync("replaced by a reload of scene " + std::to_string(activeIndex_));
  pending_ = Pending{activeIndex_, std::move(scene), std::move(fresh)};
  return true;
}

// Reads no file itself; the work starts at the next endOfFrame. A bad index returns a handle that
// has already failed and disturbs no other load, while a good one supersedes both the asynchronous
// load and the pending scene.
AsyncLoad SceneManager::loadSceneAsync(int index) {
  auto state = std::make_shared<detail::AsyncLoadState>();
  state->index = index;
  if (!checkIndex(index)) {
    state->stage = Stage::Failed;
    state->error = "scene index " + std::to_string(index) + " is not in the build list";
    return AsyncLoad(state);
  }
  cancelAsync("replaced by a later load of scene " + std::to_string(index));
  pending_.reset();
  async_ = state;
  return AsyncLoad(state);
}

// Does one stage per call, so a load that succeeds needs four: progress goes 0.25, 0.5, 0.75, then
// 1.0. Must be called only while async_ is set.
void SceneManager::advanceAsync() {
  detail::AsyncLoadState& s = *async_;
  auto fail = [&](std::vector<SceneError> errors) {
    PreparedScene failed(s.doc.file, "", std::move(errors));
    refuse(s.index, failed);
    s.error = failed.errorText();
    s.stage = Stage::Failed;
    // Must come last: s refers to the object async_ owns, which is destroyed here if the caller
    // has kept no handle.
    async_.reset();
  };
  switch (s.stage) {
    case Stage::Requested: {
      s.doc.file = templates_->filePath(scenePath(s.index));
      std::string reason;
      if (!readAssetText(s.doc.file, s.doc.text, reason)) return fail({detail::unreadableFile(s.doc.file, reason)});
      s.stage = Stage::Read;
      s.progress = 0.25f;
      return;
    }
    case Stage::Read: {
      SceneError syntax;
      if (!parseJsonDocument(s.doc, syntax)) return fail({syntax});
      s.stage = Stage::Parsed;
      s.progress = 0.5f;
      return;
    }
    case Stage::Parsed: {
      s.scene = detail::prepareSceneDocument(s.doc, *registry_, *templates_, world_->layers());
      if (!s.scene.ok()) return fail(s.scene.errors());
      // The remaining stage uses only s.scene, so the text and the JSON tree are released.
      s.doc = JsonDocument{};
      s.stage = Stage::Checked;
      s.progress = 0.75f;
      return;
    }
    case Stage::Checked: {
      s.stage = Stage::Done;
      s.progress = 1.0f;
      // endOfFrame looks at pending_ right after this returns, so the scene is replaced in the
      // same frame that the handle turns done.
      pending_ = Pending{s.index, std::move(s.scene), nullptr};
      async_.reset();
      return;
    }
    case Stage::Done:
    case Stage::Failed:
      async_.reset();
      return;
  }
}

void SceneManager::endOfFrame() {
  if (async_) advanceAsync();
  if (!pending_) return;
  // The slot is emptied before replace runs. A hook or listener of the new scene may call
  // loadScene, and that request then waits for the next end of frame instead of being wiped here.
  Pending pending = std::move(*pending_);
  pending_.reset();
  replace(std::move(pending));
}

void SceneManager::replace(Pending pending) {
  // The old scene leaves whole (every component inactive, then destroyed) before the new one is
  // created; hooks of the new scene already see its name.
  world_->clear();
  // The old templates go once `pending` does, after the new scene has copied the fresh ones.
  if (pending.templates) std::swap(templates_, pending.templates);
  activeIndex_ = pending.index;
  activeName_ = pending.scene.name();
  pending.scene.build(*world_);
  // Works from a snapshot of ids because a listener may add or remove entries while it runs. With
  // 1, 2 and 3 registered, if 1 removes 2, the search for 2 finds nothing and 3 is still called; a
  // listener added meanwhile waits for the next scene.
  std::vector<int> ids;
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (int id : ids) {
    for (auto& [lid, fn] : listeners_) {
      if (lid != id) continue;
      SceneLoadedListener call = fn;  // the listener may remove itself
      call(activeIndex_, activeName_);
      // Leaving the loop at once also matters because the call may have changed listeners_ and
      // invalidated its iterators.
      break;
    }
  }
}

int SceneManager::addSceneLoadedListener(SceneLoadedListener listener) {
  // The counter only goes up, so a removed listener's id is not handed to a later one.
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::removeSceneLoadedListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace tall
