/*
 * Opens one GLFW window with an OpenGL ES 3.0 context and turns GLFW's callbacks into the engine's
 * input events. The callbacks are plain functions, so they find their Window::State through the
 * window's user pointer, which open() sets before it registers them. Polling or waiting runs them;
 * pointer and key events then go to the queue set by the host, while focus and iconify events
 * update the flags that isShown() reads. GLFW itself is started on demand and outlives the window.
 */
#include "platform/window/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GLES3/gl3.h>

#include <cassert>

namespace tall {

namespace {

// GLFW reports failures through a callback; the last message explains a failed call.
std::string gLastGlfwError;
// Set once open() has succeeded and cleared by the destructor, so a failed open() may be tried
// again.
bool gWindowOpen = false;

void onGlfwError(int, const char* description) { gLastGlfwError = description ? description : "unknown error"; }

Key keyFromGlfw(int key) {
  // The three range casts need Key's letters, digits and F keys to be consecutive and in GLFW's
  // order. GLFW_KEY_C is 2 past GLFW_KEY_A, so it becomes the value 2 past Key::A.
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (key - GLFW_KEY_A));
  }
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) {
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (key - GLFW_KEY_0));
  }
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F5) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (key - GLFW_KEY_F1));
  }
  switch (key) {
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_DOWN: return Key::Down;
    // onKey drops keys that map to None, so a new key needs a case here before the game can see
    // it.
    default: return Key::None;
  }
}

}  // namespace

// What the GLFW callbacks need to reach. It lives on the heap, so its address holds while
// ownership moves from open() into the Window.
struct Window::State {
  GLFWwindow* window = nullptr;
  QueuedInput* queue = nullptr;
  // Shown until an event says otherwise (a display without a window manager sends none).
  bool focused = true;
  bool iconified = false;

  // Both sizes are read afresh on each call, so a resize or a move to a screen of another density
  // is taken into account. In a 540x960 window with a 1080x1920 framebuffer, the cursor at (270,
  // 240) becomes (540, 1920 - 480) = (540, 1440).
  Vector2 cursorPixels() const {
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(window, &x, &y);
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    return windowToPixels({static_cast<float>(x), static_cast<float>(y)},
                          {static_cast<float>(ww), static_cast<float>(wh)},
                          {static_cast<float>(fw), static_cast<float>(fh)});
  }
  void push(const InputEvent& event) {
    if (queue) queue->push(event);
  }
};

namespace {

// Valid only for a window whose user pointer has been set; the result is dereferenced without a
// check.
Window::State& stateOf(GLFWwindow* w) { return *static_cast<Window::State*>(glfwGetWindowUserPointer(w)); }

void onCursor(GLFWwindow* w, double, double) {
  Window::State& s = stateOf(w);
  InputEvent e;
  e.kind = InputEventKind::PointerMove;
  e.position = s.cursorPixels();
  s.push(e);
}

void onMouseButton(GLFWwindow* w, int button, int action, int) {
  // Keeps `e.button` within 0 to kMouseButtonCount - 1; presses of further buttons are dropped.
  if (button < 0 || button >= kMouseButtonCount) return;
  Window::State& s = stateOf(w);
  InputEvent e;
  e.kind = action == GLFW_PRESS ? InputEventKind::PointerDown : InputEventKind::PointerUp;
  e.position = s.cursorPixels();
  e.button = button;
  s.push(e);
}

void onKey(GLFWwindow* w, int key, int, int action, int) {
  // Held keys repeat; the game wants one press per stroke.
  if (action == GLFW_REPEAT) return;
  const Key k = keyFromGlfw(key);
  if (k == Key::None) return;
  InputEvent e;
  e.kind = action == GLFW_PRESS ? InputEventKind::KeyDown : InputEventKind::KeyUp;
  e.key = k;
  stateOf(w).push(e);
}

void onFocus(GLFWwindow* w, int focused) { stateOf(w).focused = focused == GLFW_TRUE; }
void onIconify(GLFWwindow* w, int iconified) { stateOf(w).iconified = iconified == GLFW_TRUE; }

GLFWwindow* createWindow(const WindowConfig& config, int contextApi) {
  // Hints stay set between calls, so each attempt starts again from the defaults.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, contextApi);
  glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, config.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  return glfwCreateWindow(config.width, config.height, config.title.c_str(), nullptr, nullptr);
}

}  // namespace

