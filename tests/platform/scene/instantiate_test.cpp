/*
 * Checks what instantiate() makes of an object tree, whether the source is a live scene object or
 * a template. The tests build the source with load(), spawnObject() or a template file written to
 * assets, copy it into the fixture's world, and compare the copy with its source there. Field
 * values, references into and out of the tree, placement and the components left out are read from
 * the copy itself. Hook timing is read from the fixture's log, where Probe components leave their
 * entries, so what is already in the log matters before a copy is made.
 */
#include "scene_fixtures.h"

#include "platform/log/log.h"
#include "platform/time/time.h"

namespace tall::scene_test {
namespace {

class InstantiateTest : public SceneTest {
 protected:
  // Advances the loop by one step of a sixtieth of a second. Hooks that belong to a component's
  // first frame run here and not in instantiate().
  void frame() { loop.runFrame(1.0f / 60.0f); }

  Clock clock;
  // Built from the clock, so clock has to stay declared above it: members are constructed in
  // declaration order.
  FrameLoop loop{world, clock};
};

// Original refers to itself, to its own child and to Outside. In the copy the first two kinds must
// lead to the copied objects, while the reference to Outside still leads to the one object both
// share.
TEST_F(InstantiateTest, DeepCopyPointsInsideReferencesAtTheCopy) {
  load(R"({"objects": [
    {"name": "Outside", "components": [{"type": "Target", "hits": 3}]},
    {"name": "Original", "layer": "Enemy", "tag": "Lion",
     "transform": {"position": [1, 0, 0], "rotation": [0, 90, 0], "scale": 2},
     "components": [{"type": "Everything", "count": 42, "follow": "Original/Child", "target": "Original/Child",
                     "waypoints": ["Original", "Outside"], "targets": ["Outside", "Original/Child"]},
                    {"type": "Target", "enabled": false}],
     "children": [{"name": "Child", "active": false, "transform": {"position": [0, 1, 0]},
                   "components": [{"type": "Target", "hits": 5}, {"type": "Probe", "peer": "Original"}]}]}]})");
  SceneObject& original = *world.find("Original");
  SceneObject& copy = instantiate(world, original);

  ASSERT_NE(&copy, &original);
  EXPECT_EQ(copy.name(), "Original");
  // The scene gives the layer by name; 12 is the index that Enemy resolves to.
  EXPECT_EQ(copy.layer(), 12);
  EXPECT_EQ(copy.tag(), "Lion");
  EXPECT_TRUE(approxEqual(copy.transform().localPosition(), Vector3(1, 0, 0)));
  EXPECT_TRUE(approxSameRotation(copy.transform().localRotation(), original.transform().localRotation()));
  EXPECT_EQ(copy.transform().localScale(), Vector3(2.0f));
  // The enabled flag is not among Target's declared fields, so copying those fields alone would
  // bring this component back enabled.
  EXPECT_FALSE(copy.getComponents<Target>()[0]->enabled());
  ASSERT_EQ(copy.transform().childCount(), 1);
  SceneObject& child = copy.transform().child(0)->object();
  EXPECT_FALSE(child.activeSelf());
  EXPECT_TRUE(approxEqual(child.transform().localPosition(), Vector3(0, 1, 0)));

  Everything* e = copy.getComponent<Everything>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->count, 42);
  // follow and target were both written as "Original/Child". The type of the field decides what
  // the path yields: the object itself here, its Target component on the next line.
  EXPECT_EQ(e->follow.get(), &child);
  EXPECT_EQ(e->target.get(), child.getComponent<Target>());
  // The 5 hits belong to the child's Target. The disabled Target on the root was given no hits.
  EXPECT_EQ(e->target->hits, 5);
  EXPECT_EQ(e->waypoints[0].get(), &copy);
  EXPECT_EQ(e->waypoints[1].get(), world.find("Outside")) << "a reference outside the copied tree stays";
  EXPECT_EQ(e->targets[0].get(), world.find("Outside")->getComponent<Target>());
  EXPECT_EQ(e->targets[1].get(), child.getComponent<Target>());
  EXPECT_EQ(child.getComponent<Probe>()->peer.get(), &copy);

  Everything* originalFields = original.getComponent<Everything>();
  // There are now two roots named Original, and this check relies on find() giving the earlier
  // one.
  EXPECT_EQ(originalFields->follow.get(), world.find("Original/Child")) << "the original keeps its own references";
  EXPECT_EQ(originalFields->waypoints[0].get(), &original);
}

