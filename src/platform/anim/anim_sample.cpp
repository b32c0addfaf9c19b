#include "platform/anim/anim.h"

#include <algorithm>

namespace tall {

Vector4 sampleTrack(const AnimTrack& track, float time) {
  const std::vector<AnimKey>& keys = track.keys;
  if (keys.empty()) return Vector4(0.0f);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The first key later than `time`; the one before it is at or before `time`.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimKey& k) { return t < k.time; });
  const AnimKey& b = *next;
  const AnimKey& a = *(next - 1);
  if (track.property == AnimProperty::Active) return a.value;
  const float span = b.time - a.time;
  const float u = span > 0.0f ? (time - a.time) / span : 1.0f;
  if (track.property == AnimProperty::LocalRotation) {
    return Vector4(rotationToEuler(sampleRotationTrack(track, time)), 0.0f);
  }
  return a.value + (b.value - a.value) * u;
}

Quaternion sampleRotationTrack(const AnimTrack& track, float time) {
  const std::vector<AnimKey>& keys = track.keys;
  if (keys.empty()) return identityRotation();
  if (time <= keys.front().time) return eulerToRotation(Vector3(keys.front().value));
  if (time >= keys.back().time) return eulerToRotation(Vector3(keys.back().value));
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimKey& k) { return t < k.time; });
  const AnimKey& b = *next;
  const AnimKey& a = *(next - 1);
  const float span = b.time - a.time;
  const float u = span > 0.0f ? (time - a.time) / span : 1.0f;
  // Slerp takes the short way between the two poses, so keys 350 and 10 degrees apart turn by 20.
  return slerp(eulerToRotation(Vector3(a.value)), eulerToRotation(Vector3(b.value)), u);
}

}  // namespace tall
