#include "flow/scale_growth.h"

#include "platform/core/scene_object.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <memory>

namespace tall {

Tween tweenScaleUnmirrored(Transform& target, Vector3 scale, float duration, Ease ease) {
  // The tween runs a progress from 0 to 1 (it reads the 0 when it starts); the setter carries
  // everything else, so that starting one allocates nothing.
  const Handle<SceneObject> object(&target.object());
  const Vector3 from = target.localScale();
  SceneObject& owner = target.object();
  return engine()
      .tweens
      .tweenFloat([] { return 0.0f; },
                  [object, from, scale](float p) {
                    SceneObject* o = object.get();
                    if (!o) return;
                    const Vector3 s = from + (scale - from) * p;
                    o->transform().setLocalScale(Vector3(std::max(0.0f, s.x), std::max(0.0f, s.y), std::max(0.0f, s.z)));
                  },
                  1.0f, duration, &owner)
      .setEase(ease);
}

}  // namespace tall
