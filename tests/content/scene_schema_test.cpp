// The scene files' JSON Schema: the committed file is the one the registry gives, every shipped
// scene and template validates against it and names it, and on files people get wrong the schema
// and the loader give the same answer.
#include "content_fixture.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_schema.h"

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;
using testing::ContentTest;
using testing::kAssetsRoot;

// Binary mode keeps the bytes as they are on disk, which the whole-text comparison with the
// generated schema depends on. A file that cannot be opened gives an empty string instead of an
// error here; the callers that hand the text to Json::parse then get a parse exception.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The committed schema, parsed once for valijson.
class SchemaCheck {
 public:
  // Parses from the member copy, not from the argument, so the adapter reads a document this
  // object owns. Draft 7 fixes which keywords the parser understands.
  explicit SchemaCheck(const Json& schemaDoc) : doc_(schemaDoc) {
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter adapter(doc_);
    parser.populateSchema(adapter, schema_);
  }
  // Empty when `doc` validates; otherwise one line per fault, with its place.
  std::string faults(const Json& doc) const {
    // Validator and results are local to the call, so one SchemaCheck can serve many documents
    // without faults carrying over from one to the next.
    valijson::Validator validator;
    valijson::ValidationResults results;
    valijson::adapters::NlohmannJsonAdapter target(doc);
    // Passing `results` makes the validator go on after the first mismatch and collect the others,
    // so one failing file reports them together.
    if (validator.validate(schema_, target, &results)) return {};
    std::string text;
    valijson::ValidationResults::Error error;
    // popError takes errors off the front of the queue, so the lines come out in the order they
    // were found, and it returns false once the queue is empty.
    while (results.popError(error)) {
      std::string where;
      // The context is the path from the document's root down to the faulty value, one piece per
      // level; joined, the pieces give the place.
      for (const std::string& c : error.context) where += c;
      text += "\n  " + where + ": " + error.description;
    }
    // Callers take an empty string to mean valid, so a failed validation must never return one,
    // even if it recorded no error.
    return text.empty() ? "\n  (no reason given)" : text;
  }

 private:
  // Declared ahead of `schema_` and filled in the initialiser list, so it is complete when the
  // constructor's body parses it.
  Json doc_;
  valijson::Schema schema_;
};

// Read and parsed on the first call, then shared by the tests in this process. The reference is
// const, and operator[] on a const Json must not be given a missing key, so check with contains()
// before looking up a key that may be absent.
const Json& committedSchema() {
  static const Json doc = Json::parse(readAll(fs::path(kAssetsRoot) / kSceneSchemaAssetPath));
  return doc;
}

// Kept for the whole process because building it parses the entire schema; the first call also
// triggers the loading in committedSchema().
const SchemaCheck& schemaCheck() {
  static const SchemaCheck check(committedSchema());
  return check;
}

// Gives paths relative to the assets root with forward slashes, such as "templates/fx/dust.json",
// the form schemaReferenceFrom is given. A folder that does not exist makes the iterator throw, so
// a renamed folder fails the test instead of being skipped.
std::vector<std::string> sceneAndTemplateFiles() {
  std::vector<std::string> out;
  for (const char* folder : {"scenes", "samples", "templates"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(kAssetsRoot) / folder)) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") {
        out.push_back(entry.path().lexically_relative(kAssetsRoot).generic_string());
      }
    }
  }
  // Directory iteration has no defined order; sorting makes the files come up in the same order on
  // each machine.
  std::sort(out.begin(), out.end());
  return out;
}

// The registry and layers of the game's own engine: what the loader reads scene files with.
TEST_F(ContentTest, TheCommittedSchemaIsTheOneTheRegistryGives) {
  const ComponentRegistry& registry = engine().registry;
  const std::string committed = readAll(fs::path(kAssetsRoot) / kSceneSchemaAssetPath);
  // The comparison sits inside EXPECT_TRUE so that a mismatch prints the short message below and
  // not two whole schemas. Being an EXPECT, it lets the checks on the definitions run as well.
  EXPECT_TRUE(committed == sceneSchemaText(registry, world().layers()))
      << "assets/" << kSceneSchemaAssetPath
      << " differs from what the component registry gives; regenerate it with scripts/update-schema";
  // Every registered component has its entry, with its required fields.
  const Json& defs = committedSchema()["definitions"];
  // Looks for the definition key "component." plus the type name, so the type UIController needs
  // "component.UIController". This proves only that an entry exists; the lookup after the loop
  // samples one required field.
  for (const std::string& name : registry.typeNames()) {
    ASSERT_TRUE(defs.contains("component." + name)) << name;
  }
  const Json& ui = defs["component.UIController"];
  EXPECT_NE(std::find(ui["required"].begin(), ui["required"].end(), "playButton"), ui["required"].end());
}

