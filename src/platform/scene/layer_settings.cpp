/*
 * Reads layer names from JSON into a LayerTable, given as an array by position or an object keyed
 * by index. loadLayerSettings fetches the text and parseLayerSettings runs a LayerReader over it.
 * The reader gathers faults as it goes, so one run can report several, and fills a table of its
 * own that reaches the caller only when there were none.
 */
#include "platform/scene/layer_settings.h"

#include "platform/json/json.h"

namespace tall {

namespace {

struct LayerReader : DocumentReader {
  LayerTable table;

  void name(int layer, const Json& value, const std::string& pointer, const std::string& field) {
    if (!value.is_string()) {
      fail(pointer, field, "expected a layer name (a string, \"\" for none), found " + describeJson(value));
      return;
    }
    const std::string& n = value.get_ref<const std::string&>();
    // Empty names skip the duplicate check, so several layers may be unnamed. In ["A", "B", "A"]
    // the third entry finds "A" at layer 0 and fails, while a layer may repeat the name it already
    // has.
    int other = n.empty() ? -1 : table.layerOf(n);
    if (other >= 0 && other != layer) {
      fail(pointer, field, "expected a name no other layer has, found " + inQuotes(n) + " (layer " + std::to_string(other) + ")");
      return;
    }
    table.setName(layer, n);
  }

  void read() {
    const Json& root = doc.root;
    if (!root.is_object() || !root.contains("layers")) {
      fail("", "layers", "expected {\"layers\": {\"<index>\": \"<name>\", ...}} or {\"layers\": [names]}, found " +
                             (root.is_object() ? std::string("no \"layers\"") : describeJson(root)));
      return;
    }
    // An unknown key is recorded without stopping, so faults in the layers themselves are still
    // found in the same run.
    for (const auto& [key, unused] : root.items()) {
      if (key != "layers") {
        fail("/" + pointerToken(key), key, "unknown key; the file has only \"layers\"" + didYouMean(key, {"layers"}));
      }
    }
    const Json& layers = root["layers"];
    if (layers.is_array()) {
      if (layers.size() > static_cast<size_t>(kLayerCount)) {
        fail("/layers", "layers", "expected at most 32 names, found " + describeJson(layers));
        return;
      }
      for (size_t i = 0; i < layers.size(); ++i) {
        name(static_cast<int>(i), layers[i], "/layers/" + std::to_string(i), "layers[" + std::to_string(i) + "]");
      }
    } else if (layers.is_object()) {
      for (const auto& [key, value] : layers.items()) {
        const std::string pointer = "/layers/" + pointerToken(key);
        int index = -1;
        // At most two characters, all digits, so std::stoi can neither throw nor overflow. "-1"
        // and "100" leave the index at -1, "32" parses but is out of range, and all three are
        // refused below.
        bool digits = !key.empty() && key.size() <= 2 && key.find_first_not_of("0123456789") == std::string::npos;
        if (digits) index = std::stoi(key);
        if (index < 0 || index >= kLayerCount) {
          fail(pointer, "layers", "expected a layer index from 0 to 31, found " + inQuotes(key));
          continue;
        }
        name(index, value, pointer, "layers." + key);
      }
    } else {
      fail("/layers", "layers", "expected an object of index: name or an array of names, found " + describeJson(layers));
    }
  }
};

}  // namespace

bool parseLayerSettings(std::string text, const std::string& fileName, LayerTable& table, std::string& error) {
  LayerReader reader{{JsonDocument{fileName, std::move(text), {}}, {}}, {}};
  if (!readLocatedDocument(reader.doc, reader.errors, error, [&] { reader.read(); })) return false;
  // Reached only without faults, which is what leaves the caller's table unchanged on failure.
  table = reader.table;
  return true;
}

bool loadLayerSettings(const std::string& path, LayerTable& table, std::string& error) {
  std::string text;
  std::string reason;
  if (!readAssetText(path, text, reason)) {
    error = path + ": " + reason;
    return false;
  }
  return parseLayerSettings(std::move(text), path, table, error);
}

}  // namespace tall
