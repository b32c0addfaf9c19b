/*
 * Checks the component registry and the field declarations it holds, mainly through the Everything
 * component. Scene text is loaded through the fixture, and the resulting fields are compared with
 * the expected values or dumped back to JSON. Other tests cover defaults for absent fields, enums
 * given by name or by value, and finding a type by name, by class or from an instance.
 */
#include "scene_fixtures.h"

#include <nlohmann/json.hpp>

namespace tall::scene_test {
namespace {

using RegistryTest = SceneTest;

TEST_F(RegistryTest, EveryFieldTypeReadsFromJson) {
  // Written before load(), so that both files exist when the spawn and spawns fields refer to
  // them.
  assets.write("templates/lion.json", R"({"name": "Lion"})");
  assets.write("templates/bee.json", R"({"name": "Bee"})");
  // Thing comes first but refers to Other and to the id kid, which appear later in the text.
  // References can therefore be resolved only once the later objects are known.
  load(R"({"name": "Fields", "objects": [
    {"name": "Thing", "components": [{"type": "Everything",
      "bFlag": true, "count": -12, "speed": 0.25, "label": "hello",
      "lane": "Right", "size": [3, 4], "direction": [0, 1, 0.5], "tint": "#FF800040",
      "follow": "Other/Child", "target": "Other", "obstacle": "Other:Hive", "spawn": "templates/lion.json",
      "flags": [true, false, true], "counts": [5, 6, 7], "weights": [0.5, 1.5], "names": ["a", "b"],
      "offsets": [[1, 2]], "points": [[1, 2, 3], [4, 5, 6]], "palette": [[0, 0.5, 1, 1], "#000000"],
      "waypoints": ["Other", "#kid", null], "targets": ["Other", "Other/Child"],
      "spawns": ["templates/bee.json", null]}]},
    {"name": "Other", "components": [{"type": "Target", "hits": 2}, {"type": "Branch"}, {"type": "Hive"}],
     "children": [{"name": "Child", "id": "kid", "components": [{"type": "Target", "hits": 9}]}]}
  ]})");
  Everything* e = world.find("Thing")->getComponent<Everything>();
  SceneObject* other = world.find("Other");
  SceneObject* child = world.find("Other/Child");
  ASSERT_TRUE(e && other && child);
  EXPECT_TRUE(e->bFlag);
  EXPECT_EQ(e->count, -12);
  EXPECT_FLOAT_EQ(e->speed, 0.25f);
  EXPECT_EQ(e->label, "hello");
  EXPECT_EQ(e->lane, Lane::Right);
  EXPECT_EQ(e->size, Vector2(3, 4));
  EXPECT_EQ(e->direction, Vector3(0, 1, 0.5f));
  // The colour text holds red, green, blue and alpha as two hex digits apiece: 80 is 128 and the
  // final 40 is 64, both divided by 255.
  EXPECT_TRUE(approxEqual(Vector3(e->tint), Vector3(1.0f, 128 / 255.0f, 0.0f)));
  EXPECT_FLOAT_EQ(e->tint.w, 64 / 255.0f);
  EXPECT_EQ(e->follow.get(), child);
  EXPECT_EQ(e->target.get(), other->getComponent<Target>());
  EXPECT_EQ(e->obstacle.get(), other->getComponent<Hive>()) << "path:Type picks the Hive, not the first Obstacle";
  ASSERT_TRUE(e->spawn);
  EXPECT_EQ(e->spawn.get()->name(), "Lion");
  EXPECT_EQ(e->spawn.assetPath(), "templates/lion.json");
  EXPECT_EQ(e->flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(e->counts, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(e->weights, (std::vector<float>{0.5f, 1.5f}));
  EXPECT_EQ(e->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(e->offsets, (std::vector<Vector2>{{1, 2}}));
  EXPECT_EQ(e->points, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
  // One list may mix both colour forms. A colour text without alpha digits gets alpha 1.
  EXPECT_EQ(e->palette, (std::vector<Color>{{0, 0.5f, 1, 1}, {0, 0, 0, 1}}));
  ASSERT_EQ(e->waypoints.size(), 3u);
  EXPECT_EQ(e->waypoints[0].get(), other);
  EXPECT_EQ(e->waypoints[1].get(), child);
  // A null in a list is kept as an empty reference, so the list still has three elements.
  EXPECT_FALSE(e->waypoints[2]);
  ASSERT_EQ(e->targets.size(), 2u);
  // The hit counts 2 and 9 tell the Target on Other from the one on its child.
  EXPECT_EQ(e->targets[0]->hits, 2);
  EXPECT_EQ(e->targets[1]->hits, 9);
  ASSERT_EQ(e->spawns.size(), 2u);
  EXPECT_EQ(e->spawns[0].get()->name(), "Bee");
  EXPECT_FALSE(e->spawns[1]);
}

TEST_F(RegistryTest, DumpWritesWhatWasReadInTheSameForm) {
  // Serves as both input and expected output, so the values are in the form a dump uses: component
  // references carry their type, as in "Other:Target", and the colour is four numbers. Reading
  // also accepts shorter forms such as "Other" or "#FF800040", but those would not come back
  // unchanged. Empty lists are spelled json::array(), because empty braces would not make an empty
  // array.
  const nlohmann::json fields = {
      {"type", "Everything"},        {"bFlag", true},          {"count", 3},
      {"speed", 0.5},                {"label", "x"},           {"lane", "Left"},
      {"size", {1.0, 2.0}},          {"direction", {0.0, 0.0, 1.0}},
      {"tint", {0.25, 0.5, 0.75, 1.0}}, {"follow", "Other"},   {"target", "Other:Target"},
      {"obstacle", "Other:Branch"},  {"spawn", nullptr},       {"flags", {false}},
      {"counts", nlohmann::json::array()}, {"weights", {2.0}}, {"names", {"n"}},
      {"offsets", nlohmann::json::array()}, {"points", nlohmann::json::array({nlohmann::json::array({1.0, 1.0, 1.0})})}, {"palette", nlohmann::json::array()},
      {"waypoints", {"Other"}},      {"targets", {"Other:Target"}}, {"spawns", nlohmann::json::array()}};
  nlohmann::json thing = {{"name", "Thing"}, {"components", nlohmann::json::array({fields})}};
  nlohmann::json other = {{"name", "Other"},
                          {"components", nlohmann::json::array({{{"type", "Target"}}, {{"type", "Branch"}}})}};
  nlohmann::json scene = {{"objects", nlohmann::json::array({thing, other})}};
  // The scene is turned into text first, so it is parsed like any other scene.
  load(scene.dump());
  // The comparison covers the whole object, so the dump has to include the "type" key and must add
  // no further keys.
  EXPECT_EQ(dumpComponent(*world.find("Thing")->getComponent<Everything>()), fields);
}

TEST_F(RegistryTest, FieldsLeftOutKeepTheClassDefaults) {
  load(R"({"objects": [{"name": "Thing", "components": [{"type": "Everything", "count": 1}]}]})");
  Everything* e = world.find("Thing")->getComponent<Everything>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->count, 1);
  EXPECT_FLOAT_EQ(e->speed, 2.5f);
  EXPECT_EQ(e->label, "none");
  EXPECT_EQ(e->lane, Lane::Middle);
  EXPECT_EQ(e->direction, Vector3(-1, 0, 0));
  // A list that is left out keeps its default elements too; it is not emptied.
  EXPECT_EQ(e->counts, (std::vector<int>{1, 2}));

  // Needs just the registered type, no object in the world. A reference with no default target is
  // written as null.
  nlohmann::json defaults = dumpDefaults(*registry.find("Everything"));
  EXPECT_EQ(defaults["speed"], 2.5);
  EXPECT_EQ(defaults["lane"], "Middle");
  EXPECT_EQ(defaults["follow"], nullptr);
  EXPECT_EQ(defaults["counts"], nlohmann::json::array({1, 2}));
}

// The value 2 stands for Lane::Right, the same enumerator that the name "Right" gives.
TEST_F(RegistryTest, EnumsReadByNameOrByValue) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Everything", "lane": "Left"}]},
    {"name": "B", "components": [{"type": "Everything", "lane": 2}]}]})");
  EXPECT_EQ(world.find("A")->getComponent<Everything>()->lane, Lane::Left);
  EXPECT_EQ(world.find("B")->getComponent<Everything>()->lane, Lane::Right);
}