// Needs no engine, only the files on disk, hence TEST without the fixture.
TEST(SceneSchema, EveryShippedSceneAndTemplateValidatesAndNamesTheSchema) {
  const std::vector<std::string> files = sceneAndTemplateFiles();
  // Without a lower limit, an empty list would let the loop below pass having checked nothing.
  ASSERT_GT(files.size(), 10u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Json doc = Json::parse(readAll(fs::path(kAssetsRoot) / file));
    // Compared with "" and not tested with empty(), so a failure prints the fault lines
    // themselves.
    EXPECT_EQ(schemaCheck().faults(doc), "");
    const std::string expected = schemaReferenceFrom(file, kSceneSchemaAssetPath);
    // is_object() has to come first, because value() throws on a document that is not an object.
    EXPECT_TRUE(doc.is_object() && doc.value("$schema", "") == expected)
        << "the file's first key should be \"$schema\": \"" << expected << "\" (its editor then checks it)";
  }
}

// The reference climbs one "../" for each folder above the file: one for scenes/level1.json, two
// for templates/fx/dust.json, none for top.json.
TEST(SceneSchema, ReferencesAreRelativeToTheFile) {
  EXPECT_EQ(schemaReferenceFrom("scenes/level1.json", "schema/scene.schema.json"), "../schema/scene.schema.json");
  EXPECT_EQ(schemaReferenceFrom("templates/fx/dust.json", "schema/scene.schema.json"),
            "../../schema/scene.schema.json");
  EXPECT_EQ(schemaReferenceFrom("top.json", "schema/scene.schema.json"), "schema/scene.schema.json");
}

// One file and the verdict expected of both loader and schema. The numeric limits sit just past
// the edge: 2147483648 is one more than a 32-bit signed integer holds, and 1e39 is above the
// largest float, about 3.4e38.
struct Case {
  const char* what;
  // Must be well-formed JSON even in the invalid cases, since the test parses it with nothing to
  // catch an exception.
  const char* text;  // a scene file, or a template file where `asTemplate`
  bool valid;
  // Defaults to false, so scene entries in the table can stop after `valid`.
  bool asTemplate = false;
};

