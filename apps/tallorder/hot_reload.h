// The desktop host's hot reload: F5, or with --watch an edit under the assets folder, reads the
// current scene again from disk; a refused file's faults stay on screen until a reload succeeds.
#pragma once

#include "platform/canvas/ui_painter.h"
#include "platform/engine/engine.h"
#include "platform/watch/file_watcher.h"

#include <memory>
#include <string>
#include <vector>

namespace tall {

class HotReload {
 public:
  // With `watch`, edits under the engine's assets folder reload too; false with `error` when the
  // folder cannot be watched.
  bool start(Engine& engine, bool watch, std::string& error);
  // After each frame: reloads when F5 went down in it or the watcher saw a settled edit.
  void afterFrame(double now);
  // The result of the last reload, over the game: its faults while refused, a short note else.
  void draw(UiPainter& painter, UiDrawList& ui, Vector2 screen, double now) const;

 private:
  void reload(double now);

  Engine* engine_ = nullptr;
  std::unique_ptr<FileWatcher> watcher_;
  std::vector<std::string> lines_;
  bool refused_ = false;
  double shownUntil_ = 0.0;
};

}  // namespace tall
