#include "play.h"

#include "game/samples.h"
#include "play_options.h"

#include <cstdio>

#if TALL_HAS_WINDOW
#include "frame_time_log.h"
#include "host/frame_times.h"
#include "host/game_session.h"
#include "head_probe.h"
#include "hot_reload.h"
#include "platform/canvas/ui_painter.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render/render.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#endif

namespace tall {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tallorder play: %s\n", message.c_str());
  return 2;
}

#if TALL_HAS_WINDOW

// A frame that took longer (a breakpoint, a dragged window) counts as this much game time, so the
// giraffe never jumps through a wall after a stall.
constexpr double kMaxFrameSeconds = 0.1;
constexpr const char* kFontPath = "fonts/DejaVuSans-Bold.ttf";
const std::string kNoWindow = "cannot open a window (no display? try xvfb-run): ";

void drawOverlay(UiPainter& painter, UiDrawList& ui, const FrameTimes& times, int drawCalls, Vector2 screen) {
  const float size = std::max(12.0f, std::round(18.0f * screen.y / 960.0f));
  // Bottom left: the game's own heads-up display takes the top of the screen.
  const Vector2 at{size * 0.6f, size * 0.8f};
  // A dark copy one pixel down-right keeps the text readable over the sky and the ground alike.
  painter.addText(ui, times.text(drawCalls), at + Vector2(1.0f, -1.0f), size, Color(0.0f, 0.0f, 0.0f, 0.8f));
  painter.addText(ui, times.text(drawCalls), at, size, Color(1.0f, 1.0f, 0.6f, 1.0f));
}

#endif

}  // namespace

int runPlay(const std::vector<std::string>& args) {
  std::string error;
  std::optional<PlayOptions> parsed = parsePlayOptions(args, error);
  if (!parsed) return fail(error);
  if (parsed->session.sample == "list") {
    std::fputs(sampleList().c_str(), stdout);
    return 0;
  }
#if !TALL_HAS_WINDOW
  return fail("this build has no window (GLFW or OpenGL ES 3 were missing when it was built); "
              "`tallorder sim` runs the game headless");
#else
  const PlayOptions& o = *parsed;
  const bool capture = !o.screenshot.empty();

  // No display is said first and alone; then the content, so that a faulty file is reported
  // without a window flashing up. The session outlives the window (only the GPU backend needs
  // the window's context when it goes).
  if (!Window::displayAvailable(error)) return fail(kNoWindow + error);
  FrameTimeLog timeLog;
  if (!o.frameTimes.empty() && !timeLog.open(o.frameTimes, error)) return fail(error);
  SessionOptions sessionOptions = o.session;
  // A window has a player in front of it; a screenshot run (a fixed frame count) stays silent.
  sessionOptions.soundDevice = !capture;
  std::unique_ptr<GameSession> session =
      GameSession::open(sessionOptions, Vector2(static_cast<float>(o.width), static_cast<float>(o.height)), error);
  if (!session) return fail(error);
  Engine& engine = session->engine();
  engine.input.setSafeInsets(o.safeArea);

  WindowConfig wc;
  wc.width = o.width;
  wc.height = o.height;
  wc.vsync = !capture;
  std::unique_ptr<Window> window = Window::open(wc, error);
  if (!window) return fail(kNoWindow + error);
  window->setEventQueue(&session->input().queue());

  GlRenderer renderer;
  if (!renderer.init(error)) return fail("the GPU backend did not start: " + error);

  HotReload hotReload;
  if (!hotReload.start(engine, o.watch, error)) return fail(error);

  UiPainter painter;
  // Without the font the game still plays; its labels are left out.
  if (!painter.loadFont(engine.assetPath(kFontPath), error)) std::fprintf(stderr, "tallorder play: %s\n", error.c_str());

  // Screenshots are of a fixed game time, so the same command gives the same picture.
  const bool fixedStep = o.dt || capture;
  const double fixedDt = o.dt ? *o.dt : 1.0 / 60.0;
  FrameTimes times;
  // Kept from frame to frame, so that drawing a settled scene allocates nothing.
  FrameGatherer gatherer;
  RenderFrame picture;
  UiDrawList ui;
  bool overlay = false;
  int64_t frame = 0;
  Vector2 screen = window->framebufferSize();
  double last = window->time();
  while (!window->shouldClose()) {
    window->pollEvents();
    // The social layer's hide signal: play stands still while the window is away.
    engine.social.setGameShown(window->isShown());
    const double now = window->time();
    const double elapsed = now - last;
    last = now;
    screen = window->framebufferSize();
    if (screen.x < 1.0f || screen.y < 1.0f) {  // minimised: nothing to draw into
      window->waitEvents(0.1);
      continue;
    }
    session->setScreenSize(screen);
    const double simStart = window->time();
    session->runFrame(static_cast<float>(fixedStep ? fixedDt : std::clamp(elapsed, 0.0, kMaxFrameSeconds)));
    if (engine.input.getKeyDown(Key::F1)) overlay = !overlay;
    hotReload.afterFrame(window->time());

    const double drawStart = window->time();
    gatherer.gather(engine.world, screen, picture);
    painter.paint(engine.world, screen, engine.input.safeInsets(), ui);
    if (overlay) drawOverlay(painter, ui, times, renderer.stats().drawCalls, screen);
    hotReload.draw(painter, ui, screen, window->time());
    renderer.draw(picture, ui, screen);
    const double drawEnd = window->time();
    times.add(elapsed, drawEnd - drawStart);
    ++frame;
    timeLog.add(frame, elapsed, drawStart - simStart, drawEnd - drawStart);

    if (o.frames && frame >= *o.frames) {
      if (capture) {
        const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
        if (!writePng(o.screenshot, w, h, renderer.readPixels(w, h), error)) return fail(error);
      }
      break;
    }
    window->swapBuffers();
  }

  if (o.probeHead) {
    const std::string line = headProbeJson(probeHead(engine.world, screen), screen).dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  session->finish();
  if (!timeLog.close(error)) return fail(error);
  return 0;
#endif
}

}  // namespace tall