// The create and enable hooks run inside instantiate(), the first-frame hook in the next frame.
// Between the two a spawner can set fields that the first-frame hook will see.
TEST_F(InstantiateTest, HooksHaveRunSoTheCreatorSetsFieldsBeforeTheFirstFrame) {
  assets.write("templates/lion.json", R"({"name": "Lion", "components": [{"type": "Probe", "note": "template"}],
    "children": [{"name": "Sleeping", "active": false, "components": [{"type": "Probe"}]}]})");
  const SceneObject* lion = templates.get("templates/lion.json");
  ASSERT_TRUE(lion);
  // A frame runs while the template is loaded and the log is then cleared, so the entries compared
  // below come from the copy.
  frame();
  log.clear();

  SceneObject& copy = instantiate(world, *lion);
  // The copied child Sleeping has a Probe too, but it is inactive and adds no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"Lion:create", "Lion:enable"}));
  copy.getComponent<Probe>()->note = "set by the spawner";
  frame();
  // The last entry contains the note as it stood when the hook ran, which proves that the
  // assignment came first.
  EXPECT_EQ(log, (std::vector<std::string>{"Lion:create", "Lion:enable", "Lion:first:set by the spawner"}));
  EXPECT_EQ(lion->getComponent<Probe>()->note, "template") << "the template is not changed by its copies";
  EXPECT_FALSE(lion->activeInHierarchy());
}

// Loaded and copied components know that their class has no ticks, so scenery stays out of the
// frame's tick lists.
TEST_F(InstantiateTest, LoadedAndCopiedComponentsWithoutTicksStayOutOfTheTickLists) {
  load(R"({"objects": [{"name": "Rock", "components": [{"type": "Probe"}]}]})");
  assets.write("templates/bush.json", R"({"name": "Bush", "components": [{"type": "Probe"}]})");
  SceneObject& copy = instantiate(world, *templates.get("templates/bush.json"));
  for (const SceneObject* o : {world.find("Rock"), &copy}) {
    ASSERT_TRUE(o);
    SCOPED_TRACE(o->name());
    EXPECT_EQ(o->getComponent<Probe>()->tickHooks(), kNoTicks);
  }
  // The two are the Probe on Rock and the one on the copied Bush. The Probe of the bush template
  // itself is not counted.
  EXPECT_EQ(world.activeComponentCount(), 2u);
  EXPECT_EQ(world.tickingComponentCount(), 0u);
  EXPECT_EQ(world.lateTickingComponentCount(), 0u);
}

// With an inactive parent neither create nor enable runs during instantiate(); both run, in that
// order, within setActive(true).
TEST_F(InstantiateTest, UnderAnInactiveParentHooksWaitForActivation) {
  SceneObject& area = world.spawnObject("Area");
  area.setActive(false);
  assets.write("templates/wall.json", R"({"name": "Wall", "components": [{"type": "Probe"}]})");
  SceneObject& wall = instantiate(world, *templates.get("templates/wall.json"), &area.transform());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(wall.transform().parent(), &area.transform());
  area.setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"Wall:create", "Wall:enable"}));
}

