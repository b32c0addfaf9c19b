/*
 * Checks component fields that hold records, plain structs with a key list of their own, both as a
 * single value and as a list. Wagon lists its keys in declareRecord(), Convoy declares fields of
 * that type, and the fixture registers Convoy so that scene text can name it. The tests then take
 * such records through reading, dumping, fault reports and copying.
 */
#include "scene_fixtures.h"

#include <nlohmann/json.hpp>

namespace tall::scene_test {
namespace {

// A plain record of values, as a list field: one wagon of a convoy.
struct Wagon {
  // These initial values are what a record keeps for keys the JSON leaves out, and the tests below
  // count on them.
  float load = 1.5f;
  int axles = 2;
  Lane lane = Lane::Middle;
  Vector3 offset{0.0f};
  // The order of these calls is the order in which fault messages list the keys, and
  // FaultsNameTheElementAndTheKey expects exactly that order.
  static void declareRecord(RecordFields<Wagon>& f) {
    f.field("load", &Wagon::load);
    f.field("axles", &Wagon::axles);
    f.field("lane", &Wagon::lane, {{"Left", Lane::Left}, {"Middle", Lane::Middle}, {"Right", Lane::Right}});
    f.field("offset", &Wagon::offset);
  }
};

struct Convoy : Component {
  TALL_COMPONENT(Convoy)
  std::vector<Wagon> wagons;
  Wagon lead;
  static void declareFields(FieldList<Convoy>& f) {
    // A list of records and a single record are declared by the same call; the member's type tells
    // them apart.
    f.field("wagons", &Convoy::wagons);
    f.field("lead", &Convoy::lead);
  }
};

class RecordFieldsTest : public SceneTest {
 protected:
  // Has to happen before a test loads a scene, since the scene text refers to the component by its
  // type name.
  RecordFieldsTest() { registry.add<Convoy>(); }
  // Places the given text after a comma in the component object. It must hold at least one key
  // with its value, because a trailing comma is a syntax error.
  std::string convoy(const std::string& fields) {
    return R"({"objects": [{"name": "Road", "components": [{"type": "Convoy", )" + fields + "}]}]}";
  }
};

TEST_F(RecordFieldsTest, RecordsReadKeyByKeyAndKeysLeftOutKeepTheirDefaults) {
  // The three wagons go from fully written to empty, so the defaults are seen filling in none,
  // some and all of the keys.
  load(convoy(R"("lead": {"axles": 4}, "wagons": [
      {"load": 0.5, "axles": 3, "lane": "Left", "offset": [1, 2, 3]},
      {"lane": 2},
      {}])"));
  Convoy* c = world.find("Road")->getComponent<Convoy>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->lead.axles, 4);
  EXPECT_FLOAT_EQ(c->lead.load, 1.5f);
  ASSERT_EQ(c->wagons.size(), 3u);
  EXPECT_FLOAT_EQ(c->wagons[0].load, 0.5f);
  EXPECT_EQ(c->wagons[0].axles, 3);
  EXPECT_EQ(c->wagons[0].lane, Lane::Left);
  EXPECT_EQ(c->wagons[0].offset, Vector3(1, 2, 3));
  // Written as 2 in the scene: an enum inside a record can also be given by its value.
  EXPECT_EQ(c->wagons[1].lane, Lane::Right);
  EXPECT_EQ(c->wagons[1].axles, 2);
  EXPECT_EQ(c->wagons[2].lane, Lane::Middle);
}

// The scene sets just load and lane. The dump also holds axles and offset with their defaults, and
// it writes lane by name.
TEST_F(RecordFieldsTest, ADumpWritesEveryKeyInTheFormItWasRead) {
  load(convoy(R"("wagons": [{"load": 2, "lane": "Right"}])"));
  const nlohmann::json dumped = dumpComponent(*world.find("Road")->getComponent<Convoy>());
  // The JSON library compares integers and floating-point numbers by value, so the zeros here
  // match an offset dumped as 0.0.
  EXPECT_EQ(dumped["wagons"], nlohmann::json::parse(R"([{"load": 2.0, "axles": 2, "lane": "Right", "offset": [0, 0, 0]}])"));
}

TEST_F(RecordFieldsTest, FaultsNameTheElementAndTheKey) {
  struct Case {
    const char* fields;
    const char* field;     // where the fault is reported
    const char* expected;  // part of the message
  };
  // The reported field joins the list, the index and the key, as in wagons[1].axles. A value that
  // is no object at all is reported at the element itself, and a single record has no index.
  const Case cases[] = {
      {R"("wagons": [{}, {"axles": "many"}])", "wagons[1].axles", "expected an integer"},
      {R"("wagons": [{"lane": "Up"}])", "wagons[0].lane", "one of Left, Middle, Right"},
      {R"("wagons": [{"wheels": 4}])", "wagons[0].wheels", "one of the keys load, axles, lane, offset"},
      {R"("wagons": [3])", "wagons[0]", "an object with the keys load, axles, lane, offset"},
      {R"("lead": [1, 2])", "lead", "an object with the keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::vector<SceneError> errors = refuse(convoy(c.fields));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].component, "Convoy");
    EXPECT_EQ(errors[0].field, c.field);
    EXPECT_NE(errors[0].message.find(c.expected), std::string::npos) << errors[0].message;
  }
}

// 6 and Left differ from the defaults 2 and Middle, so a copy whose wagons were merely
// default-made would fail.
TEST_F(RecordFieldsTest, ACopyCarriesTheRecords) {
  load(convoy(R"("wagons": [{"axles": 6, "lane": "Left"}])"));
  SceneObject& copy = instantiate(world, *world.find("Road"));
  Convoy* c = copy.getComponent<Convoy>();
  ASSERT_EQ(c->wagons.size(), 1u);
  EXPECT_EQ(c->wagons[0].axles, 6);
  EXPECT_EQ(c->wagons[0].lane, Lane::Left);
}

}  // namespace
}  // namespace tall::scene_test
