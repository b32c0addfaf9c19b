// The desktop window's hide signal in a real GLFW window on an X display (Xvfb where there is no
// display): another window taking the focus hides the game until the focus comes back, and so
// does iconifying it, told to GLFW as a window manager tells it (the WM_STATE property).
#include "run_tallorder.h"

#if TALL_TEST_WINDOW
#include "platform/window/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tall {
namespace {

constexpr const char* kChildVariable = "TALL_WINDOW_HIDE_CHILD";
constexpr const char* kTitle = "Tall Order hide test";

// The top-level X window whose name is `title`, searched below `parent`.
::Window findByName(Display* dpy, ::Window parent, const char* title) {
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, parent, &root, &up, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (std::string(name) == title) found = children[i];
      XFree(name);
    }
    if (!found) found = findByName(dpy, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// Polls the game window's events until `shown` is what it reports, for at most two seconds.
bool waitShown(tall::Window& window, bool shown) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    window.pollEvents();
    if (window.isShown() == shown) return true;
    usleep(10000);
  }
  return false;
}

void setWmState(Display* dpy, ::Window w, long state) {
  const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  const long data[2] = {state, 0};
  XChangeProperty(dpy, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data), 2);
  XSync(dpy, False);
}

// Runs in the child started under a display (below).
void hideAndShow() {
  std::string error;
  WindowConfig config;
  config.title = kTitle;
  config.width = 270;
  config.height = 480;
  std::unique_ptr<tall::Window> game = tall::Window::open(config, error);
  ASSERT_NE(game, nullptr) << error;
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  game->pollEvents();
  const ::Window gameWindow = findByName(dpy, DefaultRootWindow(dpy), kTitle);
  ASSERT_NE(gameWindow, 0u) << "the game's window is on the display";
  const ::Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 300, 0, 100, 100, 0, 0, 0);
  XMapWindow(dpy, other);
  XSync(dpy, False);

  // With the focus, the game is shown; another window taking it hides the game, and back.
  XSetInputFocus(dpy, gameWindow, RevertToParent, CurrentTime);
  XSync(dpy, False);
  EXPECT_TRUE(waitShown(*game, true));
  XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
  XSync(dpy, False);
  EXPECT_TRUE(waitShown(*game, false)) << "the focus went to another window";
  XSetInputFocus(dpy, gameWindow, RevertToParent, CurrentTime);
  XSync(dpy, False);
  EXPECT_TRUE(waitShown(*game, true)) << "the focus came back";

  // Iconified, as a window manager says it: hidden until it is a normal window again.
  setWmState(dpy, gameWindow, IconicState);
  EXPECT_TRUE(waitShown(*game, false)) << "iconified";
  setWmState(dpy, gameWindow, NormalState);
  EXPECT_TRUE(waitShown(*game, true)) << "restored";

  XDestroyWindow(dpy, other);
  XCloseDisplay(dpy);
}

TEST(WindowHide, FocusLossAndIconifyHideTheGameUntilTheyAreUndone) {
  if (std::getenv(kChildVariable)) {
    hideAndShow();
    return;
  }
  // A display of its own (Xvfb) where there is none; the test runs again inside it.
  const std::optional<std::string> wrapper = displayWrapper();
  if (!wrapper) GTEST_SKIP() << "no display and no xvfb-run here";
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string command = std::string(kChildVariable) + "=1 " + *wrapper + " '" + self +
                              "' --gtest_filter=WindowHide.FocusLossAndIconifyHideTheGameUntilTheyAreUndone 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (size_t got = fread(buf, 1, sizeof buf, pipe)) out.append(buf, got);
  const int status = pclose(pipe);
  if (out.find("no OpenGL ES 3.0 context") != std::string::npos) GTEST_SKIP() << "no GL ES context on this display";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << "the test ran under the display:\n" << out;
}

}  // namespace
}  // namespace tall
#endif