TEST_F(InstantiateTest, PlacesTheCopy) {
  load(R"({"objects": [
    {"name": "Holder", "transform": {"position": [10, 0, 0], "scale": 2}},
    {"name": "Parent", "transform": {"position": [0, 5, 0], "rotation": [0, 90, 0]},
     "children": [{"name": "Thing", "transform": {"position": [0, 0, 1]}}]}]})");
  SceneObject& thing = *world.find("Parent/Thing");
  Transform& holder = world.find("Holder")->transform();
  const Vector3 thingWorld = thing.transform().position();
  // The parent's quarter turn about y carries the local offset (0, 0, 1) to (1, 0, 0), and its
  // position (0, 5, 0) is added to that.
  ASSERT_TRUE(approxEqual(thingWorld, Vector3(1, 5, 0)));

  // Without a parent the world pose is kept. Taking over the local position instead would put the
  // copy at (0, 0, 1).
  SceneObject& loose = instantiate(world, thing);
  EXPECT_EQ(loose.transform().parent(), nullptr);
  EXPECT_TRUE(approxEqual(loose.transform().position(), thingWorld)) << "a root copy keeps the world pose";
  EXPECT_TRUE(approxSameRotation(loose.transform().rotation(), thing.transform().rotation()));

  // With a parent alone the local pose is kept, so the copy moves along with Holder: local (0, 0,
  // 1) lands at (10, 0, 2) in the world, through scale 2 and position (10, 0, 0).
  SceneObject& local = instantiate(world, thing, &holder);
  EXPECT_TRUE(approxEqual(local.transform().localPosition(), Vector3(0, 0, 1)));

  // The final true keeps the world pose under the new parent. To stay at (1, 5, 0) under Holder
  // the local position has to become (-4.5, 2.5, 0).
  SceneObject& kept = instantiate(world, thing, &holder, true);
  EXPECT_EQ(kept.transform().parent(), &holder);
  EXPECT_TRUE(approxEqual(kept.transform().position(), thingWorld));

  // An explicit position and rotation are taken in world space, even though a parent is given.
  SceneObject& placed = instantiate(world, thing, Vector3(3, 4, 5), identityRotation(), &holder);
  EXPECT_EQ(placed.transform().parent(), &holder);
  EXPECT_TRUE(approxEqual(placed.transform().position(), Vector3(3, 4, 5)));
  EXPECT_TRUE(approxSameRotation(placed.transform().rotation(), identityRotation()));
}

// The copy is attached inside the tree being copied. A walk that also visited the new objects
// would keep on copying its own result.
TEST_F(InstantiateTest, CopyUnderItsOwnChildCopiesTheTreeOnce) {
  load(R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C"}]}]}]})");
  SceneObject& a = *world.find("A");
  SceneObject& copy = instantiate(world, a, &world.find("A/B/C")->transform());
  EXPECT_EQ(copy.transform().path(), "A/B/C/A");
  EXPECT_NE(world.find("A/B/C/A/B/C"), nullptr);
  // The copied C has no child, although the original C has one by now: the copy of A.
  EXPECT_EQ(world.find("A/B/C/A/B/C")->transform().childCount(), 0);
  // Three originals and three copies.
  EXPECT_EQ(world.objectCount(), 6u);
}

// Has no declareFields() and is not added to the registry, so a copy has no field list to work
// from. The name returned here is the one the log message must show.
struct Unregistered : Component {
  const char* typeName() const override { return "Unregistered"; }
};

TEST_F(InstantiateTest, ComponentsWithoutDeclaredFieldsAreLeftOutAndLogged) {
  LogCapture capture(true);
  SceneObject& original = world.spawnObject("Odd");
  original.addComponent<Unregistered>();
  original.addComponent<Target>().hits = 4;
  SceneObject& copy = instantiate(world, original);
  // Just the Target is left. One component that cannot be copied does not stop the rest of the
  // object from being copied.
  EXPECT_EQ(copy.components().size(), 1u);
  EXPECT_EQ(copy.getComponent<Target>()->hits, 4);
  EXPECT_TRUE(capture.contains("instantiate Odd: a component of type Unregistered has no registered fields"));
}

}  // namespace
}  // namespace tall::scene_test
