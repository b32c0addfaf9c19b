/*
 * Checks how faulty scenes are refused and what the reported errors say. Most tests pass JSON text
 * to the fixture's refuse() and inspect the SceneError list it returns: file, line, column, object
 * path, component, field and message. Faults in the content are collected over the whole scene up
 * to a limit, while a syntax error gives a single entry. A refused scene must also leave the world
 * as it was, with no hook run.
 */
#include "scene_fixtures.h"

namespace tall::scene_test {
namespace {

using SceneErrorsTest = SceneTest;

// Line and column of the first occurrence of `marker`, the way an editor counts them.
std::pair<int, int> placeOf(const std::string& text, const std::string& marker) {
  // The first occurrence counts, so a marker has to be long enough not to match earlier text.
  size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << "marker " << marker << " is not in the text";
  int line = 1;
  size_t lineStart = 0;
  // The second bound matters when the marker is missing: at is then npos, and the loop stops at
  // the end of the text.
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      // The next line begins just after the line break, so a marker placed there gets column 1.
      lineStart = i + 1;
    }
  }
  return {line, static_cast<int>(at - lineStart) + 1};
}

// The scenes below wrap one object (or more) in this.
std::string scene(const std::string& objects) { return "{\"name\": \"Bad\", \"objects\": [\n" + objects + "\n]}"; }

// One faulty scene and the error it must give. Path, component and field have to match exactly,
// while the message need only contain the given part.
struct BadScene {
  const char* what;
  std::string json;
  std::string at;  // the text the error points at
  // Names joined by slashes from the root down. An object without a name appears as its index, as
  // in A/[0].
  const char* objectPath;
  // Empty when the fault is not in a known component's fields, for example an unknown component
  // type or a bad layer.
  const char* component;
  // Includes indexes and inner keys where they apply, as in direction[1], transform.position or
  // components[0].type.
  const char* field;
  const char* message;  // a part of the message
};

