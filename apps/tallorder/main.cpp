// tallorder: the game's hosts. `sim` runs headless; the window host comes with the renderer.
#include "sim.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: tallorder sim [--assets DIR] [--scene NAME|INDEX] [--seconds S | --frames N] [--dt SECONDS]\n"
    "                     [--input SCRIPT] [--settings FILE] [--seed N] [--trace]\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "sim") return tall::runSim(args);
  std::fprintf(stderr, "tallorder: unknown command '%s'\n%s", command.c_str(), kUsage);
  return 2;
}
