#include "web_audio.h"

#include <emscripten/emscripten.h>

namespace {

// The OpenAL library keeps its Web Audio contexts in AL.contexts; none exists without a device.
EM_JS(void, tallorder_unlock_audio_on_first_tap, (), {
  const resume = function() {
    try {
      if (typeof AL === "undefined" || !AL.contexts) return;
      for (const id in AL.contexts) {
        const c = AL.contexts[id];
        if (c && c.audioCtx && c.audioCtx.state === "suspended") c.audioCtx.resume().catch(function() {});
      }
    } catch (e) {
    }
  };
  ["pointerdown", "touchend", "keydown"].forEach(function(type) {
    window.addEventListener(type, resume, {capture: true, passive: true});
  });
});

}  // namespace

namespace tall {

void unlockAudioOnFirstTap() { tallorder_unlock_audio_on_first_tap(); }

}  // namespace tall
