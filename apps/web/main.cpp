// The web host: Tall Order in a browser page. The page's script (web/page.js) mounts the
// persistent settings folder, turns the URL's query into these arguments and starts main().
#include "flow/event_manager.h"
#include "web_host.h"
#include "web_options.h"

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<tall::WebHost> gHost;
std::string gStateText;

// On the console and on the page, which otherwise shows a black canvas and no reason.
void showFault(const std::string& message) {
  const std::string line = "tallorder: " + message;
  emscripten_console_error(line.c_str());
  EM_ASM({ if (Module["tallFault"]) Module["tallFault"](UTF8ToString($0)); }, line.c_str());
}

void frame() {
  std::string error;
  if (!gHost->frame(error)) {
    emscripten_cancel_main_loop();
    showFault(error);
  }
}

}  // namespace

// The host's state() as JSON text, valid until the next call; "null" before the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tallWebState() {
  gStateText = gHost ? gHost->state().dump() : "null";
  return gStateText.c_str();
}

// Fires the level's win as the end of a run would, so that the browser tests reach the win screen
// and its Next Level button without playing the level through. Nothing before the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE void tallWebWin() {
  if (gHost) tall::EventManager::OnWinEvent();
}

// The level's loss, likewise, for the lose screen and its Try Again button.
extern "C" EMSCRIPTEN_KEEPALIVE void tallWebLose() {
  if (gHost) tall::EventManager::OnLoseEvent();
}

int main(int argc, char** argv) {
  std::string error;
  const std::optional<tall::WebOptions> options =
      tall::parseWebOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    showFault(error);
    return 2;
  }
  gHost = tall::WebHost::start(*options, error);
  if (!gHost) {
    showFault(error);
    return 2;
  }
  // 0 frames per second: the browser's animation frames set the pace.
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
