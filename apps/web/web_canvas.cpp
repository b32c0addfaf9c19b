#include "web_canvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

// Left, top, width and height of the element in CSS pixels, and the device pixel ratio; all
// zero when there is no such element. Then the safe area's left, top, right and bottom edges
// (the page's #safe-area, laid out by env(safe-area-inset-*)); the viewport's without one.
EM_JS(void, tall_canvas_layout, (const char* selector, double* out), {
  var element = document.querySelector(UTF8ToString(selector));
  var r = element ? element.getBoundingClientRect() : {left: 0, top: 0, width: 0, height: 0};
  var probe = document.getElementById('safe-area');
  var s = probe ? probe.getBoundingClientRect()
                : {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight};
  var at = out >> 3;
  HEAPF64[at] = r.left;
  HEAPF64[at + 1] = r.top;
  HEAPF64[at + 2] = r.width;
  HEAPF64[at + 3] = r.height;
  HEAPF64[at + 4] = window.devicePixelRatio || 1;
  HEAPF64[at + 5] = s.left;
  HEAPF64[at + 6] = s.top;
  HEAPF64[at + 7] = s.right;
  HEAPF64[at + 8] = s.bottom;
});

// The page's tests look at the context the game draws through; the closure compiler renames
// Emscripten's own name for it, so it is handed out under a quoted one.
EM_JS(void, tall_canvas_expose_context, (), { Module["tallGLContext"] = function() { return GLctx; }; });

}  // namespace

int WebCanvas::onContextLost(int, const void*, void* canvas) {
  static_cast<WebCanvas*>(canvas)->lost_ = true;
  // Handled: without preventDefault the browser never gives the context back.
  return EM_TRUE;
}

int WebCanvas::onContextRestored(int, const void*, void* canvas) {
  WebCanvas& c = *static_cast<WebCanvas*>(canvas);
  c.lost_ = false;
  c.restored_ = true;
  return EM_TRUE;
}

std::unique_ptr<WebCanvas> WebCanvas::open(const std::string& selector, std::string& error) {
  std::unique_ptr<WebCanvas> c(new WebCanvas());
  c->selector_ = selector;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;  // the page behind never shows through the sky
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_TRUE;
  attrs.premultipliedAlpha = EM_TRUE;
  attrs.preserveDrawingBuffer = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector.c_str(), &attrs);
  if (context <= 0) {
    error = "this browser gives the page no WebGL2 context on '" + selector + "' (code " +
            std::to_string(context) + ")";
    return nullptr;
  }
  if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    emscripten_webgl_destroy_context(context);
    error = "the WebGL2 context on '" + selector + "' cannot be made current";
    return nullptr;
  }
  c->context_ = static_cast<int>(context);
  tall_canvas_expose_context();
  emscripten_set_webglcontextlost_callback(selector.c_str(), c.get(), EM_FALSE, &WebCanvas::onContextLost);
  emscripten_set_webglcontextrestored_callback(selector.c_str(), c.get(), EM_FALSE, &WebCanvas::onContextRestored);
  c->followPage();
  return c;
}

WebCanvas::~WebCanvas() {
  emscripten_set_webglcontextlost_callback(selector_.c_str(), nullptr, EM_FALSE, nullptr);
  emscripten_set_webglcontextrestored_callback(selector_.c_str(), nullptr, EM_FALSE, nullptr);
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::followPage() {
  double layout[9] = {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
  tall_canvas_layout(selector_.c_str(), layout);
  left_ = layout[0];
  top_ = layout[1];
  cssWidth_ = layout[2];
  cssHeight_ = layout[3];
  deviceRatio_ = layout[4] > 0.0 ? layout[4] : 1.0;
  ratio_ = adaptive_.ratio(deviceRatio_);
  const int w = static_cast<int>(std::lround(cssWidth_ * ratio_));
  const int h = static_cast<int>(std::lround(cssHeight_ * ratio_));
  if (w != static_cast<int>(pixels_.x) || h != static_cast<int>(pixels_.y)) {
    emscripten_set_canvas_element_size(selector_.c_str(), std::max(w, 1), std::max(h, 1));
    pixels_ = Vector2(static_cast<float>(w), static_cast<float>(h));
  }
  // The safe area's edges as insets of the canvas (a canvas that does not reach an edge of the
  // viewport, as the portrait column on a wide screen, needs less or none there), in pixels.
  const double sx = cssWidth_ > 0.0 ? pixels_.x / cssWidth_ : 0.0;
  const double sy = cssHeight_ > 0.0 ? pixels_.y / cssHeight_ : 0.0;
  const auto inset = [](double cssPixels, double scale) {
    return static_cast<float>(std::isfinite(cssPixels) && cssPixels > 0.0 ? cssPixels * scale : 0.0);
  };
  safe_.left = inset(layout[5] - left_, sx);
  safe_.top = inset(layout[6] - top_, sy);
  safe_.right = inset(left_ + cssWidth_ - layout[7], sx);
  safe_.bottom = inset(top_ + cssHeight_ - layout[8], sy);
}

Vector2 WebCanvas::clientToPixels(double clientX, double clientY) const {
  const double sx = cssWidth_ > 0.0 ? pixels_.x / cssWidth_ : 1.0;
  const double sy = cssHeight_ > 0.0 ? pixels_.y / cssHeight_ : 1.0;
  return {static_cast<float>((clientX - left_) * sx), static_cast<float>(pixels_.y - (clientY - top_) * sy)};
}

Vector2 WebCanvas::pixelsToClient(Vector2 pixel) const {
  const double sx = pixels_.x > 0.0f ? cssWidth_ / pixels_.x : 1.0;
  const double sy = pixels_.y > 0.0f ? cssHeight_ / pixels_.y : 1.0;
  return {static_cast<float>(left_ + pixel.x * sx), static_cast<float>(top_ + (pixels_.y - pixel.y) * sy)};
}

bool WebCanvas::takeRestored() {
  const bool r = restored_;
  restored_ = false;
  return r;
}

}  // namespace tall
