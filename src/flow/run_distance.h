// Where things lie along the run: the levels run along -x from the origin, so a point's distance
// along the run is its |x|; and a routine that waits until the giraffe has passed a point.
#pragma once

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/routines/routines.h"

namespace tall {

// How far along the run a world position lies.
float runDistance(Vector3 worldPosition);

// Whether something at `runnerPosition` has reached or passed `pointPosition` along the run.
bool hasPassed(Vector3 runnerPosition, Vector3 pointPosition);

// For `co_await` in a routine: checks at once, then at the end of every frame, reading both
// positions fresh each time, so the caller goes on in the frame the giraffe passes the point.
// Ends with `passed` true once `runner` has passed `point`, or false as soon as either is gone.
Routine WaitUntilPassed(Handle<SceneObject> point, Handle<SceneObject> runner, bool& passed);

}  // namespace tall
