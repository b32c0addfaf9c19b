// Command-line options of `tallorder sim`, parsed without side effects so that every mistake
// is reported as one line before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tall {

struct SimOptions {
  std::string assetsDir;   // empty: found from the working folder or beside the executable
  std::string scene;       // empty: the build list from its first scene
  std::optional<double> seconds;
  std::optional<int64_t> frames;
  double dt = 1.0 / 60.0;
  std::string inputScript;
  std::string settingsFile;  // empty: the user's settings file
  uint64_t seed = 1;
  bool trace = false;
};

// Parses the arguments after "sim". On a mistake returns nothing and sets `error` to one line.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace tall
