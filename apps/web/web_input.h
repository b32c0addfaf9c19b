// The page's pointer and keys as the engine's input events: the mouse, and the first finger on
// the canvas as the same pointer (later fingers are ignored until it lifts), keys by their code.
#pragma once

#include "platform/input/input.h"
#include "web_canvas.h"

#include <optional>
#include <string_view>

// html5.h's event structs; only the .cpp needs their fields.
struct EmscriptenMouseEvent;
struct EmscriptenTouchEvent;
struct EmscriptenKeyboardEvent;

namespace tall {

// The key a DOM KeyboardEvent.code stands for ("KeyA", "Digit1", "ArrowLeft", "F1", "Space",
// "NumpadEnter"); Key::None for keys the game has no name for.
Key keyFromDomCode(std::string_view code);

class WebInput {
 public:
  // Listens for presses and touches on the canvas, and for mouse moves, releases and keys on the
  // whole window (a drag that leaves the canvas still ends). Both must outlive this.
  WebInput(const WebCanvas& canvas, QueuedInput& queue);
  ~WebInput();
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;

  // html5.h's callbacks (EM_BOOL is int; `input` is this); true marks the event handled.
  static int onMouse(int eventType, const EmscriptenMouseEvent* event, void* input);
  static int onTouch(int eventType, const EmscriptenTouchEvent* event, void* input);
  static int onKey(int eventType, const EmscriptenKeyboardEvent* event, void* input);

 private:
  void push(InputEventKind kind, Vector2 position, int button = 0);

  const WebCanvas* canvas_;
  QueuedInput* queue_;
  std::optional<long> finger_;  // the touch that is the pointer, while it is down
};

}  // namespace tall