// Each fault a level designer makes, as a whole file; the valid ones use what the faults break.
const Case kCases[] = {
    {"a minimal scene naming its schema", R"({"$schema": "../schema/scene.schema.json", "objects": [{"name": "A"}]})", true},
    {"every kind of value",
     R"({"name": "S", "objects": [{"name": "A", "id": "a", "active": false, "layer": "Obstacle", "tag": "T",
         "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2},
         "components": [{"type": "MeshFilter", "primitive": "box", "size": [1, 2, 3]},
                        {"type": "MeshRenderer", "materials": ["#FF0000", [0, 1, 0, 1], "#00FF0080"]},
                        {"type": "Image", "shape": 1, "enabled": false},
                        {"type": "Button", "onClick": [{"target": "#a", "call": "Play"}]}],
         "children": [{"name": "B", "transform": {"scale": [1, 1, 2]}}]}]})",
     true},
    {"a template instance with overrides",
     R"({"objects": [{"template": "templates/finish_line.json", "name": "F",
         "overrides": [{"path": "PostLeft", "component": "MeshFilter", "fields": {"radius": 0.2}},
                       {"path": "PostRight", "fields": {"active": false, "layer": "Obstacle"}}]}]})",
     true},
    {"an unknown key in a scene", R"({"objects": [], "levels": 3})", false},
    {"$schema that is not a string", R"({"$schema": 3, "objects": []})", false},
    {"$schema on an object inside a scene", R"({"objects": [{"name": "A", "$schema": "x"}]})", false},
    {"an object without a name", R"({"objects": [{"tag": "T"}]})", false},
    {"an unknown key in an object", R"({"objects": [{"name": "A", "colour": "#FFFFFF"}]})", false},
    {"an empty id", R"({"objects": [{"name": "A", "id": ""}]})", false},
    {"an unknown layer", R"({"objects": [{"name": "A", "layer": "Obstacles"}]})", false},
    {"an unknown transform key", R"({"objects": [{"name": "A", "transform": {"pos": [0, 0, 0]}}]})", false},
    {"a scale of two numbers", R"({"objects": [{"name": "A", "transform": {"scale": [1, 2]}}]})", false},
    {"an unknown component type", R"({"objects": [{"name": "A", "components": [{"type": "MeshFilters"}]}]})", false},
    {"a component without a type", R"({"objects": [{"name": "A", "components": [{"radius": 1}]}]})", false},
    {"a typo in a field name",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "raduis": 1}]}]})", false},
    {"a number written as a string",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "radius": "1"}]}]})", false},
    {"a number a float cannot hold",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "radius": 1e39}]}]})", false},
    {"an integer past 32 bits",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "segments": 2147483648}]}]})", false},
    {"a fraction for an integer",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "segments": 1.5}]}]})", false},
    {"a vector of the wrong length",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "size": [1, 2]}]}]})", false},
    {"a colour with five digits",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "materials": ["#12345"]}]}]})", false},
    {"an unknown enum name",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "primitive": "cube"}]}]})", false},
    {"an enum number that is no value",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "primitive": 40}]}]})", false},
    {"enabled that is not a boolean",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "enabled": 1}]}]})", false},
    {"a required field missing",
     R"({"objects": [{"name": "A", "components": [{"type": "UIController", "startCanvas": "A", "playCanvas": "A",
         "winCanvas": "A", "loseCanvas": "A"}]}]})",
     false},
    {"a required reference set to null",
     R"({"objects": [{"name": "A", "components": [{"type": "UIController", "startCanvas": "A", "playCanvas": "A",
         "winCanvas": "A", "loseCanvas": "A", "playButton": null}]}]})",
     false},
    {"a list of records",
     R"({"objects": [{"name": "A", "components": [{"type": "EnemySpawner",
         "spawnInfos": [{"runSpeed": 4, "spawnLocation": "LEFT"}, {"attackDuration": 2}]}]}]})",
     true},
    {"a record with an unknown key",
     R"({"objects": [{"name": "A", "components": [{"type": "EnemySpawner", "spawnInfos": [{"runspeed": 4}]}]}]})", false},
    {"a record with a value of the wrong type",
     R"({"objects": [{"name": "A", "components": [{"type": "EnemySpawner", "spawnInfos": [{"spawnLocation": "UP"}]}]}]})",
     false},
    {"a click binding without a call",
     R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [{"target": "A"}]}]}]})", false},
    {"an override of an unknown field",
     R"({"objects": [{"template": "templates/finish_line.json",
         "overrides": [{"path": "PostLeft", "component": "MeshFilter", "fields": {"raduis": 0.2}}]}]})",
     false},
    {"an object override setting components",
     R"({"objects": [{"template": "templates/finish_line.json", "overrides": [{"fields": {"components": []}}]}]})",
     false},
    {"an override without fields",
     R"({"objects": [{"template": "templates/finish_line.json", "overrides": [{"path": "PostLeft"}]}]})", false},
    {"an unknown key in a template instance",
     R"({"objects": [{"template": "templates/finish_line.json", "tmplate": "x"}]})", false},
    {"a template file naming its schema", R"({"$schema": "../schema/scene.schema.json", "name": "T"})", true, true},
    {"$schema on a template's child", R"({"name": "T", "children": [{"name": "C", "$schema": "x"}]})", false, true},
    {"a template file without a name", R"({"$schema": "x", "tag": "T"})", false, true},
};

// Uses the content fixture because the loader needs a live engine's component registry, templates
// and layers.
class SceneSchemaCases : public ContentTest {
 protected:
  // Whether the loader accepts the file, with its messages when not.
  bool loads(const Case& c, std::string& messages) {
    // A scene is prepared straight from memory, with "case.json" standing as its file name. The
    // engine's own template library is passed in for the cases that instance
    // templates/finish_line.json.
    if (!c.asTemplate) {
      PreparedScene scene = prepareSceneText(c.text, "case.json", engine().registry, engine().scenes.templates(),
                                             world().layers());
      messages = scene.errorText();
      return scene.ok();
    }
    // The template library reads from a folder, so the text has to go to disk first. The process
    // id in the name keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tall-schema-case-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the library opens it.
    std::ofstream(dir / "case.json") << c.text;
    // Each case builds a new library, because the template cases all use the same file name with
    // different contents.
    TemplateLibrary library(dir.string(), engine().registry, world().layers());
    std::vector<SceneError> errors;
    // Only whether a template came back is kept, not the pointer, so nothing refers to the library
    // or its folder after the clean-up.
    const bool ok = library.get("case.json", &errors) != nullptr;
    messages = errorLines(errors);
    fs::remove_all(dir);
    return ok;
  }
};

// Each side is compared with the expected verdict, not with the other, so a case also fails when
// both agree on the wrong answer. `asTemplate` steers only the loader; the schema has to tell a
// scene from a template by the document alone.
TEST_F(SceneSchemaCases, TheSchemaAndTheLoaderGiveTheSameAnswer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string messages;
    const bool loaderOk = loads(c, messages);
    EXPECT_EQ(loaderOk, c.valid) << messages;
    // 1e39 still fits the parser's double, so it gets through parsing and it is the schema that
    // has to refuse it.
    const std::string schemaFaults = schemaCheck().faults(Json::parse(c.text));
    EXPECT_EQ(schemaFaults.empty(), c.valid) << schemaFaults;
  }
}

}  // namespace
}  // namespace tall
