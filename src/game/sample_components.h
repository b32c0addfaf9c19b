// Components of the sandbox's sample scenes only (assets/samples/): each makes one engine or game
// subsystem move on its own, so that a sample shows it without a level around it.
#pragma once

#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

namespace tall {

class ComponentRegistry;

void registerSampleComponents(ComponentRegistry& registry);

// Moves each child along local x by `distance` and back, for ever, with the easing its name names
// ("OutBounce", "InOutBack", ...), all children in step, so the curves compare side by side.
class SampleEasings : public Component {
 public:
  TALL_COMPONENT(SampleEasings)

  float distance = 4.0f;
  float duration = 1.5f;  // seconds, one way

  void onFirstFrame() override;

  static void declareFields(FieldList<SampleEasings>& f);
};

// Cuts `target` by a tilted plane through its centre `delay` seconds in, hides it, and moves the
// upper part up and away, so both cut faces show their caps.
class SampleSlicer : public Component {
 public:
  TALL_COMPONENT(SampleSlicer)

  ObjectRef target;
  float delay = 0.5f;
  Vector3 planeNormal{0.4f, 1.0f, -0.3f};
  Color capColor{0.95f, 0.85f, 0.4f, 1.0f};

  void onFirstFrame() override;

  static void declareFields(FieldList<SampleSlicer>& f);

 private:
  Routine CutLater();
};

// Fires the hub's StartGame `delay` seconds in, so a sample's giraffe runs and steps without a
// start screen.
class SampleStartGame : public Component {
 public:
  TALL_COMPONENT(SampleStartGame)

  float delay = 0.25f;

  void onFirstFrame() override;

  static void declareFields(FieldList<SampleStartGame>& f);

 private:
  Routine StartLater();
};

}  // namespace tall
