// The level's state record: its forward direction, its end-level area, the giraffe and the
// fruits eaten. One per level scene, reached through the static Instance.
#pragma once

#include "platform/scene/scene.h"

namespace tall {

class Player;

class GameController : public Component {
 public:
  TALL_COMPONENT(GameController)

  // The controller of the current level; empty once its scene is gone.
  static inline Handle<GameController> Instance;

  Vector3 gameDirection{-1.0f, 0.0f, 0.0f};
  ObjectRef endLevel;
  Handle<Player> giraffe;

  int FruitCount() const { return fruitCount; }
  // The count rises first, then OnFruitEaten fires, so its handlers read the new count.
  void IncreaseFruitCount();
  // The level's one win: true for the first caller, which then goes on to fire OnWin; false for
  // every later one (a death in the end level after the last wall, say), which starts no win of its own.
  bool ClaimWin();

  void onCreate() override;
  // A giraffe to run and an end level to win in.
  void declareNeeds(SceneNeeds& needs) const override;

  static void declareFields(FieldList<GameController>& f);

 private:
  int fruitCount = 0;
  bool bWinClaimed = false;
};

}  // namespace tall
