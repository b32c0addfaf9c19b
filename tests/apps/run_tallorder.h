// Runs the real `tallorder` executable and collects what it printed, its JSON lines and its exit code.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tall {

struct SimRun {
  int exitCode = -1;
  std::string out;
  std::vector<nlohmann::json> lines;
};

// `args` go to the shell after the executable (quote paths); stderr joins stdout. `prefix` runs
// in front of the executable (a display wrapper such as "xvfb-run -a").
inline SimRun runTallorder(const std::string& args, const std::string& prefix = "") {
  const std::string command = prefix + " '" + TALL_TALLORDER_EXE + "' " + args + " 2>&1";
  SimRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) run.out.append(buf.data(), n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t start = 0;
  while (start < run.out.size()) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    std::string line = run.out.substr(start, end - start);
    start = end + 1;
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) run.lines.push_back(parsed);
  }
  return run;
}

}  // namespace tall

#include <cstdlib>
#include <optional>

namespace tall {

// What to put in front of a command that opens a window: nothing when there is a display, xvfb-run
// (a virtual one) when there is none but it is installed; nothing to offer otherwise.
inline std::optional<std::string> displayWrapper() {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return std::string();
  if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0) return std::string("xvfb-run -a");
  return std::nullopt;
}

}  // namespace tall
