// The page's canvas: its WebGL2 context, a drawing buffer that follows the canvas's size on the
// page in device pixels, and the conversion of page positions into the engine's screen pixels.
#pragma once

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/render/adaptive_pixel_ratio.h"

#include <memory>
#include <string>

namespace tall {

class WebCanvas {
 public:
  // Creates a WebGL2 context on the element `selector` names ("#canvas") and makes it current.
  // Null with `error` when the element is missing or the browser gives no WebGL2 context.
  static std::unique_ptr<WebCanvas> open(const std::string& selector, std::string& error);
  ~WebCanvas();
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  // Reads where the canvas is on the page and resizes its drawing buffer to its CSS size times
  // the pixel ratio: the device's (at most 3), lowered towards 1.5 while frames run over their
  // budget (AdaptivePixelRatio). Once a frame, before drawing.
  void followPage();
  // The time since the last animation frame, which steers the pixel ratio.
  void frameTook(double seconds) { adaptive_.addFrame(seconds, deviceRatio_); }
  // The drawing buffer, in pixels: the engine's screen size.
  Vector2 pixelSize() const { return pixels_; }
  // The part of the drawing buffer that the phone's notch, status bar and home bar leave free
  // (the page's env(safe-area-inset-*)), as insets in pixels.
  SafeInsets safeInsets() const { return safe_; }
  double pixelRatio() const { return ratio_; }

  // A position in CSS pixels from the viewport's top-left corner (an event's clientX/Y) as screen
  // pixels of the drawing buffer, origin bottom-left, y up.
  Vector2 clientToPixels(double clientX, double clientY) const;
  // The reverse: where a screen pixel is on the page, in CSS pixels from the viewport's top-left.
  Vector2 pixelsToClient(Vector2 pixel) const;

  // While the browser has taken the GPU away (a phone putting the tab to sleep) nothing draws.
  bool contextLost() const { return lost_; }
  // True once after the context came back: whatever was on the GPU must be made again.
  bool takeRestored();

  const std::string& selector() const { return selector_; }

 private:
  WebCanvas() = default;
  // html5.h's context callbacks (EM_BOOL is int); `canvas` is this.
  static int onContextLost(int eventType, const void* reserved, void* canvas);
  static int onContextRestored(int eventType, const void* reserved, void* canvas);

  std::string selector_;
  int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
  Vector2 pixels_{0.0f};
  SafeInsets safe_;
  double left_ = 0.0, top_ = 0.0, cssWidth_ = 0.0, cssHeight_ = 0.0;
  double ratio_ = 1.0;
  double deviceRatio_ = 1.0;
  AdaptivePixelRatio adaptive_;
  bool lost_ = false;
  bool restored_ = false;
};

}  // namespace tall