bool Window::displayAvailable(std::string& error) {
  // Cleared so that an old message cannot explain a new failure. The callback is set before
  // glfwInit, which GLFW allows, so that a failing start can report its reason.
  gLastGlfwError.clear();
  glfwSetErrorCallback(onGlfwError);
  // Returns true at once when GLFW is already running, so a host may call this before open(),
  // which calls it again.
  if (!glfwInit()) {
    error = "GLFW: " + gLastGlfwError;
    return false;
  }
  return true;
}

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
  assert(!gWindowOpen && "one window at a time");
  if (config.width <= 0 || config.height <= 0) {
    error = "the window size must be positive, found " + std::to_string(config.width) + "x" +
            std::to_string(config.height);
    return nullptr;
  }
  if (!displayAvailable(error)) return nullptr;
  // Mesa serves GL ES through GLX and EGL alike; some drivers offer only one of them.
  GLFWwindow* w = createWindow(config, GLFW_NATIVE_CONTEXT_API);
  // If this fails too, the message below normally carries the reason from this second attempt.
  if (!w) w = createWindow(config, GLFW_EGL_CONTEXT_API);
  if (!w) {
    error = "no OpenGL ES 3.0 context (GLFW: " + gLastGlfwError + ")";
    return nullptr;
  }
  glfwMakeContextCurrent(w);
  // The swap interval belongs to the current context, so the context has to be made current first.
  glfwSwapInterval(config.vsync ? 1 : 0);

  auto state = std::make_unique<State>();
  state->window = w;
  // Has to come before the callbacks are registered, since stateOf() follows this pointer.
  glfwSetWindowUserPointer(w, state.get());
  glfwSetCursorPosCallback(w, onCursor);
  glfwSetMouseButtonCallback(w, onMouseButton);
  glfwSetKeyCallback(w, onKey);
  glfwSetWindowFocusCallback(w, onFocus);
  glfwSetWindowIconifyCallback(w, onIconify);
  gWindowOpen = true;
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}

bool Window::isShown() const { return state_->focused && !state_->iconified; }

Window::~Window() {
  // `state_` is destroyed only after this body, so a callback that GLFW runs while destroying the
  // window still finds its State.
  glfwDestroyWindow(state_->window);
  // GLFW stays up until the process ends: terminating it unloads Mesa's driver while the driver's
  // own globals still hold memory, which the sanitizer runs would then report as our leak. A
  // windowed (never fullscreen) GLFW has nothing the system does not clean up at exit.
  gWindowOpen = false;
}

// Only the pointer is kept: set it to null, or to another queue, before this queue is destroyed.
void Window::setEventQueue(QueuedInput* queue) { state_->queue = queue; }

// The callbacks above run inside this call, so the events are in the queue when it returns.
void Window::pollEvents() { glfwPollEvents(); }

void Window::waitEvents(double seconds) { glfwWaitEventsTimeout(seconds); }

bool Window::shouldClose() const { return glfwWindowShouldClose(state_->window) != 0; }

void Window::swapBuffers() { glfwSwapBuffers(state_->window); }

// Can be 0 by 0 while the window is minimised on some systems, so check before dividing by it.
Vector2 Window::framebufferSize() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(state_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vector2 Window::windowSize() const {
  int w = 0, h = 0;
  glfwGetWindowSize(state_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

double Window::time() const { return glfwGetTime(); }

std::string Window::glDescription() const {
  auto text = [](GLenum name) {
    // glGetString gives null on an error, such as no current context, and a std::string must not
    // be built from null.
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_VERSION) + " | " + text(GL_RENDERER);
}

}  // namespace tall