TEST_F(RegistryTest, UnknownEnumNamesAndValuesListTheValidNames) {
  // A name that is not declared, an integer without an enumerator and a fraction. The inner quotes
  // belong to the JSON, so "Up" arrives as a string and the other two as numbers.
  for (const char* value : {R"("Up")", "7", "1.5"}) {
    std::vector<SceneError> errors =
        refuse(std::string(R"({"objects": [{"name": "A", "components": [{"type": "Everything", "lane": )") + value +
               "}]}]}");
    ASSERT_EQ(errors.size(), 1u) << value;
    EXPECT_EQ(errors[0].component, "Everything");
    EXPECT_EQ(errors[0].field, "lane");
    EXPECT_NE(errors[0].message.find("one of Left, Middle, Right"), std::string::npos) << errors[0].message;
  }
}

TEST_F(RegistryTest, LooksTypesUpByNameAndByClass) {
  // Compares addresses: both ways of looking up must lead to the same type object, not to equal
  // copies.
  EXPECT_EQ(registry.find("Target"), &componentTypeOf<Target>());
  // Hive and Branch can both fill a field of type Obstacle, but Obstacle itself is not registered
  // and so cannot be found by name.
  EXPECT_EQ(registry.find("Obstacle"), nullptr);
  // The names come back sorted. Registering another component in the fixture means extending this
  // list.
  EXPECT_EQ(registry.typeNames(), (std::vector<std::string>{"Branch", "Everything", "Hive", "Needy", "Probe", "Target"}));
  Hive hive;
  // The type is found from the instance alone, which belongs to no object.
  EXPECT_EQ(findComponentType(hive), registry.find("Hive"));
  const FieldDecl* endLevel = registry.find("Needy")->field("endLevel");
  ASSERT_TRUE(endLevel);
  EXPECT_TRUE(endLevel->isRequired());
  EXPECT_FALSE(registry.find("Needy")->field("lives")->isRequired());
}

}  // namespace
}  // namespace tall::scene_test
