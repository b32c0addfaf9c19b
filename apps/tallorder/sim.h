// The headless host: runs the build list with a fixed frame time and scripted input, and
// prints a JSON-lines trace of what the game did.
#pragma once

#include <string>
#include <vector>

namespace tall {

// Returns the process exit code: 0 after a run, 2 for bad arguments or files.
int runSim(const std::vector<std::string>& args);

}  // namespace tall
