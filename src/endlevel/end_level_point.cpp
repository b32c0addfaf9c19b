#include "endlevel/end_level_point.h"

#include "endlevel/end_level_controller.h"
#include "endlevel/end_level_obstacle.h"
#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "flow/sound_names.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "platform/mesh/mesh_renderer.h"

#include <cmath>

namespace tall {

namespace {

// The passed piece goes this long after the pass (its break effect at 0.15 s).
constexpr float kPassedPieceDelay = 0.25f;

}  // namespace

void EndLevelPoint::declareFields(FieldList<EndLevelPoint>& f) {
  f.field("minAcceptDistance", &EndLevelPoint::minAcceptDistance);
  f.field("minAlignmentDistance", &EndLevelPoint::minAlignmentDistance);
  f.field("dummyGiraffePosXOffset", &EndLevelPoint::dummyGiraffePosXOffset);
}

void EndLevelPoint::onFirstFrame() {
  col = object().getComponent<Collider>();
  if (Collider* c = col.get()) {
    c->setIsTrigger(true);
  } else {
    reportFault(*this, "col", "no Collider on the gap point");
  }

  Transform* t = transform().parent();
  for (int i = 0; i < 3 && t; ++i) t = t->childCount() > 0 ? t->child(0) : nullptr;
  outline_ = t ? t->object().getComponent<MeshRenderer>() : nullptr;
  faultIf(!outline_, *this, "", "no outline (a MeshRenderer at child 0 / 0 / 0 of the gap point's parent); it keeps its colour");

  // A wall outside an end level (a template looked at on its own) has nothing to watch for; the
  // finish line says so when a level lacks its end level.
  EndLevelController* end = EndLevelController::instance();
  if (!end) return;
  SceneObject* dummy = end->DummyGiraffe().get();
  if (dummy) {
    const Vector3 p = dummy->transform().position();
    dummy->transform().setPosition(Vector3(transform().position().x + dummyGiraffePosXOffset, p.y, p.z));
  } else {
    reportFault(*this, "", "no dummy giraffe to move to this wall");
  }
  engine().routines.start(*this, DistanceCheck());
}

void EndLevelPoint::setOutline(Color color) {
  if (MeshRenderer* r = outline_.get()) r->setMainColor(color);
}

Routine EndLevelPoint::DistanceCheck() {
  const GameController* level = GameController::Instance.get();
  const Player* giraffe = level ? level->giraffe.get() : nullptr;
  const ObjectRef head = giraffe ? giraffe->Head() : ObjectRef();
  if (faultIf(!head, *this, "", "no giraffe head to watch; the wall cannot be passed")) co_return;
  const Vector3 own = transform().position();
  // Taken once: the gap's centre across the run does not follow the gap point afterwards.
  const Vector2 centre(own.y, own.z);
  bool linedUp = false;
  bool havePrevious = false;
  float previousSide = 0.0f;  // the gap's x minus the head's x, last pass
  Vector2 previousAcross(0.0f);

  while (true) {
    const SceneObject* h = head.get();
    if (!h) co_return;
    const Vector3 p = h->transform().position();
    const float side = transform().position().x - p.x;
    const float dx = std::fabs(side);
    const Vector2 across(p.y, p.z);
    const float d = glm::distance(centre, across);

    // The pass uses the line-up as the last pass left it.
    bool pass = dx <= minAcceptDistance && linedUp;
    if (!pass && havePrevious && dx > minAcceptDistance && (side > 0.0f) != (previousSide > 0.0f)) {
      // A long frame carried the head over the whole window: judge it where it crossed the plane.
      const float t = previousSide / (previousSide - side);
      const float dc = glm::distance(centre, previousAcross + (across - previousAcross) * t);
      pass = dc <= minAlignmentDistance || (linedUp && dc <= minAcceptDistance);
    }
    if (pass) {
      passed_ = true;
      playSound(sound::kWallChime);
      if (EndLevelObstacle* piece = object().getComponentInParent<EndLevelObstacle>()) {
        piece->DisableObject(kPassedPieceDelay);
      } else {
        reportFault(*this, "", "no wall piece above the gap point to break away");
      }
      if (EndLevelController* end = EndLevelController::instance()) {
        end->OnWallPassed();
      } else {
        reportFault(*this, "", "no end level to report the pass to");
      }
      co_return;
    }

    if (d <= minAlignmentDistance) {
      linedUp = true;
      setOutline(kAligned);
    } else if (d > minAcceptDistance) {
      linedUp = false;
      setOutline(kStrayed);
    }
    havePrevious = true;
    previousSide = side;
    previousAcross = across;
    co_await WaitEndOfFrame{};
  }
}

}  // namespace tall
