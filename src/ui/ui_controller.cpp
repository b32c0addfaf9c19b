/*
 * Runs the level's screens from hub events. The scene's start binds the buttons, lists the hearts
 * and records where the progress bar begins; later events swap screens, move the bar and refresh
 * the counters from what was stored then. Hits change the heart pictures at once, while their
 * clips queue in pendingClips_ for a routine that plays one at a time and waits until the
 * animation calls DisableHearts. The buttons only pass the tap on: Play to the hub, the other two
 * to SDKManager and then SceneSystem.
 */
#include "ui/ui_controller.h"

#include "flow/end_level_area.h"
#include "flow/event_manager.h"
#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "flow/sdk_manager.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "flow/level_fault.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

constexpr float kLoseScreenDelay = 2.0f;
// Seconds counted from the moment the lose screen appears, not from the loss itself.
constexpr float kTearDelay = 0.25f;
constexpr float kTearDuration = 1.0f;

// The start screen's title: the giraffe rocks, then the bush bounces, then the title grows in.
constexpr Vector3 kGiraffeRock{0.0f, 0.0f, 15.0f};
constexpr float kGiraffeRockDuration = 0.15f;
constexpr int kGiraffeRockPlays = 6;  // yoyo plays: out and back three times, ending where it began
constexpr float kBushScale = 0.5f;
constexpr float kBushDuration = 0.15f;
// Even, like the giraffe's count, so that the yoyo ends at the scale the bush began with.
constexpr int kBushPlays = 4;
constexpr float kTitleDuration = 0.5f;

// An empty or dead reference is passed over, so callers can switch screens and pictures without
// checking each one.
void setActive(const ObjectRef& object, bool active) {
  if (SceneObject* o = object.get()) o->setActive(active);
}

void setText(const Handle<Text>& label, std::string text) {
  if (Text* t = label.get()) t->setText(std::move(text));
}

}  // namespace

std::string progressPercentText(float percent) {
  // std::clamp would let a NaN through, and converting a NaN to int is undefined behaviour.
  if (std::isnan(percent)) percent = 0.0f;
  // Clamping before the conversion also keeps infinite or huge values within the range of int.
  const float clamped = std::clamp(percent * 100.0f, 0.0f, 100.0f);
  // Under the default rounding mode nearbyint sends a half to the even neighbour: 12.5 reads 12.
  return "%" + std::to_string(static_cast<int>(std::nearbyint(clamped)));
}

// The labels progressTxt and multiCountTxT may be left out of a scene: setText passes over an
// empty handle.
void UIController::declareFields(FieldList<UIController>& f) {
  f.field("startCanvas", &UIController::startCanvas).required();
  f.field("playCanvas", &UIController::playCanvas).required();
  f.field("winCanvas", &UIController::winCanvas).required();
  f.field("loseCanvas", &UIController::loseCanvas).required();
  f.field("playButton", &UIController::playButton).required();
  f.field("nextLevelButton", &UIController::nextLevelButton).required();
  f.field("tryAgainButton", &UIController::tryAgainButton).required();
  f.field("heartsContainer", &UIController::heartsContainer).required();
  f.field("fillBar", &UIController::fillBar).required();
  f.field("fillPercentTxt", &UIController::fillPercentTxt).required();
  f.field("progressTxt", &UIController::progressTxt);
  f.field("startCanvasGirafferIMG", &UIController::startCanvasGirafferIMG).required();
  f.field("startCanvasBushIMG", &UIController::startCanvasBushIMG).required();
  f.field("startCanvasTextIMG", &UIController::startCanvasTextIMG).required();
  f.field("fruitCountTxTWinUI", &UIController::fruitCountTxTWinUI).required();
  f.field("fruitCountTxTGameUI", &UIController::fruitCountTxTGameUI).required();
  f.field("heartCountTxT", &UIController::heartCountTxT).required();
  f.field("multiCountTxT", &UIController::multiCountTxT);
  f.field("gameCanvas", &UIController::gameCanvas).required();
  f.field("gameCanvasAnimator", &UIController::gameCanvasAnimator);
  f.field("tearDrop", &UIController::tearDrop).required();
}

