// The page's frame loop: the game session drawn into the page's canvas each animation frame, the
// page's mouse, fingers and keys as its input, and a summary of the run that the page can read.
#pragma once

#include "host/frame_times.h"
#include "host/game_session.h"
#include "platform/canvas/ui_painter.h"
#include "platform/gl/gl_renderer.h"
#include "web_canvas.h"
#include "web_input.h"
#include "web_options.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tall {

inline constexpr const char* kCanvasSelector = "#canvas";

class WebHost {
 public:
  // Opens the canvas's WebGL2 context, then the session (content faults are named here) and the
  // GPU backend. Null with `error` (one line, or the refused scene's log lines) when any fails.
  static std::unique_ptr<WebHost> start(const WebOptions& options, std::string& error);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // One animation frame: follows the canvas's size, runs the game for the time since the last
  // frame (at most kMaxFrameSeconds) and draws. False when the page cannot go on (`error` says why).
  bool frame(std::string& error);

  // {"frames", "scene", "sceneIndex", "state" (the headless summary's game state), "screen",
  //  "pixelRatio", "pointer": {"held", "position"}, "playButton" ([x, y] in page pixels while
  //  it can be pressed, else null), "buttons" (every button a tap would press now, by name, at
  //  [x, y] in page pixels), "buttonRects" (the same buttons' [left, top, right, bottom]),
  //  "safeArea" (the canvas's safe-area insets [top, right, bottom, left], page pixels), "health"
  //  (the giraffe's hearts, null without one), "giraffe" (where it is drawn, [left, top, right,
  //  bottom], null when unseen), "head" ([across, up] from the giraffe to its head, null without
  //  one), "gameShown", "timeScale", "gameTime" (seconds of play), "frameMs", "updateMs", "drawMs", "drawCalls", "triangles", "contextLost"}: for the
  //  page's script and the browser test.
  nlohmann::json state() const;

 private:
  WebHost() = default;
  void draw(Vector2 screen);

  std::unique_ptr<WebCanvas> canvas_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<WebInput> input_;
  std::unique_ptr<GlRenderer> renderer_;
  UiPainter painter_;
  FrameGatherer gatherer_;  // kept with the frame, so a settled scene draws without allocating
  RenderFrame picture_;
  UiDrawList ui_;
  FrameTimes times_;
  double updateMs_ = 0.0;  // a running average of runFrame's cost
  bool overlay_ = false;
  int logListener_ = 0;
  int64_t frames_ = 0;
  double last_ = 0.0;
};

// A frame that took longer (a tab in the background, a stall) counts as this much game time, so
// the giraffe never jumps through a wall afterwards.
inline constexpr double kMaxFrameSeconds = 0.1;

}  // namespace tall
