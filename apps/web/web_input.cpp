#include "web_input.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <iterator>

namespace tall {

namespace {

const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The DOM numbers buttons left 0, middle 1, right 2; the engine, as GLFW, left 0, right 1, middle 2.
int engineButton(unsigned short domButton) {
  switch (domButton) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
  }
}

}  // namespace

Key keyFromDomCode(std::string_view code) {
  std::string_view name = code;
  if (startsWith(code, "Key") && code.size() == 4) name = code.substr(3);
  else if (startsWith(code, "Digit") && code.size() == 6) name = code.substr(5);
  else if (startsWith(code, "Arrow")) name = code.substr(5);
  else if (code == "NumpadEnter") name = "Enter";
  return keyFromName(name).value_or(Key::None);
}

namespace {

// Installs the callbacks with `input` as their user data, or removes them all when it is null.
void listen(const char* canvas, WebInput* input) {
  const em_mouse_callback_func mouse = input ? &WebInput::onMouse : nullptr;
  const em_touch_callback_func touch = input ? &WebInput::onTouch : nullptr;
  const em_key_callback_func key = input ? &WebInput::onKey : nullptr;
  emscripten_set_mousedown_callback(canvas, input, EM_FALSE, mouse);
  emscripten_set_mousemove_callback(kWindow, input, EM_FALSE, mouse);
  emscripten_set_mouseup_callback(kWindow, input, EM_FALSE, mouse);
  emscripten_set_touchstart_callback(canvas, input, EM_FALSE, touch);
  emscripten_set_touchmove_callback(canvas, input, EM_FALSE, touch);
  emscripten_set_touchend_callback(canvas, input, EM_FALSE, touch);
  emscripten_set_touchcancel_callback(canvas, input, EM_FALSE, touch);
  emscripten_set_keydown_callback(kWindow, input, EM_FALSE, key);
  emscripten_set_keyup_callback(kWindow, input, EM_FALSE, key);
}

}  // namespace

WebInput::WebInput(const WebCanvas& canvas, QueuedInput& queue) : canvas_(&canvas), queue_(&queue) {
  listen(canvas.selector().c_str(), this);
}

WebInput::~WebInput() { listen(canvas_->selector().c_str(), nullptr); }

void WebInput::push(InputEventKind kind, Vector2 position, int button) {
  InputEvent e;
  e.kind = kind;
  e.position = position;
  e.button = button;
  queue_->push(e);
}

int WebInput::onMouse(int type, const EmscriptenMouseEvent* event, void* input) {
  WebInput& self = *static_cast<WebInput*>(input);
  const EmscriptenMouseEvent& e = *event;
  const Vector2 at = self.canvas_->clientToPixels(static_cast<double>(e.clientX), static_cast<double>(e.clientY));
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    self.push(InputEventKind::PointerMove, at);
    return EM_FALSE;  // the page may still want moves (hover, selection elsewhere)
  }
  const int button = engineButton(e.button);
  if (button < 0 || button >= kMouseButtonCount) return EM_FALSE;
  self.push(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? InputEventKind::PointerDown : InputEventKind::PointerUp, at, button);
  // A press on the canvas must not start a text selection or a drag of the page.
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

int WebInput::onTouch(int type, const EmscriptenTouchEvent* event, void* input) {
  WebInput& self = *static_cast<WebInput*>(input);
  const EmscriptenTouchEvent& e = *event;
  const int count = std::min(e.numTouches, static_cast<int>(std::size(e.touches)));
  for (int i = 0; i < count; ++i) {
    const EmscriptenTouchPoint& t = e.touches[i];
    if (!t.isChanged) continue;
    const Vector2 at = self.canvas_->clientToPixels(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (self.finger_) continue;
      self.finger_ = t.identifier;
      self.push(InputEventKind::PointerDown, at);
    } else if (self.finger_ == t.identifier) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        self.push(InputEventKind::PointerMove, at);
      } else {  // ended or cancelled (a system gesture took the finger)
        self.push(InputEventKind::PointerUp, at);
        self.finger_.reset();
      }
    }
  }
  // Handled: no scrolling, no zoom, and no mouse events made up from the touches afterwards.
  return EM_TRUE;
}

int WebInput::onKey(int type, const EmscriptenKeyboardEvent* event, void* input) {
  WebInput& self = *static_cast<WebInput*>(input);
  const EmscriptenKeyboardEvent& e = *event;
  // Browser shortcuts (reload, close, copy) stay the browser's.
  if (e.ctrlKey || e.metaKey || e.altKey) return EM_FALSE;
  const Key key = keyFromDomCode(e.code);
  if (key == Key::None) return EM_FALSE;
  // Held keys repeat; the game wants one press per stroke.
  if (!e.repeat) {
    InputEvent k;
    k.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
    k.key = key;
    self.queue_->push(k);
  }
  return EM_TRUE;
}

}  // namespace tall