void UIController::declareHandlers(HubHandlers<UIController>& h) {
  h.on(EventManager::OnSceneStart, &UIController::SceneStart)
      .on(EventManager::StartGame, &UIController::GameStart)
      .on(EventManager::OnHeadHit, &UIController::OnReceiveHit)
      .on(EventManager::OnWin, &UIController::GameWin)
      .on(EventManager::OnLose, &UIController::GameLost)
      .on(EventManager::NotifyUI, &UIController::UpdateProgressBar)
      .on(EventManager::OnFruitEaten, &UIController::UpdateGameUIFruitCount);
}

// A negative count is read as no level completed, so -3 gives "LEVEL 1".
std::string levelCaption(int64_t completedLevels) {
  return "LEVEL " + std::to_string((completedLevels < 0 ? 0 : completedLevels) + 1);
}

// Puts all per-level state back to its start. Hearts are listed before the two indices are taken
// from the list's size, and the title is shrunk before playTitle begins the chain that grows it.
void UIController::SceneStart() {
  setActive(startCanvas, true);
  bindButton(playButton, &UIController::OnClickPlay);
  bindButton(nextLevelButton, &UIController::OnClickNextLevel);
  bindButton(tryAgainButton, &UIController::OnClickTryAgain);

  // Cleared first, so that an animator found earlier is not kept when gameCanvas is empty.
  canvasAnim = nullptr;
  if (SceneObject* canvas = gameCanvas.get()) canvasAnim = canvas->getComponent<Animator>();
  if (!canvasAnim) {
    reportFault(*this, "gameCanvas",
                "expected an object with an Animator; a hit breaks one heart and then waits for ever for its "
                "animation's end");
  }

  buildHearts();
  // Hearts break from the last child to the first: three hearts start at index 2, and an empty row
  // gives -1.
  currentHeartIndex = static_cast<int>(uiHeartElements.size()) - 1;
  nextWholeHeart_ = currentHeartIndex;
  pendingClips_.clear();
  breaking_ = false;
  // Progress is measured from where the scene placed the bar, so this must be read before the
  // first progress event moves it.
  if (RectTransform* bar = fillBar.get()) fillBarStartXPos = bar->anchoredPosition.x;
  if (SceneObject* title = startCanvasTextIMG.get()) title->transform().setLocalScale(Vector3(0.0f));
  playTitle();
  setText(progressTxt, levelCaption(engine().store.getInt(kLevelToLoadKey, 0)));
}

// Replaces the button's code listeners instead of adding to them; otherwise a second SceneStart
// would make one tap run its action twice.
void UIController::bindButton(const Handle<Button>& button, void (UIController::*action)()) {
  Button* b = button.get();
  if (!b) return;
  // Only what code added goes: a binding the scene file made on the button stays beside ours.
  b->onClick.removeAllCodeListeners();
  // Captures a handle rather than `this`, so a tap that comes after the controller has gone does
  // nothing.
  b->onClick.addListener([self = Handle<UIController>(this), action] {
    if (UIController* ui = self.get()) (ui->*action)();
  });
}

// Keeps one entry per child in child order, because the index in this list also picks the animator
// trigger: entry 0 goes with "break1".
void UIController::buildHearts() {
  uiHeartElements.clear();
  SceneObject* container = heartsContainer.get();
  if (!container) return;
  const Transform& row = container->transform();
  for (int i = 0; i < row.childCount(); ++i) {
    const Transform& heart = *row.child(i);
    // A heart without its two pictures keeps its place, so the later hearts keep their numbers
    // and triggers; breaking it just shows nothing.
    if (heart.childCount() < 2) {
      reportFault(*this, "heartsContainer",
                  heart.path() + ": expected a whole-heart and a broken-heart child, found " +
                      std::to_string(heart.childCount()) + "; this heart breaks without pictures");
      uiHeartElements.emplace_back(ObjectRef(), ObjectRef());
      continue;
    }
    uiHeartElements.emplace_back(ObjectRef(heart.child(0)->object()), ObjectRef(heart.child(1)->object()));
  }
  if (uiHeartElements.empty()) {
    reportFault(*this, "heartsContainer", row.path() + ": expected one child per heart, found none");
  }
}

