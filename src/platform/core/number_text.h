// Numbers in messages, as a stream would print them (six significant digits: 0.25, 1e+06, inf),
// without iostream, which the web build leaves out.
#pragma once

#include <string>

namespace tall {

std::string numberText(double value);
inline std::string numberText(int value) { return std::to_string(value); }

}  // namespace tall
