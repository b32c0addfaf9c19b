/*
 * Turns the JSON text of the physics settings into a PhysicsSettings. The reader walks the root
 * object once and hands each known key to its own method, which either stores a checked value or
 * records an error and carries on, so one pass can report several mistakes. Values gather in the
 * reader's own settings and reach the caller only after the whole document has been read
 * successfully.
 */
#include "platform/physics/physics_settings.h"

#include "platform/json/json.h"

#include <cfloat>
#include <cmath>

namespace tall {

namespace {

struct SettingsReader : DocumentReader {
  const LayerTable* layers;
  PhysicsSettings settings;

  // Finite as the float it becomes: 1e39 is a finite double but an infinite float.
  static bool isFiniteNumber(const Json& j) { return j.is_number() && std::fabs(j.get<double>()) <= FLT_MAX; }

  void readGravity(const Json& j) {
    if (!j.is_array() || j.size() != 3) {
      fail("/gravity", "gravity", "expected [x, y, z] of finite numbers, found " + describeJson(j));
      return;
    }
    // All three elements are checked before any is stored: [0, "x", null] reports elements 1 and
    // 2, and gravity keeps its default as a whole.
    bool ok = true;
    for (size_t i = 0; i < 3; ++i) {
      if (isFiniteNumber(j[i])) continue;
      fail("/gravity/" + std::to_string(i), "gravity[" + std::to_string(i) + "]",
           "expected a finite number, found " + describeJson(j[i]));
      ok = false;
    }
    if (ok) settings.gravity = Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  }

  void readFixedDeltaTime(const Json& j) {
    // Anything but a finite number becomes 0, which the range test below refuses, so wrong types
    // and wrong values share one message: 0.02 passes, while 0, 1.5 and "fast" do not.
    double dt = isFiniteNumber(j) ? j.get<double>() : 0.0;
    if (!(dt > 0.0 && dt <= 1.0)) {
      fail("/fixedDeltaTime", "fixedDeltaTime", "expected seconds in (0, 1], found " + describeJson(j));
      return;
    }
    settings.fixedDeltaTime = static_cast<float>(dt);
  }

  // Returns the layer's index, or -1 once the error has been recorded, so a caller has nothing
  // left to report.
  int layerNamed(const Json& j, const std::string& pointer, const std::string& field) {
    if (!j.is_string()) {
      fail(pointer, field, "expected a layer name, found " + describeJson(j));
      return -1;
    }
    const std::string& name = j.get_ref<const std::string&>();
    int layer = layers->layerOf(name);
    if (layer < 0) fail(pointer, field, "expected a layer named in settings/layers.json, found " + inQuotes(name));
    return layer;
  }

  void readIgnore(const Json& j) {
    if (!j.is_array()) {
      fail("/ignore", "ignore", "expected an array of [layer, layer] pairs, found " + describeJson(j));
      return;
    }
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string pointer = "/ignore/" + std::to_string(i);
      const std::string field = "ignore[" + std::to_string(i) + "]";
      const Json& pair = j[i];
      if (!pair.is_array() || pair.size() != 2) {
        fail(pointer, field, "expected a pair of layer names [\"A\", \"B\"], found " + describeJson(pair));
        continue;
      }
      // Both names are looked up before either result is tested, so a pair with two unknown names
      // yields two errors.
      int a = layerNamed(pair[0], pointer + "/0", field + "[0]");
      int b = layerNamed(pair[1], pointer + "/1", field + "[1]");
      if (a >= 0 && b >= 0) settings.ignoredPairs.emplace_back(a, b);
    }
  }

  void read() {
    const Json& root = doc.root;
    if (!root.is_object()) {
      fail("", "", "expected an object with \"gravity\", \"fixedDeltaTime\" and \"ignore\", found " + describeJson(root));
      return;
    }
    for (const auto& [key, value] : root.items()) {
      if (key == "gravity") {
        readGravity(value);
      } else if (key == "fixedDeltaTime") {
        readFixedDeltaTime(value);
      } else if (key == "ignore") {
        readIgnore(value);
      } else {
        fail("/" + pointerToken(key), key,
             "expected one of gravity, fixedDeltaTime, ignore, found an unknown key" +
                 didYouMean(key, {"gravity", "fixedDeltaTime", "ignore"}));
      }
    }
  }
};

}  // namespace

bool parsePhysicsSettings(std::string text, const std::string& fileName, const LayerTable& layers,
                          PhysicsSettings& out, std::string& error) {
  // The last braces start the settings from their member defaults, which is what a key absent from
  // the document keeps. The layer table is only borrowed for this call.
  SettingsReader reader{{JsonDocument{fileName, std::move(text), {}}, {}}, &layers, {}};
  if (!readLocatedDocument(reader.doc, reader.errors, error, [&] { reader.read(); })) return false;
  out = reader.settings;
  return true;
}

bool loadPhysicsSettings(const std::string& path, const LayerTable& layers, PhysicsSettings& out, std::string& error) {
  std::string text;
  std::string reason;
  if (!readAssetText(path, text, reason)) {
    error = path + ": " + reason;
    return false;
  }
  return parsePhysicsSettings(std::move(text), path, layers, out, error);
}

}  // namespace tall