// Chains three tweens through their completion callbacks: the giraffe rocks for 6 x 0.15 = 0.9 s,
// the bush bounces for 4 x 0.15 = 0.6 s, then the title grows for 0.5 s, about 2 s in all.
void UIController::playTitle() {
  SceneObject* giraffe = startCanvasGirafferIMG.get();
  if (!giraffe) return;
  // The callbacks hold handles, not this controller: a picture may outlive it or go before it.
  const ObjectRef bush = startCanvasBushIMG;
  const ObjectRef title = startCanvasTextIMG;
  engine()
      .tweens.tweenLocalRotation(giraffe->transform(), kGiraffeRock, kGiraffeRockDuration)
      .setLoops(kGiraffeRockPlays, LoopType::Yoyo)
      .onComplete([bush, title] {
        SceneObject* b = bush.get();
        if (!b) return;
        engine()
            .tweens.tweenScale(b->transform(), kBushScale, kBushDuration)
            .setLoops(kBushPlays, LoopType::Yoyo)
            .onComplete([title] {
              if (SceneObject* t = title.get()) engine().tweens.tweenScale(t->transform(), 1.0f, kTitleDuration);
            });
      });
}

// Leaves the screens alone: GameStart swaps them when the hub's StartGame arrives, so they follow
// the event and not the button.
void UIController::OnClickPlay() { EventManager::StartGameEvent(); }

void UIController::GameStart() {
  setActive(startCanvas, false);
  setActive(playCanvas, true);
}

// Slides the bar from its starting x towards 0 as the progress goes from 0 to 1. With a start of
// -200, a progress of 0.25 gives -200 + 50 = -150, and 1 gives 0.
void UIController::UpdateProgressBar(float val) {
  if (std::isnan(val)) {
    // Reported once per controller, since progress events can repeat and each bad one would add
    // the same fault.
    if (!warnedBadProgress_) {
      reportFault(*this, "", "NotifyUI brought a progress that is not a number; the bar and its label keep their "
                             "last values");
      warnedBadProgress_ = true;
    }
    return;
  }
  // The bar's local position is its RectTransform's anchored position, in canvas units; only x moves.
  if (RectTransform* bar = fillBar.get()) bar->anchoredPosition.x = fillBarStartXPos - fillBarStartXPos * val;
  UpdateProgressText(val);
}

void UIController::UpdateProgressText(float percent) { setText(fillPercentTxt, progressPercentText(percent)); }

// Shows the total held by GameController rather than counting events here, so the label cannot
// drift from the level's own count.
void UIController::UpdateGameUIFruitCount() {
  GameController* level = GameController::Instance.get();
  if (faultIf(!level, *this, "", "no GameController in the level; the fruit count stays")) return;
  setText(fruitCountTxTGameUI, std::to_string(level->FruitCount()));
}

// Breaks one heart per point of damage and queues a clip for each. With three hearts, a hit of 2
// takes indices 2 and 1; a further hit of 2 takes index 0 twice. A zero or negative value changes
// nothing.
void UIController::OnReceiveHit(int val) {
  // The loop below falls back to index 0, which does not exist in an empty list.
  if (uiHeartElements.empty()) {
    reportFault(*this, "heartsContainer", "no heart to break (the hearts row is empty)");
    return;
  }
  for (int i = 0; i < val; ++i) {
    // Past the last whole heart, the first heart takes the rest (its clip plays again).
    const int index = std::max(0, nextWholeHeart_);
    // A copy: activating a picture runs its components' hooks, which may touch this controller.
    const SUIHearts heart = uiHeartElements[static_cast<size_t>(index)];
    setActive(heart.wholeHeart, false);
    setActive(heart.brokenHearts, true);
    pendingClips_.push_back(index);
    nextWholeHeart_ = index - 1;
  }
  // A single routine drains the queue; hits that land while it is playing only add to
  // pendingClips_.
  if (!breaking_ && !pendingClips_.empty()) engine().routines.start(*this, BreakHearts());
}

