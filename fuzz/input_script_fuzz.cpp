// An input script from the fuzzer: refused with a message, or played through the input system
// for as long as its steps last (at most a few hundred frames).
#include "platform/input/input.h"
#include "platform/json/json.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tall::JsonDocument doc;
  doc.file = "fuzz.json";
  doc.text.assign(reinterpret_cast<const char*>(data), size);
  tall::SceneError syntax;
  if (!tall::parseJsonDocument(doc, syntax)) return 0;
  std::string error;
  std::optional<tall::ScriptedInput> script = tall::ScriptedInput::parseDocument(doc, error);
  if (!script) {
    if (error.empty()) std::abort();
    return 0;
  }
  tall::Input input;
  input.setSource(&*script);
  float time = 0.0f;
  for (int frame = 0; frame < 300; ++frame) {
    time += 1.0f / 60.0f;
    input.beginFrame(frame, time);
  }
  return 0;
}
