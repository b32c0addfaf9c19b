// The desktop host: the game in a resizable portrait window, the mouse as the pointer, the keys
// as keys, an optional script and --play press, and PNG screenshots for tests and docs.
#pragma once

#include <string>
#include <vector>

namespace tall {

// Returns the process exit code: 0 after a run, 2 for bad arguments or files, no display, or a
// build without window support.
int runPlay(const std::vector<std::string>& args);

}  // namespace tall
