#include "level/snake_branch.h"

#include "flow/game_controller.h"
#include "flow/level_fault.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"

#include <cmath>

namespace tall {

namespace {

constexpr float kGrowSeconds = 1.0f;
// Below this the old scale gives no usable factor (the model's first growth step starts at 0).
constexpr float kSmallestScale = 1e-6f;

}  // namespace

void ScaleAround(Transform& target, const Transform& pivot, Vector3 newScale) {
  const Vector3 p = target.position();
  const Vector3 q = pivot.position();
  const float s = target.localScale().x;
  target.setLocalScale(newScale);
  if (!(std::fabs(s) >= kSmallestScale)) return;  // NaN too
  const float factor = newScale.x / s;
  // From the target to the pivot, as the growth has always measured it.
  target.setPosition(q + (q - p) * factor);
}

void SnakeBranch::declareFields(FieldList<SnakeBranch>& f) {
  f.field("scaleUpDistance", &SnakeBranch::scaleUpDistance);
}

void SnakeBranch::SceneStart() {
  GameController* controller = GameController::Instance.get();
  giraffe = controller ? controller->giraffe : Handle<Player>();
  if (transform().childCount() == 0) {
    reportFault(*this, "", "no model (child 0) to grow");
    scaleObject = nullptr;
    return;
  }
  SceneObject& model = transform().child(0)->object();
  scaleObject = &model;
  // A factor of 0 collapses the model onto the branch's own position, where it grows from.
  ScaleAround(model.transform(), transform(), Vector3(0.0f));
}

void SnakeBranch::onTick() {
  Player* g = giraffe.get();
  if (!bDoOnce || !g || !scaleObject) return;
  if (glm::length(transform().position() - g->transform().position()) > scaleUpDistance) return;
  bDoOnce = false;
  Handle<SceneObject> model = scaleObject;
  Handle<SnakeBranch> self(this);
  engine()
      .tweens
      .tweenFloat([this] { return scale; }, [this](float v) { scale = v; }, 1.0f, kGrowSeconds, this)
      .onUpdate([this, model] {
        // The pivot is the model itself: its scale follows the growth and its place stays.
        if (SceneObject* m = model.get()) ScaleAround(m->transform(), m->transform(), Vector3(scale));
      })
      .onComplete([self] {
        if (SnakeBranch* s = self.get()) s->setEnabled(false);
      });
}

}  // namespace tall