// Takes the queued indices in the order of the hits. Each pass ends only when DisableHearts sets
// bCanContinue, so two clips never share currentHeartIndex.
Routine UIController::BreakHearts() {
  breaking_ = true;
  while (!pendingClips_.empty()) {
    currentHeartIndex = pendingClips_.front();
    pendingClips_.erase(pendingClips_.begin());
    // Still true from the clip before; it has to be cleared ahead of the trigger or the wait below
    // would end at once.
    bCanContinue = false;
    // Trigger names count from 1, so index 2 fires "break3".
    if (Animator* anim = canvasAnim.get()) anim->setTrigger("break" + std::to_string(currentHeartIndex + 1));
    co_await WaitUntil{[this] { return bCanContinue; }};
  }
  breaking_ = false;
}

void UIController::DisableHearts() {
  // The index is -1 when the row has no hearts.
  if (currentHeartIndex >= 0 && currentHeartIndex < static_cast<int>(uiHeartElements.size())) {
    setActive(uiHeartElements[static_cast<size_t>(currentHeartIndex)].brokenHearts, false);
  }
  // Set even when there was no picture to hide, so that the waiting routine is released in either
  // case.
  bCanContinue = true;
}

// Switches the screens before reading any count, so the win screen appears even if the level's
// objects are missing.
void UIController::GameWin() {
  setActive(playCanvas, false);
  setActive(winCanvas, true);
  GameController* level = GameController::Instance.get();
  if (faultIf(!level, *this, "", "no GameController in the level; the win screen shows no counts")) return;
  setText(fruitCountTxTWinUI, std::to_string(level->FruitCount()));
  if (Player* giraffe = level->giraffe.get()) {
    setText(heartCountTxT, std::to_string(giraffe->Health()));
  } else {
    reportFault(*this, "", "the level has no giraffe; the win screen shows no hearts left");
  }
  const EndLevelArea* end = EndLevelArea::Instance.get();
  // A level without an EndLevelArea shows 0.
  setText(multiCountTxT, std::to_string(end ? end->SuccessCount() : 0));
}

void UIController::GameLost() { engine().routines.start(*this, ShowLoseScreen()); }

// The play screen stays up during the delay; only then do the screens change and the tear begin.
Routine UIController::ShowLoseScreen() {
  co_await WaitSeconds{kLoseScreenDelay};
  setActive(playCanvas, false);
  setActive(loseCanvas, true);
  if (SceneObject* tear = tearDrop.get()) {
    // Shrunk before the delayed tween is set up, so the tear is not seen at full size while it
    // waits. It reaches its final size 0.25 + 1 = 1.25 s after the screen appears, overshooting a
    // little on the way because of OutBack.
    tear->transform().setLocalScale(Vector3(0.0f));
    engine().tweens.tweenScale(tear->transform(), 1.0f, kTearDuration).setEase(Ease::OutBack).setDelay(kTearDelay);
  }
}

void UIController::OnClickNextLevel() {
  // Analytics first, while the counter still names the finished level; a level without a
  // manager still moves on.
  if (SDKManager* sdk = SDKManager::instance.get()) sdk->WinSDKManager();
  SceneSystem* scenes = SceneSystem::instance.get();
  if (faultIf(!scenes, *this, "nextLevelButton", "Next Level: the scene has no SceneSystem")) return;
  scenes->NextLevel();
}

// Keeps the order of OnClickNextLevel: the failed attempt is reported before the restart is asked
// for, and a missing SDKManager skips only the report.
void UIController::OnClickTryAgain() {
  if (SDKManager* sdk = SDKManager::instance.get()) sdk->FailSDKManager();
  SceneSystem* scenes = SceneSystem::instance.get();
  if (faultIf(!scenes, *this, "tryAgainButton", "Try Again: the scene has no SceneSystem")) return;
  scenes->RestartLevel();
}

}  // namespace tall
