// The level's screens and heads-up display: start, play, win and lose screens, the hearts that
// break one per point of damage, the progress bar and the fruit counters, driven by the hub.
#pragma once

#include "flow/hub_handlers.h"
#include "platform/anim/anim.h"
#include "platform/canvas/canvas.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"
#include "ui/sui_hearts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tall {

// "%" and the whole percentage of `percent` (a fraction of the run) clamped to 0..100, halves to
// even: 0.5 gives "%50", 0.125 gives "%12", anything above 1 "%100". NaN counts as 0.
std::string progressPercentText(float percent);
// The play screen's level caption: the levels completed plus one, as the player counts them, so it
// keeps rising when the cycle of level scenes comes round again ("LEVEL 1", "LEVEL 12").
std::string levelCaption(int64_t completedLevels);

class UIController : public Component {
 public:
  TALL_COMPONENT(UIController)
  TALL_HUB_HANDLERS(UIController)

  ObjectRef startCanvas;
  ObjectRef playCanvas;
  ObjectRef winCanvas;
  ObjectRef loseCanvas;
  Handle<Button> playButton;
  Handle<Button> nextLevelButton;
  Handle<Button> tryAgainButton;
  // One child per heart; each child holds the whole heart first and the broken heart second.
  ObjectRef heartsContainer;
  Handle<RectTransform> fillBar;
  Handle<Text> fillPercentTxt;
  Handle<Text> progressTxt;
  ObjectRef startCanvasGirafferIMG;
  ObjectRef startCanvasBushIMG;
  ObjectRef startCanvasTextIMG;
  Handle<Text> fruitCountTxTWinUI;
  Handle<Text> fruitCountTxTGameUI;
  Handle<Text> heartCountTxT;
  Handle<Text> multiCountTxT;
  // Its Animator plays the heart-break clips, each calling DisableHearts at its end.
  ObjectRef gameCanvas;
  Handle<Animator> gameCanvasAnimator;
  ObjectRef tearDrop;

  // The start screen's Play: starts the run for every part through the hub.
  void OnClickPlay();
  // The end of the current heart's break animation; lets the next damaged heart break.
  void DisableHearts();

  static void declareFields(FieldList<UIController>& f);
  static void declareHandlers(HubHandlers<UIController>& h);

 private:
  void SceneStart();
  void GameStart();
  void OnReceiveHit(int val);
  void GameWin();
  void GameLost();
  void UpdateProgressBar(float val);
  void UpdateGameUIFruitCount();

  void OnClickNextLevel();
  void OnClickTryAgain();
  void UpdateProgressText(float percent);

  void bindButton(const Handle<Button>& button, void (UIController::*action)());
  void buildHearts();
  void playTitle();
  // Plays the break clips of the hearts already shown broken, one after another.
  Routine BreakHearts();
  Routine ShowLoseScreen();

  std::vector<SUIHearts> uiHeartElements;
  int currentHeartIndex = 0;  // the heart whose break clip plays
  // Hits show their broken hearts at once, however close they come; only the clips wait in line.
  int nextWholeHeart_ = 0;
  std::vector<int> pendingClips_;
  bool breaking_ = false;
  Handle<Animator> canvasAnim;
  float fillBarStartXPos = 0.0f;
  bool bCanContinue = false;

  bool warnedBadProgress_ = false;
};

}  // namespace tall
