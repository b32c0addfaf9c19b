// Growing and shrinking a level object's scale with an overshooting ease without mirroring it:
// the scale follows the curve but never goes below zero on any axis.
#pragma once

#include "platform/core/transform.h"
#include "platform/tween/tween.h"

namespace tall {

// Tweens `target`'s local scale from what it is now to `scale` over `duration` seconds along
// `ease`; where the curve dips below the start or past the end, a component that would turn
// negative stays at 0 (an InOutBack from 0 first dips: a mirrored mesh). Ends with the object.
Tween tweenScaleUnmirrored(Transform& target, Vector3 scale, float duration, Ease ease);

}  // namespace tall
