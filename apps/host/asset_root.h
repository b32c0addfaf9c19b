// Where the game's content folder is when the command line names none.
#pragma once

#include <string>

namespace tall {

// The nearest "assets" folder holding build.json from the working folder upwards, else the one
// beside the executable; empty when neither exists.
std::string findAssetsRoot();

}  // namespace tall
