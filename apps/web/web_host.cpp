#include "web_host.h"

#include "enemies/enemy_controller.h"
#include "flow/game_controller.h"
#include "flow/game_state.h"
#include "giraffe/player.h"
#include "platform/canvas/button.h"
#include "platform/canvas/rect_transform.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "host/play_presser.h"
#include "web_audio.h"
#include "web_analytics.h"

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

constexpr const char* kFontPath = "fonts/DejaVuSans-Bold.ttf";
constexpr double kDefaultFrameSeconds = 1.0 / 60.0;

double nowSeconds() { return emscripten_get_now() / 1000.0; }

std::unique_ptr<GlRenderer> startRenderer(std::string& error) {
  auto renderer = std::make_unique<GlRenderer>();
  if (!renderer->init(error)) {
    error = "the GPU backend did not start: " + error;
    return nullptr;
  }
  return renderer;
}

// Where the Play button can be pressed now, in screen pixels; nothing while there is none.
std::optional<Vector2> playButtonPixel(const World& world, Vector2 screen, SafeInsets safe) {
  const SceneObject* object = findPlayButtonObject(world);
  if (!object) return std::nullopt;
  const Button* button = object->getComponent<Button>();
  const RectTransform* rect = object->getComponent<RectTransform>();
  if (!button || !rect || !button->isActiveAndEnabled() || !button->interactable) return std::nullopt;
  return rect->screenRect(screen, safe).center();
}

nlohmann::json pair(Vector2 v) { return nlohmann::json::array({v.x, v.y}); }

// A rectangle of screen pixels as [left, top, right, bottom] in page pixels.
nlohmann::json pageRect(const WebCanvas& canvas, const ScreenRect& r) {
  const Vector2 topLeft = canvas.pixelsToClient(Vector2(r.min.x, r.max().y));
  const Vector2 bottomRight = canvas.pixelsToClient(Vector2(r.max().x, r.min.y));
  return nlohmann::json::array({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
}

// Every button that a tap would press now, by its object's name: where it is (its centre) and
// what it covers, in page pixels.
void pressableButtons(const World& world, const WebCanvas& canvas, nlohmann::json& out, nlohmann::json& rects) {
  out = nlohmann::json::object();
  rects = nlohmann::json::object();
  std::vector<const Transform*> stack(world.roots().begin(), world.roots().end());
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    const SceneObject& o = t->object();
    if (o.pendingDestroy() || !o.activeInHierarchy()) continue;
    const Button* button = o.getComponent<Button>();
    const RectTransform* rect = o.getComponent<RectTransform>();
    if (button && rect && button->isActiveAndEnabled() && button->interactable) {
      const ScreenRect r = rect->screenRect(canvas.pixelSize(), canvas.safeInsets());
      out[o.name()] = pair(canvas.pixelsToClient(r.center()));
      rects[o.name()] = pageRect(canvas, r);
    }
    for (const Transform* child : t->children()) stack.push_back(child);
  }
}

}  // namespace

std::unique_ptr<WebHost> WebHost::start(const WebOptions& options, std::string& error) {
  std::unique_ptr<WebHost> h(new WebHost());
  // The browser's console is the page's stderr. A trace carries the log lines itself.
  if (!options.session.trace) {
    setLogToStderr(false);
    h->logListener_ = addLogListener([](std::string_view line) {
      const std::string text(line);
      if (line.substr(0, 7) == "error: ") emscripten_console_error(text.c_str());
      else emscripten_console_log(text.c_str());
    });
  }
  h->canvas_ = WebCanvas::open(kCanvasSelector, error);
  if (!h->canvas_) return nullptr;
  SessionOptions sessionOptions = options.session;
  sessionOptions.soundDevice = true;
  h->session_ = GameSession::open(sessionOptions, h->canvas_->pixelSize(), error);
  if (!h->session_) return nullptr;
  unlockAudioOnFirstTap();
  // The browser's file system lasts no longer than the page: each save goes to the page at once,
  // which keeps it synchronously (localStorage), so a reload a moment later finds it.
  h->session_->engine().store.setSavedListener([](std::string_view text) {
    EM_ASM({ if (Module["tallSettingsSaved"]) Module["tallSettingsSaved"](UTF8ToString($0, $1)); }, text.data(), text.size());
  });
  installWebAnalytics(h->session_->engine());
  h->input_ = std::make_unique<WebInput>(*h->canvas_, h->session_->input().queue());
  h->renderer_ = startRenderer(error);
  if (!h->renderer_) return nullptr;
  std::string fontError;
  // Without the font the game still plays; its labels are left out.
  if (!h->painter_.loadFont(h->session_->engine().assetPath(kFontPath), fontError)) logError(fontError);
  h->overlay_ = options.stats;
  h->last_ = nowSeconds();
  return h;
}

WebHost::~WebHost() {
  // The GPU backend and the input go before the canvas whose context and events they use.
  if (renderer_ && canvas_->contextLost()) renderer_->abandon();
  renderer_.reset();
  if (session_) session_->engine().store.setSavedListener(nullptr);
  input_.reset();
  removeWebAnalytics();
  session_.reset();
  canvas_.reset();
  if (logListener_) {
    removeLogListener(logListener_);
    setLogToStderr(true);
  }
}

