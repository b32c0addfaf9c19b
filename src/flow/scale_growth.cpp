#include "flow/scale_growth.h"

#include "platform/core/scene_object.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <memory>

namespace tall {

Tween tweenScaleUnmirrored(Transform& target, Vector3 scale, float duration, Ease ease) {
  struct State {
    Handle<SceneObject> object;
    Vector3 from{0.0f};
    float progress = 0.0f;
  };
  auto state = std::make_shared<State>();
  state->object = &target.object();
  state->from = target.localScale();
  SceneObject& owner = target.object();
  return engine()
      .tweens
      .tweenFloat([state] { return state->progress; },
                  [state, scale](float p) {
                    state->progress = p;
                    SceneObject* o = state->object.get();
                    if (!o) return;
                    const Vector3 s = state->from + (scale - state->from) * p;
                    o->transform().setLocalScale(Vector3(std::max(0.0f, s.x), std::max(0.0f, s.y), std::max(0.0f, s.z)));
                  },
                  1.0f, duration, &owner)
      .setEase(ease);
}

}  // namespace tall
