#include "hot_reload.h"

#include "platform/log/log.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

// A note that the reload worked stays this long; faults stay until the file is mended.
constexpr double kNoteSeconds = 2.0;
// More faults than this are counted, not shown: the log has them all.
constexpr size_t kShownFaults = 6;

// Breaks a line into pieces of at most `width` characters, at spaces where it can.
std::vector<std::string> wrapped(const std::string& line, size_t width) {
  std::vector<std::string> out;
  std::string rest = line;
  while (rest.size() > width) {
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut < width / 2) cut = width;
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut == width ? cut : cut + 1);
  }
  out.push_back(rest);
  return out;
}

}  // namespace

bool HotReload::start(Engine& engine, bool watch, std::string& error) {
  engine_ = &engine;
  if (!watch) return true;
  watcher_ = FileWatcher::open(engine.assetPath(""), FileWatcher::Mode::Auto, error);
  if (!watcher_) return false;
  logLine(std::string("hot reload: watching ") + engine.assetPath("") +
          (watcher_->mode() == FileWatcher::Mode::Notify ? " (inotify)" : " (polling)"));
  return true;
}

void HotReload::afterFrame(double now) {
  if (!engine_) return;
  const bool edited = watcher_ && watcher_->changed(now);
  if (edited || engine_->input.getKeyDown(Key::F5)) reload(now);
}

void HotReload::reload(double now) {
  const std::string file = engine_->scenes.scenePath(engine_->scenes.activeSceneIndex());
  std::vector<SceneError> errors;
  lines_.clear();
  if (engine_->scenes.reloadActiveScene(&errors)) {
    refused_ = false;
    lines_.push_back("RELOADED " + file);
    shownUntil_ = now + kNoteSeconds;
    logLine("hot reload: " + file + " reloaded");
    return;
  }
  // The scene manager has logged every fault; the screen shows the first few.
  refused_ = true;
  lines_.push_back("RELOAD REFUSED: " + file + " has " + std::to_string(errors.size()) +
                   (errors.size() == 1 ? " fault" : " faults") + "; the scene plays on");
  for (size_t i = 0; i < errors.size() && i < kShownFaults; ++i) {
    SceneError e = errors[i];
    e.file = file;  // the asset path reads shorter than the whole path
    lines_.push_back(e.text());
  }
  if (errors.size() > kShownFaults) lines_.push_back("... and " + std::to_string(errors.size() - kShownFaults) + " more in the log");
  if (errors.empty()) lines_.push_back("(see the log)");
  logLine("hot reload: " + file + " refused; the scene plays on");
}

void HotReload::draw(UiPainter& painter, UiDrawList& ui, Vector2 screen, double now) const {
  if (lines_.empty() || (!refused_ && now > shownUntil_)) return;
  const float size = std::max(11.0f, std::round(15.0f * screen.y / 960.0f));
  const float margin = size * 0.6f;
  // DejaVu Sans Bold averages about 0.62 of its size per character.
  const auto width = static_cast<size_t>(std::max(20.0f, (screen.x - 2.0f * margin) / (0.62f * size)));
  std::vector<std::string> rows;
  for (const std::string& line : lines_) {
    for (std::string& piece : wrapped(line, width)) rows.push_back(std::move(piece));
  }
  const float lineHeight = size * 1.25f;
  // At the top, over the HUD: a fault should not be missed.
  const float top = screen.y - margin;
  const float bottom = top - lineHeight * static_cast<float>(rows.size()) - margin;
  painter.addRect(ui, Vector2(0.0f, bottom), Vector2(screen.x, screen.y),
                  refused_ ? Color(0.45f, 0.05f, 0.05f, 0.85f) : Color(0.05f, 0.3f, 0.1f, 0.8f));
  float y = top - size;
  for (const std::string& row : rows) {
    painter.addText(ui, row, Vector2(margin, y), size, Color(1.0f, 1.0f, 1.0f, 1.0f));
    y -= lineHeight;
  }
}

}  // namespace tall
