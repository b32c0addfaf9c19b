// One file from the fuzzer read as each of the project settings: layers, physics and input axes.
// Each refuses it with a message or reads it; none may crash.
#include "platform/input/input.h"
#include "platform/physics/physics_settings.h"
#include "platform/scene/scene.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;

  tall::LayerTable layers;
  if (!tall::parseLayerSettings(text, "layers.json", layers, error) && error.empty()) std::abort();

  tall::LayerTable shipped;
  if (!tall::loadLayerSettings(TALL_SOURCE_DIR "/assets/settings/layers.json", shipped, error)) std::abort();
  tall::PhysicsSettings physics;
  error.clear();
  if (!tall::parsePhysicsSettings(text, "physics.json", shipped, physics, error) && error.empty()) std::abort();

  tall::JsonDocument doc;
  doc.file = "input.json";
  doc.text = text;
  tall::SceneError syntax;
  if (tall::parseJsonDocument(doc, syntax)) {
    tall::Input input;
    error.clear();
    if (!input.loadAxisSettingsDocument(doc, &error) && error.empty()) std::abort();
  }
  return 0;
}
