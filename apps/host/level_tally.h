// The trace summary's record of the levels played: for each run started, its scene and how it
// ended (won, lost or still going), the hearts lost, the walls passed, the fruit eaten, the bee
// stings taken, and the lions that came for the giraffe and those of them that got hold of it.
#pragma once

#include "flow/hub_handlers.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>
#include <vector>

namespace tall {

class Engine;

class LevelTally {
 public:
  // Listens to the hub from now on.
  explicit LevelTally(Engine& engine);
  ~LevelTally();
  LevelTally(const LevelTally&) = delete;
  LevelTally& operator=(const LevelTally&) = delete;

  struct Level {
    std::string scene;
    std::string result = "playing";  // "won", "lost" or "playing"
    int heartsLost = 0;
    int wallsPassed = 0;
    int fruitEaten = 0;
    int lionsMet = 0;
    int lionsAttached = 0;
    int stingsTaken = 0;  // of the hearts lost, those that bee hives took
  };
  const std::vector<Level>& levels() const { return levels_; }
  // [{"scene": "Level1", "result": "won", "heartsLost": 0, "wallsPassed": 5, "fruitEaten": 2,
  //   "lionsMet": 6, "lionsAttached": 4, "stingsTaken": 1}, ...]
  nlohmann::json toJson() const;
  // After each frame: notes the lions of the level playing now (there is no hub event for them).
  void afterFrame();

  // The hub's handlers, subscribed for the tally's whole life; public only so that the hub can call them.
  static void declareHandlers(HubHandlers<LevelTally>& h);
  void Started();
  void Won();
  void Lost();
  void HeadHit(int damage);
  void FruitEaten();

 private:
  Level* current();
  void end(const char* result);

  Engine* engine_;
  std::vector<Level> levels_;
  // The lions of the level playing now, by their objects' addresses (cleared at each start).
  std::unordered_set<const void*> lionsSeen_, lionsHolding_;
};

}  // namespace tall
