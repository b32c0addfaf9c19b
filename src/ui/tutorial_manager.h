// The tutorial: hint panels that pop in one by one as the giraffe reaches their markers along the
// run, a hand animation with the first, and the whole tutorial gone at the finish line or a loss.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/anim/anim.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>
#include <vector>

namespace tall {

class Player;

// Expected hierarchy: `tutorialStepsObject` holds one marker per step, in step order;
// `tutorialCanvas` one panel per step, each holding the element that pops in as the first child
// of its first child; three levels above `tutorialCanvas` an Animator with the trigger "HandAnim".
class TutorialManager : public Component {
 public:
  TALL_COMPONENT(TutorialManager)
  TALL_HUB_HANDLERS(TutorialManager)

  // The level's tutorial: the first live one; a later one takes its whole object away.
  static inline Handle<TutorialManager> Instance;

  // Filled on the first frame from the children of the two parents; panel k belongs to marker k.
  std::vector<Handle<SceneObject>> tutorialSteps;
  std::vector<Handle<SceneObject>> tutorialStepUIElements;

  int CurrentStepIndex() const { return currentStepIndex; }

  void onCreate() override;
  void onFirstFrame() override;

  static void declareFields(FieldList<TutorialManager>& f);
  static void declareHandlers(HubHandlers<TutorialManager>& h);

 private:
  void GameStart();
  void FinishLinePassed();
  Routine ManageSteps();
  void reachStep();

  ObjectRef tutorialStepsObject;
  ObjectRef tutorialCanvas;
  float minStepActivationDistance = 1.0f;  // world units
  int currentStepIndex = 0;
  Handle<Player> giraffe;
  Handle<Animator> canvasAnim;
};

}  // namespace tall
