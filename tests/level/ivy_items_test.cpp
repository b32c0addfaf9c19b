#include "interactible_fixture.h"

#include "level/ivy.h"

namespace tall {
namespace {

using testing::InteractibleTest;
using testing::json;

// An ivy at x = -4 beside the giraffe (so it grows at once) holding a fruit at (y, z) = (3, 1),
// and, in one case, a tree branch as well. The head comes in line with the fruit once it has grown.
class IvyItems : public InteractibleTest {
 protected:
  void loadIvy(bool withBranch) {
    json children = {interactibleObject("Fruit", Vector3(0.0f, 3.0f, 1.0f), "Fruit", 1, 0)};
    if (withBranch) {
      nlohmann::json hit = {{"name", "Hit"}, {"layer", "Obstacle"}};
      hit["components"] = nlohmann::json::array({{{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}, {{"type", "TreeBranch"}}});
      nlohmann::json bough = {{"name", "Bough"}, {"transform", {{"position", {0.0, 5.0, -3.0}}}}};
      bough["children"] = nlohmann::json::array({hit});
      children.push_back(bough);
    }
    objects = {{{"name", "Ivy"},
                {"transform", {{"position", {-4.0, 0.0, 0.0}}}},
                {"components", {{{"type", "Ivy"}}}},
                {"children", children}}};
    loadLevel();
    head().setPosition(Vector3(0.0f, 5.0f, 3.0f));  // out of line: the hint grows on the way in
  }
  float fruitScale() { return object("Ivy/Fruit").transform().localScale().x; }
};

TEST_F(IvyItems, AGrownIvyStartsTheGrowthHintOfItsFruitUnlessItHoldsATreeBranch) {
  struct Case {
    const char* name;
    bool withBranch;
    float scale;  // the fruit's, once the ivy has grown and half a second more
  };
  const Case cases[] = {{"fruit only", false, 1.25f}, {"fruit and a tree branch", true, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadIvy(c.withBranch);
    frames(4);
    EXPECT_EQ(fruitScale(), 1.0f) << "nothing swells while the ivy grows";
    seconds(1.0f);
    EXPECT_EQ(object("Ivy").transform().localScale(), Vector3(1.0f));
    head().setPosition(Vector3(0.0f, 3.0f, 1.0f));
    frames(9);
    EXPECT_NEAR(fruitScale(), c.scale, 1e-4f);
  }
}

}  // namespace
}  // namespace tall
