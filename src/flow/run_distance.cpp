#include "flow/run_distance.h"

#include <cmath>

namespace tall {

float runDistance(Vector3 worldPosition) { return std::fabs(worldPosition.x); }

bool hasPassed(Vector3 runnerPosition, Vector3 pointPosition) {
  // Written as "not ahead" so that a NaN position counts as passed rather than waiting for ever.
  return !(runDistance(pointPosition) > runDistance(runnerPosition));
}

Routine WaitUntilPassed(Handle<SceneObject> point, Handle<SceneObject> runner, bool& passed) {
  passed = false;
  for (;;) {
    SceneObject* p = point.get();
    SceneObject* r = runner.get();
    if (!p || !r) co_return;
    if (hasPassed(r->transform().position(), p->transform().position())) break;
    co_await WaitEndOfFrame{};
  }
  passed = true;
}

}  // namespace tall