bool WebHost::frame(std::string& error) {
  const double now = nowSeconds();
  const double elapsed = frames_ == 0 ? kDefaultFrameSeconds : now - last_;
  last_ = now;
  if (frames_ > 0) canvas_->frameTook(elapsed);
  canvas_->followPage();
  // The game waits while the GPU is away; the clamp keeps its clock from leaping on return.
  if (canvas_->contextLost()) return true;
  if (canvas_->takeRestored()) {
    // Everything the old backend made went with the old context: forgotten, not deleted (the new
    // context would refuse each deletion with a warning), and before the new backend makes its own.
    renderer_->abandon();
    renderer_.reset();
    renderer_ = startRenderer(error);
    if (!renderer_) return false;
  }
  const Vector2 screen = canvas_->pixelSize();
  if (screen.x < 1.0f || screen.y < 1.0f) return true;  // a hidden canvas: nothing to draw into

  session_->setScreenSize(screen);
  session_->engine().input.setSafeInsets(canvas_->safeInsets());
  session_->runFrame(static_cast<float>(std::clamp(elapsed, 0.0, kMaxFrameSeconds)));
  const double drawStart = nowSeconds();
  const double update = (drawStart - now) * 1000.0;
  updateMs_ = frames_ == 0 ? update : updateMs_ + (update - updateMs_) / static_cast<double>(FrameTimes::kWindow);
  if (session_->engine().input.getKeyDown(Key::F1)) overlay_ = !overlay_;

  draw(screen);
  times_.add(elapsed, nowSeconds() - drawStart);
  if (++frames_ == 1) {
    EM_ASM({
      if (Module["tallStarted"]) Module["tallStarted"]();
    });
  }
  return true;
}

void WebHost::draw(Vector2 screen) {
  Engine& engine = session_->engine();
  gatherer_.gather(engine.world, screen, picture_);
  painter_.paint(engine.world, screen, engine.input.safeInsets(), ui_);
  if (overlay_) {
    // Bottom left, as on the desktop: the game's own heads-up display takes the top.
    const float size = std::max(12.0f, std::round(18.0f * screen.y / 960.0f));
    const Vector2 at{size * 0.6f, size * 0.8f};
    const std::string text = times_.text(renderer_->stats().drawCalls);
    // A dark copy one pixel down-right keeps the text readable over the sky and the ground alike.
    painter_.addText(ui_, text, at + Vector2(1.0f, -1.0f), size, Color(0.0f, 0.0f, 0.0f, 0.8f));
    painter_.addText(ui_, text, at, size, Color(1.0f, 1.0f, 0.6f, 1.0f));
  }
  renderer_->draw(picture_, ui_, screen);
}

nlohmann::json WebHost::state() const {
  const Engine& engine = session_->engine();
  const Vector2 screen = canvas_->pixelSize();
  nlohmann::json j;
  j["frames"] = frames_;
  j["scene"] = engine.scenes.activeSceneName();
  j["sceneIndex"] = engine.scenes.activeSceneIndex();
  j["state"] = dumpGameState(engine);
  j["screen"] = pair(screen);
  j["pixelRatio"] = canvas_->pixelRatio();
  j["pointer"] = {{"held", engine.input.getMouseButton(0)}, {"position", pair(engine.input.mousePosition())}};
  const std::optional<Vector2> play = playButtonPixel(engine.world, screen, canvas_->safeInsets());
  j["playButton"] = play ? pair(canvas_->pixelsToClient(*play)) : nlohmann::json(nullptr);
  pressableButtons(engine.world, *canvas_, j["buttons"], j["buttonRects"]);
  // The safe area's insets of the canvas in page pixels: top, right, bottom, left.
  const SafeInsets safe = canvas_->safeInsets();
  const double css = canvas_->pixelRatio() > 0.0 ? canvas_->pixelRatio() : 1.0;
  j["safeArea"] = {safe.top / css, safe.right / css, safe.bottom / css, safe.left / css};
  // The giraffe as a player sees it: hearts left, and where the head is held across and up.
  const GameController* game = GameController::Instance.get();
  const Player* player = game ? game->giraffe.get() : nullptr;
  const SceneObject* head = player ? player->Head().get() : nullptr;
  j["health"] = player ? nlohmann::json(player->Health()) : nlohmann::json(nullptr);
  // Lions holding on to the giraffe: one that holds long enough ends the run whatever the hearts.
  int attacking = 0;
  for (const Transform* root : engine.world.roots()) {
    for (const EnemyController* lion : root->object().getComponentsInChildren<EnemyController>(false)) {
      if (lion->bIsAttacking) ++attacking;
    }
  }
  j["lionsAttacking"] = attacking;
  ScreenRect drawn;
  const bool seen = player && screenBoundsOf(mainCameraView(engine.world, screen), player->object(), screen, drawn);
  j["giraffe"] = seen ? pageRect(*canvas_, drawn) : nlohmann::json(nullptr);
  if (head) {
    const Vector3 d = head->transform().position() - player->transform().position();
    j["head"] = pair(Vector2(d.z, d.y));
  } else {
    j["head"] = nullptr;
  }
  // Play stands still while the page is hidden: the time scale is 0, game time stops and the mixer
  // plays silence.
  j["gameShown"] = engine.social.gameShown();
  j["timeScale"] = engine.clock.timeScale();
  j["gameTime"] = engine.clock.time();
  j["frameMs"] = times_.averageFrameMs();
  j["updateMs"] = updateMs_;
  j["drawMs"] = times_.averageDrawMs();
  j["drawCalls"] = renderer_ ? renderer_->stats().drawCalls : 0;
  j["triangles"] = renderer_ ? renderer_->stats().triangles : 0;
  j["contextLost"] = canvas_->contextLost();
  return j;
}

}  // namespace tall
