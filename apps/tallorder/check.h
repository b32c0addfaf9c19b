// `tallorder check`: every scene and template of a build read, and every scene started, with each
// fault that would stop or spoil a game listed by file (and object path, where the fault has one).
#pragma once

#include <string>
#include <vector>

namespace tall {

// Prints one line per fault on stdout and a closing count on stderr; returns 0 with no fault, 1
// with any, 2 for bad arguments.
int runCheck(const std::vector<std::string>& args);

}  // namespace tall
