/*
 * Drives the sample scenes: one component loops its children along easing curves, one cuts an
 * object, one starts the game. Each begins work on its first frame, and the last two do so through
 * a routine that waits out a delay before acting.
 */
#include "game/sample_components.h"

#include "flow/event_manager.h"
#include "flow/level_fault.h"
#include "platform/engine/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/slicer/slicer.h"
#include "platform/tween/tween.h"

namespace tall {

void registerSampleComponents(ComponentRegistry& registry) {
  registry.add<SampleEasings>();
  registry.add<SampleSlicer>();
  registry.add<SampleStartGame>();
}

void SampleEasings::declareFields(FieldList<SampleEasings>& f) {
  f.field("distance", &SampleEasings::distance);
  f.field("duration", &SampleEasings::duration);
}

void SampleEasings::onFirstFrame() {
  Transform& row = transform();
  for (int i = 0; i < row.childCount(); ++i) {
    Transform& child = *row.child(i);
    // The child's object name is the only setting for its curve. An unknown name is reported and
    // skipped, and the other children still move.
    const std::optional<Ease> ease = easeFromName(child.object().name());
    if (!ease) {
      reportFault(*this, "", child.object().name() + " names no easing; it stays still");
      continue;
    }
    // The end point is relative to where the child stands: from x = 1 with a distance of 4 it
    // swings between 1 and 5, taking 3 seconds there and back at the default duration.
    const Vector3 start = child.localPosition();
    engine()
        .tweens.tweenLocalPosition(child, start + Vector3(distance, 0.0f, 0.0f), duration)
        .setEase(*ease)
        .setLoops(-1, LoopType::Yoyo);
  }
}

void SampleSlicer::declareFields(FieldList<SampleSlicer>& f) {
  f.field("target", &SampleSlicer::target).required();
  f.field("delay", &SampleSlicer::delay);
  f.field("planeNormal", &SampleSlicer::planeNormal);
  f.field("capColor", &SampleSlicer::capColor);
}

void SampleSlicer::onFirstFrame() { engine().routines.start(*this, CutLater()); }

Routine SampleSlicer::CutLater() {
  co_await WaitSeconds{delay};
  // Resolved after the wait and not before, as the target may have gone in the meantime.
  SceneObject* t = target.get();
  if (faultIf(!t, *this, "target", "not set; nothing to cut")) co_return;
  Material cap;
  cap.name = "Cap";
  cap.mainColor = capColor;
  const SlicedObjects parts = sliceObject(*t, t->transform().position(), planeNormal, cap);
  if (!parts.cut()) {
    reportFault(*this, "target", "was not cut: " + parts.reason);
    co_return;
  }
  // Hidden only after a successful cut, so a target that could not be cut stays in view.
  t->setActive(false);
  Transform& upper = parts.upper->transform();
  engine().tweens.tweenLocalPosition(upper, upper.localPosition() + Vector3(0.6f, 0.8f, 0.0f), 1.0f).setEase(Ease::OutBack);
}

void SampleStartGame::declareFields(FieldList<SampleStartGame>& f) { f.field("delay", &SampleStartGame::delay); }

void SampleStartGame::onFirstFrame() { engine().routines.start(*this, StartLater()); }

Routine SampleStartGame::StartLater() {
  co_await WaitSeconds{delay};
  EventManager::StartGameEvent();
}

}  // namespace tall
