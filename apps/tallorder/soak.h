// The soak: level after level in a cycle, each left as the end screens' buttons leave it, with a
// line per load of what the run holds (objects, hub handlers, resident memory) and a check that
// the same level holds the same every time it loads.
#pragma once

#include <cstdint>

namespace tall {

class GameSession;

struct SoakOptions {
  int loads = 0;               // level loads to run
  int framesPerLevel = 120;    // frames each level plays before it is left
  double dt = 1.0 / 60.0;
};

// Prints one JSON line per level load on stdout:
//   {"type":"soak","load":N,"index":I,"scene":"Level1","objects":O,"handlers":{"OnWin":1,...},"rssKb":K}
// Returns 0, or 1 when a level held other counts than at its first load (named on stderr), or 2
// when a level could not be loaded.
int runSoak(GameSession& session, const SoakOptions& options);

}  // namespace tall
