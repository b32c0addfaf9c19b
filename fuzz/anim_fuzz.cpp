// An animation controller from the fuzzer (its clips from the assets folder): refused with a
// message or read, then sampled along every track; none may crash.
#include "platform/anim/anim.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tall::AnimController controller;
  std::string error;
  if (!tall::parseAnimController(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json",
                                 TALL_SOURCE_DIR "/assets/anim", controller, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const tall::AnimState& state : controller.states) {
    if (!state.clip) continue;
    const float length = state.clip->length;
    for (const tall::AnimTrack& track : state.clip->tracks) {
      for (float t : {-1.0f, 0.0f, 0.5f * length, length, length + 1.0f}) {
        (void)tall::sampleTrack(track, t);
        if (track.property == tall::AnimProperty::LocalRotation) (void)tall::sampleRotationTrack(track, t);
      }
    }
  }
  (void)controller.stateIndex("Idle");
  return 0;
}
