/*
 * Checks how layer names are read into a LayerTable, from the shipped settings file and from JSON
 * text. Both accepted forms are covered, an object of index to name and an array of names. A
 * refused input returns false, fills in an error that starts with file, line and column, and
 * leaves the table as it was.
 */
#include "platform/scene/layer_settings.h"

#include <gtest/gtest.h>

namespace tall {
namespace {

TEST(LayerSettings, ShippedFileNamesTheGameLayers) {
  LayerTable table;
  std::string error;
  ASSERT_TRUE(loadLayerSettings(std::string(TALL_SOURCE_DIR) + "/assets/settings/layers.json", table, error)) << error;
  EXPECT_EQ(table.layerOf("Default"), 0);
  EXPECT_EQ(table.layerOf("TransparentFX"), 1);
  EXPECT_EQ(table.layerOf("Ignore Raycast"), 2);
  EXPECT_EQ(table.layerOf("Water"), 4);
  EXPECT_EQ(table.layerOf("UI"), 5);
  for (const char* name : {"GiraffeHead", "Obstacle", "Interactible", "RopeCutter", "Enemy", "Ground"}) {
    // These layers may sit at any index from 8 up, unlike the five pinned above. A missing name
    // gives -1 and so fails here as well.
    EXPECT_GE(table.layerOf(name), 8) << name;
  }
}

TEST(LayerSettings, ReadsIndexObjectsAndNameArrays) {
  LayerTable table;
  std::string error;
  ASSERT_TRUE(parseLayerSettings(R"({"layers": {"8": "GiraffeHead", "31": "Last"}})", "layers.json", table, error))
      << error;
  EXPECT_EQ(table.layerOf("Default"), 0) << "layer 0 keeps its name when the file leaves it out";
  EXPECT_EQ(table.layerOf("GiraffeHead"), 8);
  EXPECT_EQ(table.layerOf("Last"), 31);

  // In the array form the position is the index, so the third name becomes layer 2. The same table
  // is used again to show that GiraffeHead from the first text is gone.
  ASSERT_TRUE(parseLayerSettings(R"({"layers": ["Default", "", "Ignore Raycast"]})", "layers.json", table, error))
      << error;
  EXPECT_EQ(table.layerOf("Ignore Raycast"), 2);
  EXPECT_EQ(table.layerOf("GiraffeHead"), -1) << "a file replaces every name";
}

TEST(LayerSettings, FaultsNameTheFileAndPlaceAndLeaveTheTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"layers\": {\n  \"32\": \"Far\"}}", "layers.json:2:9: layers: expected a layer index from 0 to 31, found \"32\""},
      {"{\"layers\": {\n  \"x\": \"Far\"}}", "layers.json:2:8: layers: expected a layer index from 0 to 31, found \"x\""},
      {"{\"layers\": {\"8\": 3}}", "layers.json:1:18: layers.8: expected a layer name"},
      {"{\"layers\": {\"8\": \"A\", \"9\": \"A\"}}", "layers.json:1:28: layers.9: expected a name no other layer has"},
      {"{\"layers\": 5}", "layers.json:1:12: layers: expected an object of index: name or an array of names"},
      {"{\"names\": []}", "layers.json:1:1: layers: expected {\"layers\""},
      {"{\"layers\": [\"Default\"],\n  \"layer\": 1}", "layers.json:2:12: layer: unknown key; the file has only \"layers\" (did you mean layers?)"},
      {"{\"layers\": [", "layers.json:1:13: JSON syntax error"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    LayerTable table;
    // Named before parsing, so that a parse which cleared or partly filled the table before
    // failing would be noticed below.
    table.setName(8, "Kept");
    std::string error;
    EXPECT_FALSE(parseLayerSettings(text, "layers.json", table, error));
    // Compares just the start of the error, so the expected texts may stop before details such as
    // the parser's own wording.
    EXPECT_EQ(error.substr(0, message.size()), message) << error;
    EXPECT_EQ(table.layerOf("Kept"), 8);
  }
  LayerTable table;
  std::string error;
  EXPECT_FALSE(loadLayerSettings("/nonexistent/layers.json", table, error));
  EXPECT_NE(error.find("/nonexistent/layers.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace tall
