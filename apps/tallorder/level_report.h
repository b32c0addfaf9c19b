// `tallorder sim --report`: every level of the build list (or the one --scene names) played in
// turn by whoever the options put at the controls, and one table row per level: its run's length,
// what it holds by kind, how it ended, the hearts lost, the fruit eaten and the walls passed.
#pragma once

#include "level_kinds.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tall {

class GameSession;

struct LevelRecord {
  int buildIndex = 0;
  std::string scene;
  LevelCensus census;
  std::string result = "playing";  // "won", "lost", or "playing" when time ran out
  float runSeconds = -1.0f;        // from Play to the finish line; -1 when it was not reached
  int heartsLost = 0;
  int fruitEaten = 0;
  int wallsPassed = 0;
};

// Plays the level at `buildIndex` from its start screen until it is won or lost, at most
// `limitSeconds` of game time, one frame of `dt` at a time through the session's input, with the
// random streams seeded afresh with `seed` (so it plays as a run started at it would).
LevelRecord playLevel(GameSession& session, int buildIndex, float dt, float limitSeconds, uint64_t seed);

// A Markdown table, one row per record, with the level's place in the cycle from 1.
std::string reportTable(const std::vector<LevelRecord>& records);

// Plays the levels (every level scene of the build list, or only `scene` when it is not empty),
// prints the table on `out` and returns 0; 2 with one line on stderr for a scene that is not in
// the build list or is refused.
int runReport(GameSession& session, const std::string& scene, float dt, uint64_t seed, std::FILE* out);

}  // namespace tall
