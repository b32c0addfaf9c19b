// The desktop window: a GLFW window with an OpenGL ES 3.0 context, its mouse and keys turned into
// the engine's input events, and PNG screenshots of what it drew. Only hosts use it.
#pragma once

#include "platform/core/math.h"
#include "platform/input/input.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tall {

struct WindowConfig {
  std::string title = "Tall Order";
  int width = 540;  // screen coordinates (portrait by default)
  int height = 960;
  bool resizable = true;
  bool visible = true;  // hidden windows still draw: benchmarks use one
  bool vsync = true;    // swap interval 1; screenshots and benchmarks turn it off
};

class Window {
 public:
  // Opens the window and makes its GL ES 3.0 context current (native context creation first,
  // then EGL). Null with `error` when there is no display or no such context. One at a time.
  static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error);
  // Whether there is a display to open windows on (starts GLFW, which stays up); false with
  // GLFW's reason. Lets a host report a missing display before it does anything else.
  static bool displayAvailable(std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Where pollEvents() pushes pointer and key events (not owned; null drops them). Pointer
  // positions are framebuffer pixels, origin bottom-left; mouse button 0 is the left one.
  void setEventQueue(QueuedInput* queue);
  void pollEvents();
  // Sleeps until an event comes or `seconds` pass (a minimised window has nothing to draw).
  void waitEvents(double seconds);
  // The user asked to close the window (its close button, or the desktop's shortcut).
  bool shouldClose() const;
  // False once the window has lost its focus or been iconified, until it has both back; as of
  // the last pollEvents().
  bool isShown() const;
  void swapBuffers();

  Vector2 framebufferSize() const;  // pixels
  Vector2 windowSize() const;       // screen coordinates (differs from pixels on HiDPI screens)
  // Seconds since GLFW started; a monotonic clock for frame times.
  double time() const;
  // "OpenGL ES 3.2 Mesa ... | llvmpipe ...": what the context runs on.
  std::string glDescription() const;

  struct State;

 private:
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A cursor position in window coordinates (origin top-left, y down, screen units) as framebuffer
// pixels with the origin at the bottom left, y up: the frame the engine's input uses.
inline Vector2 windowToPixels(Vector2 cursor, Vector2 windowSize, Vector2 framebufferSize) {
  const Vector2 scale{windowSize.x > 0.0f ? framebufferSize.x / windowSize.x : 1.0f,
                      windowSize.y > 0.0f ? framebufferSize.y / windowSize.y : 1.0f};
  return {cursor.x * scale.x, framebufferSize.y - cursor.y * scale.y};
}

// Writes `rgba` (width * height * 4 bytes, top row first) as a PNG file. False with `error`
// naming the file and the reason.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace tall