TEST_F(SceneErrorsTest, EachFaultNamesFileObjectFieldAndPlace) {
  // A three-level tree for the dangling path case. There "Nek" fails at the second step, so the
  // message can name Giraffe as the last object that was found.
  const std::string giraffe = R"({"name": "Giraffe", "children": [{"name": "Neck", "children": [{"name": "Head"}]}]})";
  // The marker is the offending value. For an unknown key it is the value after that key, and for
  // a missing field it is the start of the object that lacks it. Some markers are longer to skip
  // an earlier match: the duplicate id uses "x"} plus a line break, since the first "x"} is
  // followed by a comma. The value 1e39 parses as a double but is beyond the float maximum of
  // about 3.4e38, so it is refused when the field is read.
  const std::vector<BadScene> cases = {
      {"unknown component type", scene(R"({"name": "A", "components": [{"type": "Mover"}]})"), R"("Mover")", "A", "",
       "components[0].type", "unknown component type \"Mover\""},
      {"near miss of a type", scene(R"({"name": "A", "components": [{"type": "Targt"}]})"), R"("Targt")", "A", "",
       "components[0].type", "did you mean Target?"},
      {"unknown field", scene(R"({"name": "A", "components": [{"type": "Target", "hitz": 1}]})"), "1}", "A", "Target",
       "hitz", "unknown field; Target has hits"},
      {"near miss of a field", scene(R"({"name": "A", "components": [{"type": "Target", "hit": 1}]})"), "1}", "A", "Target",
       "hit", "unknown field; Target has hits (did you mean hits?)"},
      {"wrong JSON type", scene(R"({"name": "A", "components": [{"type": "Everything", "speed": "fast"}]})"),
       R"("fast")", "A", "Everything", "speed", "expected a number, found \"fast\""},
      {"short vector", scene(R"({"name": "A", "components": [{"type": "Everything", "direction": [1, 2]}]})"),
       "[1, 2]", "A", "Everything", "direction", "expected an array of 3 numbers, found an array of 2 values"},
      {"bad vector element", scene(R"({"name": "A", "components": [{"type": "Everything", "direction": [1, "up", 3]}]})"),
       R"("up")", "A", "Everything", "direction[1]", "expected a number, found \"up\""},
      {"vector element past float", scene(R"({"name": "A", "components": [{"type": "Everything", "direction": [1, 1e39, 3]}]})"),
       "1e39", "A", "Everything", "direction[1]", "expected a finite number within float range, found 1e+39"},
      {"fraction for an integer", scene(R"({"name": "A", "components": [{"type": "Everything", "count": 2.5}]})"),
       "2.5", "A", "Everything", "count", "expected an integer, found 2.5"},
      {"bad array element", scene(R"({"name": "A", "components": [{"type": "Everything", "counts": [1, "x"]}]})"),
       R"("x")", "A", "Everything", "counts[1]", "expected an integer, found \"x\""},
      {"bad colour", scene(R"({"name": "A", "components": [{"type": "Everything", "tint": "#12345"}]})"),
       R"("#12345")", "A", "Everything", "tint", "colour"},
      {"missing required field", scene(R"({"name": "A", "components": [{"type": "Needy", "lives": 1}]})"),
       R"({"type": "Needy")", "A", "Needy", "endLevel", "(the field is required), found nothing"},
      {"required field set to null", scene(R"({"name": "A", "components": [{"type": "Needy", "endLevel": null}]})"),
       "null", "A", "Needy", "endLevel", "found null (the field is required)"},
      {"dangling path", scene(giraffe + R"(, {"name": "B", "components": [{"type": "Everything", "follow": "Giraffe/Nek/Head"}]})"),
       R"("Giraffe/Nek/Head")", "B", "Everything", "follow", "no object named \"Nek\" under Giraffe"},
      {"dangling root", scene(R"({"name": "B", "components": [{"type": "Everything", "waypoints": ["Nobody"]}]})"),
       R"("Nobody")", "B", "Everything", "waypoints[0]", "no root object named \"Nobody\""},
      {"dangling id", scene(R"({"name": "B", "components": [{"type": "Everything", "follow": "#ghost"}]})"),
       R"("#ghost")", "B", "Everything", "follow", "no object has the id \"ghost\""},
      {"component missing on the object", scene(R"({"name": "B", "components": [{"type": "Everything", "target": "B"}]})"),
       R"("B"}]})", "B", "Everything", "target", "B has Everything"},
      {"wrong concrete type", scene(R"({"name": "B", "components": [{"type": "Target"}, {"type": "Everything", "obstacle": "B:Target"}]})"),
       R"("B:Target")", "B", "Everything", "obstacle", "Target is not a component"},
      {"unknown layer", scene(R"({"name": "A", "layer": "Water"})"), R"("Water")", "A", "", "layer",
       "expected a layer name (Default, GiraffeHead, Enemy), found \"Water\""},
      {"unknown object key", scene(R"({"name": "A", "chidren": []})"), "[]", "A", "", "chidren", "unknown key"},
      {"near miss of an object key", scene(R"({"name": "A", "chidren": []})"), "[]", "A", "", "chidren",
       "(did you mean children?)"},
      {"near miss of a transform key", scene(R"({"name": "A", "transform": {"positon": [0, 0, 0]}})"), "[0, 0, 0]", "A", "",
       "transform.positon", "(did you mean position?)"},
      {"fault deep in the tree",
       scene(R"({"name": "Giraffe", "children": [{"name": "Neck", "children": [{"name": "Head", "active": 1}]}]})"),
       "1}", "Giraffe/Neck/Head", "", "active", "expected true or false, found 1"},
      {"object without a name", scene(R"({"name": "A", "children": [{"tag": "x"}]})"), R"({"tag")", "A/[0]", "", "name",
       "expected a string, found nothing"},
      {"duplicate id", scene(R"({"name": "A", "id": "x"}, {"name": "B", "id": "x"})"), "\"x\"}\n", "B", "", "id",
       "already used by A"},
      {"bad transform", scene(R"({"name": "A", "transform": {"position": [0, 0]}})"), "[0, 0]", "A", "",
       "transform.position", "expected an array of 3 numbers"},
      {"unknown template", scene(R"({"template": "templates/nope.json", "name": "T"})"), R"("templates/nope.json")",
       "T", "", "template", "cannot open"},
  };
  for (const BadScene& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SceneError> errors = refuse(c.json);
    // Stops the test here when nothing was reported, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(errors.empty());
    const SceneError& e = errors.front();
    // One fault must give one error, with no follow-on errors caused by it.
    EXPECT_EQ(errors.size(), 1u) << errorLines(errors);
    EXPECT_EQ(e.file, "scenes/bad.json");
    EXPECT_EQ(e.objectPath, c.objectPath);
    EXPECT_EQ(e.component, c.component);
    EXPECT_EQ(e.field, c.field);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    // The expected place is worked out from the scene text, so a case can be edited without
    // counting columns by hand.
    auto [line, column] = placeOf(c.json, c.at);
    EXPECT_EQ(e.line, line);
    EXPECT_EQ(e.column, column);
  }
}

TEST_F(SceneErrorsTest, MessageReadsFileLineColumnPathComponentField) {
  const std::string json = "{\"objects\": [\n  {\"name\": \"Giraffe\", \"children\": [\n    {\"name\": \"Neck\", "
                           "\"components\": [{\"type\": \"Everything\", \"speed\": \"fast\"}]}]}\n]}";
  std::vector<SceneError> errors = refuse(json);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), "scenes/bad.json:3:69: Giraffe/Neck Everything.speed: expected a number, found \"fast\"");
}

TEST_F(SceneErrorsTest, SyntaxErrorsGiveLineAndColumn) {
  struct Case {
    const char* what;
    std::string json;
    int line;
    int column;
    const char* message;
  };
  // The place is where parsing fails. The cut-off literal tru fills columns 14 to 16 and is
  // reported at the brace in column 17, and text that ends too early is reported one column past
  // its last character. The oversized number is reported at its first digit. 1e400 does not even
  // fit a double, so it fails in the parser, unlike the 1e39 above.
  const std::vector<Case> cases = {
      {"bad literal", "{\"objects\": [\n  {\"name\": \"A\",\n   \"active\": tru}\n]}", 3, 17, "invalid literal"},
      {"trailing comma", "{\"objects\": [\n  {\"name\": \"A\"},\n]}", 3, 1, "unexpected ']'"},
      {"cut short", "{\"objects\": [\n  {\"name\": \"A\"}", 2, 16, "unexpected end of input"},
      {"number too large", "{\"objects\": [\n  {\"name\": \"A\", \"x\": 1e400}]}", 2, 22, "number overflow"},
      {"empty file", "", 1, 1, "unexpected end of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SceneError> errors = refuse(c.json);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "scenes/bad.json");
    EXPECT_EQ(errors[0].line, c.line);
    EXPECT_EQ(errors[0].column, c.column);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
  }
}

// Two faults in each of two objects. Reading goes on after a fault, within an object as well as in
// the next one, so all four are reported in one pass.
TEST_F(SceneErrorsTest, CollectsEveryFaultOfTheFile) {
  std::vector<SceneError> errors = refuse(scene(R"(
    {"name": "A", "layer": "Nope", "components": [{"type": "Target", "hits": "many"}]},
    {"name": "B", "components": [{"type": "Needy"}, {"type": "Unknown"}]})"));
  ASSERT_EQ(errors.size(), 4u) << errorLines(errors);
  std::string all = errorLines(errors);
  for (const char* part : {"A layer:", "A Target.hits:", "B Needy.endLevel:", "B components[1].type:"}) {
    EXPECT_NE(all.find(part), std::string::npos) << part << " missing from\n" << all;
  }
}

TEST_F(SceneErrorsTest, StopsListingAfterTwentyFaults) {
  std::string objects;
  // Gives thirty objects with one fault apiece, as active must be true or false and not 0. The
  // count has to stay above kMaxSceneErrors, or the list would not be cut short.
  for (int i = 0; i < 30; ++i) objects += std::string(i ? ", " : "") + "{\"name\": \"O" + std::to_string(i) + "\", \"active\": 0}";
  std::vector<SceneError> errors = refuse(scene(objects));
  // The extra entry is the closing notice, which comes after the last listed fault.
  ASSERT_EQ(errors.size(), kMaxSceneErrors + 1);
  EXPECT_EQ(errors.back().message, "more errors follow; fix these first");
}

TEST_F(SceneErrorsTest, RefusedSceneLeavesTheWorldUntouched) {
  load(R"({"objects": [{"name": "Keep", "components": [{"type": "Probe"}]}]})");
  // Loading Keep has already run its hooks, so the log is cleared to leave room for entries from
  // the refused scene alone.
  log.clear();
  const size_t objects = world.objectCount();
  const size_t active = world.activeComponentCount();
  // New is valid and stands before Broken, so a loader that added objects while still reading
  // would leave New behind in the world.
  refuse(scene(R"({"name": "New", "components": [{"type": "Probe"}]}, {"name": "Broken", "layer": 3})"));
  EXPECT_EQ(world.objectCount(), objects);
  EXPECT_EQ(world.activeComponentCount(), active);
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0]->object().name(), "Keep");
  EXPECT_TRUE(log.empty()) << "no hook of the refused scene may run";
}

TEST_F(SceneErrorsTest, MissingFileIsReportedNotThrown) {
  // Calls the loader directly, since there is no text to hand to refuse(). The failure comes back
  // in the result's error list, and the error's file is the path as it was passed in.
  SceneLoadResult result = loadSceneFile(assets.path("scenes/none.json"), world, registry, templates);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].file, assets.path("scenes/none.json"));
  EXPECT_NE(result.errors[0].message.find("cannot open"), std::string::npos);
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(SceneErrorsTest, SceneShapeFaults) {
  // Faults in the outermost shape of the file: the top level is no object, the objects key is
  // missing or of the wrong type, a key is unknown, or an element is no object.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "expected a scene"},
      {R"({"name": "x"})", "objects: expected an array of objects, found nothing"},
      {R"({"objects": {}})", "objects: expected an array of objects, found an object"},
      {R"({"objects": [], "extra": 1})", "extra: unknown key"},
      {R"({"objects": [3]})", "expected an object, found 3"},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    std::vector<SceneError> errors = refuse(json);
    ASSERT_EQ(errors.size(), 1u);
    // Searches text() and not message, because the leading "objects:" and "extra:" come from the
    // field, which text() puts in front of the message.
    EXPECT_NE(errors[0].text().find(message), std::string::npos) << errors[0].text();
  }
}

}  // namespace
}  // namespace tall::scene_test
