/*
 * Walks the player through a list of hints: each step marker in the level is paired by index with
 * a panel on the tutorial canvas. onFirstFrame collects both lists, and the start event launches
 * ManageSteps, which checks the giraffe's distance to the current marker each frame. reachStep
 * swaps the panels and moves currentStepIndex on, which gives the routine its next marker. Passing
 * the finish line or losing hides the canvas.
 */
#include "ui/tutorial_manager.h"

#include "flow/game_controller.h"
#include "flow/instance_slot.h"
#include "flow/level_fault.h"
#include "flow/scale_growth.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"

namespace tall {

namespace {

constexpr float kPopInSeconds = 0.5f;
constexpr int kAnimatorLevelsUp = 3;

// The order of the children decides which panel belongs to which marker. A missing parent gives an
// empty list, and so a tutorial without steps.
std::vector<Handle<SceneObject>> childrenOf(const ObjectRef& parent) {
  std::vector<Handle<SceneObject>> out;
  if (SceneObject* p = parent.get()) {
    for (int i = 0; i < p->transform().childCount(); ++i) out.emplace_back(&p->transform().child(i)->object());
  }
  return out;
}

}  // namespace

void TutorialManager::declareFields(FieldList<TutorialManager>& f) {
  f.field("tutorialStepsObject", &TutorialManager::tutorialStepsObject);
  f.field("tutorialCanvas", &TutorialManager::tutorialCanvas);
  f.field("minStepActivationDistance", &TutorialManager::minStepActivationDistance);
}

void TutorialManager::declareHandlers(HubHandlers<TutorialManager>& h) {
  h.on(EventManager::OnPassFinishLine, &TutorialManager::FinishLinePassed)
      .on(EventManager::StartGame, &TutorialManager::GameStart)
      .on(EventManager::OnLose, &TutorialManager::FinishLinePassed);
}

void TutorialManager::onCreate() { claimFirstDestroyLater(Instance, *this); }

void TutorialManager::onFirstFrame() {
  currentStepIndex = 0;
  GameController* controller = GameController::Instance.get();
  // Without a controller the handle stays empty, and ManageSteps ends at its first check.
  giraffe = controller ? controller->giraffe : Handle<Player>();
  faultIf(!tutorialStepsObject, *this, "tutorialStepsObject", "not set; there are no steps");
  faultIf(!tutorialCanvas, *this, "tutorialCanvas", "not set; there are no hint panels");
  tutorialSteps = childrenOf(tutorialStepsObject);
  tutorialStepUIElements = childrenOf(tutorialCanvas);

  Transform* up = tutorialCanvas ? &tutorialCanvas->transform() : nullptr;
  // Stops early with null when the canvas has fewer than three ancestors; the lookup below is then
  // skipped.
  for (int i = 0; i < kAnimatorLevelsUp && up; ++i) up = up->parent();
  canvasAnim = up ? up->object().getComponent<Animator>() : nullptr;
  if (tutorialCanvas && !canvasAnim) {
    reportFault(*this, "tutorialCanvas", "no Animator three levels above it; the hand animation does not play");
  }
  if (tutorialSteps.size() != tutorialStepUIElements.size()) {
    reportFault(*this, "",
                std::to_string(tutorialSteps.size()) + " step markers but " +
                    std::to_string(tutorialStepUIElements.size()) + " hint panels; the tutorial runs over the first " +
                    std::to_string(std::min(tutorialSteps.size(), tutorialStepUIElements.size())));
  }
}

void TutorialManager::GameStart() { engine().routines.start(*this, ManageSteps()); }

Routine TutorialManager::ManageSteps() {
  // One panel per marker: where the level gives fewer of one, the steps end with the shorter list.
  const size_t count = std::min(tutorialSteps.size(), tutorialStepUIElements.size());
  while (currentStepIndex >= 0 && static_cast<size_t>(currentStepIndex) < count) {
    Player* g = giraffe.get();
    SceneObject* marker = tutorialSteps[currentStepIndex].get();
    // Ends the routine for good, not just for this frame.
    if (!g || !marker) co_return;
    const float distance = glm::length(marker->transform().position() - g->transform().position());
    // Takes one step a frame at most, even when the giraffe is already within reach of the next
    // marker.
    if (distance <= minStepActivationDistance) reachStep();
    co_await WaitEndOfFrame{};
  }
}

void TutorialManager::reachStep() {
  const int index = currentStepIndex;
  // Only the next step hides a panel, so the last one stays up until the whole canvas is hidden.
  if (index > 0) {
    if (SceneObject* previous = tutorialStepUIElements[index - 1].get()) previous->setActive(false);
  }
  if (index == 0) {
    if (Animator* a = canvasAnim.get()) a->setTrigger("HandAnim");
  }
  SceneObject* panel = tutorialStepUIElements[index].get();
  Transform* pop = nullptr;
  if (panel && panel->transform().childCount() > 0) {
    // Looks two levels down: the panel's first child, then that one's first child, is the element
    // that grows.
    Transform* first = panel->transform().child(0);
    if (first->childCount() > 0) pop = first->child(0);
  }
  if (panel && !pop) {
    reportFault(*this, "",
                "hint panel " + panel->name() + " has no element to pop in (the first child of its first child)");
  }
  Vector3 scale(1.0f);
  if (pop) {
    // The authored size is remembered as the tween's target, then zeroed before the panel is
    // shown; otherwise the element could appear at full size before it pops in.
    scale = pop->localScale();
    pop->setLocalScale(Vector3(0.0f));
  }
  // Moves on even when the panel or its element is missing, so a gap in the level data does not
  // hold up later steps.
  ++currentStepIndex;
  if (panel) panel->setActive(true);
  if (pop) tweenScaleUnmirrored(*pop, scale, kPopInSeconds, Ease::InOutBack);
}

void TutorialManager::FinishLinePassed() {
  // The panels are children of the canvas, so this hides whichever one is showing.
  if (SceneObject* canvas = tutorialCanvas.get()) canvas->setActive(false);
}

}  // namespace tall
