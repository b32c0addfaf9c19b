// Command-line options of `tallorder sim`, parsed without side effects so that every mistake
// is reported as one line before anything runs.
#pragma once

#include "host/option_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tall {

struct SimOptions {
  SessionOptions session;
  std::optional<double> seconds;
  std::optional<int64_t> frames;
  double dt = 1.0 / 60.0;
  // --soak LOADS [--soak-frames F]: levels in a cycle instead of a timed run.
  int soakLoads = 0;
  int soakFrames = 120;
  // --report: each level played in turn, a table of how it went instead of a timed run.
  bool report = false;
};

// Parses the arguments after "sim". On a mistake returns nothing and sets `error` to one line.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace tall
