/*
 * Checks how scenes build objects from template files: copying the tree, applying overrides,
 * nesting templates and reporting faults. Most tests load scene text that names the giraffe
 * template, then compare the references in each copy with objects looked up by path in the world.
 * Others refuse a scene and check the file, position, object path and field of each error. The
 * template library keeps one prototype per asset path, and the tests also confirm that instances
 * leave it unchanged and that it stays inactive.
 */
#include "scene_fixtures.h"

namespace tall::scene_test {
namespace {

class TemplateTest : public SceneTest {
 protected:
  // The SceneTest base is built first, so the assets folder already exists when this constructor
  // writes into it.
  TemplateTest() {
    // Its root's fields point into its own tree; paths in a template start below its root.
    assets.write("templates/giraffe.json", R"({
      "name": "Giraffe", "tag": "Player",
      "components": [{"type": "Everything", "speed": 1, "follow": "Neck/Head", "target": "Neck/Head",
                      "waypoints": ["", "Neck"]}],
      "children": [{"name": "Neck", "transform": {"position": [0, 2, 0]},
                    "children": [{"name": "Head", "layer": "GiraffeHead",
                                  "components": [{"type": "Target", "hits": 1}]}]}]})");
  }
};

TEST_F(TemplateTest, InstancesCopyTheTreeWithReferencesIntoEachCopy) {
  load(R"({"objects": [
    {"template": "templates/giraffe.json", "name": "G1", "transform": {"position": [1, 2, 3]}},
    {"template": "templates/giraffe.json", "name": "G2"}]})");
  for (const char* name : {"G1", "G2"}) {
    SCOPED_TRACE(name);
    SceneObject* root = world.find(name);
    SceneObject* head = world.find(std::string(name) + "/Neck/Head");
    ASSERT_TRUE(root && head);
    Everything* e = root->getComponent<Everything>();
    ASSERT_TRUE(e);
    // The expected objects are looked up under this instance's own name, so a reference left on
    // the prototype or on the other copy would fail.
    EXPECT_EQ(e->follow.get(), head);
    EXPECT_EQ(e->target.get(), head->getComponent<Target>());
    ASSERT_EQ(e->waypoints.size(), 2u);
    // An empty path in a template means its root, so it becomes the root of this copy.
    EXPECT_EQ(e->waypoints[0].get(), root);
    EXPECT_EQ(e->waypoints[1].get(), world.find(std::string(name) + "/Neck"));
    EXPECT_EQ(root->tag(), "Player");
    // The fixture names layer 8 "GiraffeHead", the name the template uses.
    EXPECT_EQ(head->layer(), 8);
    // Neck adds (0, 2, 0) and Head adds nothing, so for G1 at (1, 2, 3) the head stands at (1, 4,
    // 3). Comparing the difference lets one check serve both instances.
    EXPECT_TRUE(approxEqual(head->transform().position() - root->transform().position(), Vector3(0, 2, 0)));
  }
  EXPECT_TRUE(approxEqual(world.find("G1")->transform().position(), Vector3(1, 2, 3)));
  EXPECT_TRUE(approxEqual(world.find("G2")->transform().position(), Vector3(0, 0, 0)));
}

TEST_F(TemplateTest, OverridesChangeOneInstanceOnly) {
  // Override paths start at the instance's root, and an override without a path applies to the
  // root itself. The last one targets Hat, a child that the same entry adds, so added children
  // must exist by the time overrides are applied. The first one still says Neck, although a later
  // one renames that object.
  load(R"({"objects": [
    {"template": "templates/giraffe.json", "name": "G1"},
    {"template": "templates/giraffe.json", "name": "G2", "layer": "Enemy", "active": false,
     "overrides": [
       {"path": "Neck/Head", "component": "Target", "fields": {"hits": 5}},
       {"component": "Everything", "fields": {"speed": 9, "follow": "G1/Neck", "enabled": false}},
       {"path": "Neck", "fields": {"name": "LongNeck", "tag": "Neck", "transform": {"scale": 2}}},
       {"path": "Hat", "component": "Target", "fields": {"hits": 2}}],
     "components": [{"type": "Probe", "note": "added"}],
     "children": [{"name": "Hat", "components": [{"type": "Target"}]}]}]})");
  SceneObject* g2 = world.find("G2");
  ASSERT_TRUE(g2);
  EXPECT_FALSE(g2->activeSelf());
  EXPECT_EQ(g2->layer(), 12);
  Everything* e2 = g2->getComponent<Everything>();
  EXPECT_FLOAT_EQ(e2->speed, 9.0f);
  EXPECT_FALSE(e2->enabled());
  EXPECT_EQ(e2->follow.get(), world.find("G1/Neck")) << "a reference set in an override wins over the template's";
  // This reference was not overridden. It came from the path "Neck/Head" yet still finds the head
  // after the rename, because it is bound to the object and not to the name.
  EXPECT_EQ(e2->target.get(), g2->transform().find("LongNeck/Head")->object().getComponent<Target>());
  Transform* neck = g2->transform().find("LongNeck");
  ASSERT_TRUE(neck);
  EXPECT_EQ(neck->object().tag(), "Neck");
  // A single number for scale sets all three axes.
  EXPECT_EQ(neck->localScale(), Vector3(2.0f));
  EXPECT_TRUE(approxEqual(neck->localPosition(), Vector3(0, 2, 0))) << "a partial transform keeps the rest";
  EXPECT_EQ(neck->find("Head")->object().getComponent<Target>()->hits, 5);
  EXPECT_EQ(g2->transform().find("Hat")->object().getComponent<Target>()->hits, 2);
  EXPECT_EQ(g2->getComponent<Probe>()->note, "added");

  SceneObject* g1 = world.find("G1");
  // G1 shares the template but has no overrides, so it must still show the template's own values.
  EXPECT_EQ(g1->layer(), 0);
  EXPECT_FLOAT_EQ(g1->getComponent<Everything>()->speed, 1.0f);
  EXPECT_EQ(world.find("G1/Neck/Head")->getComponent<Target>()->hits, 1);
  // The prototype itself is never changed by an instance.
  const SceneObject* prototype = templates.get("templates/giraffe.json");
  ASSERT_TRUE(prototype);
  EXPECT_EQ(prototype->transform().find("Neck/Head")->object().getComponent<Target>()->hits, 1);
  EXPECT_FALSE(prototype->activeInHierarchy()) << "prototypes never come to life";
}

TEST_F(TemplateTest, ALaterOverrideOfAReferenceListReplacesTheEarlierOne) {
  // The first lists' references must not be written into the lists that replaced them (the same
  // storage for "targets", storage already freed for the longer "waypoints").
  load(R"({"objects": [{"name": "Post"},
    {"template": "templates/giraffe.json", "name": "G", "overrides": [
      {"component": "Everything", "fields": {"waypoints": ["Post"], "targets": ["G/Neck/Head"]}},
      {"component": "Everything", "fields": {"waypoints": [null, "G/Neck"], "targets": [null]}}]}]})");
  Everything* e = world.find("G")->getComponent<Everything>();
  ASSERT_EQ(e->waypoints.size(), 2u);
  // Post was element 0 of the first list. Finding it here would mean that a reference from the
  // replaced list had been written into the new one.
  EXPECT_FALSE(e->waypoints[0]);
  EXPECT_EQ(e->waypoints[1].get(), world.find("G/Neck"));
  ASSERT_EQ(e->targets.size(), 1u);
  EXPECT_FALSE(e->targets[0]);
}

TEST_F(TemplateTest, OverrideFaultsNameTheSceneAndThePath) {
  struct Case {
    const char* what;
    const char* override;
    const char* objectPath;
    const char* field;
    const char* message;
  };
  // The blamed object depends on how far the override got. A path that leads nowhere or an unknown
  // override key is reported on the instance G, while faults found after the path resolved are
  // reported on G/Neck. An unknown object key is named by itself, without the overrides[0] prefix.
  const std::vector<Case> cases = {
      {"no such object", R"({"path": "Neck/Hed", "fields": {}})", "G", "overrides[0].path",
       "no object named \"Hed\" under G/Neck"},
      {"component not on the object", R"({"path": "Neck", "component": "Target", "fields": {"hits": 1}})", "G/Neck",
       "overrides[0].component", "G/Neck has no components"},
      {"unknown override key", R"({"path": "Neck", "feilds": {}})", "G", "overrides[0].feilds", "unknown key"},
      {"no fields", R"({"path": "Neck"})", "G/Neck", "overrides[0].fields", "expected an object of fields"},
      {"unknown object key", R"({"path": "Neck", "fields": {"colour": 1}})", "G/Neck", "colour", "unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SceneError> errors = refuse(
        std::string(R"({"objects": [{"template": "templates/giraffe.json", "name": "G", "overrides": [)") + c.override +
        "]}]}");
    ASSERT_EQ(errors.size(), 1u) << errorLines(errors);
    EXPECT_EQ(errors[0].file, "scenes/bad.json");
    EXPECT_EQ(errors[0].objectPath, c.objectPath);
    EXPECT_EQ(errors[0].field, c.field);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    EXPECT_GT(errors[0].line, 0);
  }
  std::vector<SceneError> errors = refuse(R"({"objects": [{"template": "templates/giraffe.json", "name": "G",
    "overrides": [{"path": "Neck/Head", "component": "Target", "fields": {"hits": "lots"}}]}]})");
  ASSERT_EQ(errors.size(), 1u);
  // Column 83 of the second line is where "lots" begins, counting the raw string's indentation, so
  // reindenting that text changes the expected number. The 37 characters end inside the
  // component's name, which leaves the rest of the message open.
  EXPECT_EQ(errors[0].text().substr(0, 37), "scenes/bad.json:2:83: G/Neck/Head Tar");
}

TEST_F(TemplateTest, TemplatesNestAndTheirReferencesFollowEachCopy) {
  // The herd's references reach into the giraffes nested below it, and the override on Second
  // belongs to the template, so each herd instance gets it.
  assets.write("templates/herd.json", R"({"name": "Herd",
    "components": [{"type": "Everything", "follow": "Leader/Neck/Head", "targets": ["Leader/Neck/Head", "Second/Neck/Head"]}],
    "children": [{"template": "templates/giraffe.json", "name": "Leader"},
                 {"template": "templates/giraffe.json", "name": "Second",
                  "overrides": [{"path": "Neck/Head", "component": "Target", "fields": {"hits": 4}}]}]})");
  // With no name of its own, the instance takes the template's name, Herd.
  load(R"({"objects": [{"template": "templates/herd.json"}]})");
  SceneObject* herd = world.find("Herd");
  ASSERT_TRUE(herd);
  Everything* e = herd->getComponent<Everything>();
  EXPECT_EQ(e->follow.get(), world.find("Herd/Leader/Neck/Head"));
  ASSERT_EQ(e->targets.size(), 2u);
  // The 4 comes from the override on Second, which tells its head apart from Leader's, where hits
  // is 1.
  EXPECT_EQ(e->targets[1]->hits, 4);
  EXPECT_EQ(e->targets[1].get(), world.find("Herd/Second/Neck/Head")->getComponent<Target>());
  Everything* leader = world.find("Herd/Leader")->getComponent<Everything>();
  // The inner giraffe's own reference must also end up in this copy after being copied twice: into
  // the herd template, then into the scene.
  EXPECT_EQ(leader->follow.get(), world.find("Herd/Leader/Neck/Head"));
}

TEST_F(TemplateTest, TemplateCyclesAreRefused) {
  assets.write("templates/a.json", R"({"name": "A", "children": [{"template": "templates/b.json"}]})");
  assets.write("templates/b.json", R"({"name": "B", "children": [{"template": "templates/a.json"}]})");
  assets.write("templates/self.json", R"({"name": "S", "children": [{"template": "templates/self.json"}]})");
  std::vector<SceneError> errors = refuse(R"({"objects": [{"template": "templates/a.json"}]})");
  std::string all = errorLines(errors);
  EXPECT_NE(all.find("template cycle: templates/a.json -> templates/b.json -> templates/a.json"), std::string::npos) << all;
  // The error is placed in b.json because its child is the one that leads back to a.json and
  // closes the loop.
  EXPECT_NE(all.find(assets.path("templates/b.json") + ":1:"), std::string::npos) << "the cycle is placed in b.json\n" << all;
  // The scene object has no name, so it is reported by its index, [0]. Column 27 is where the
  // template's path begins.
  EXPECT_NE(all.find("scenes/bad.json:1:27: [0] template: expected a template that loads"), std::string::npos) << all;

  errors = refuse(R"({"objects": [{"template": "templates/self.json"}]})");
  EXPECT_NE(errorLines(errors).find("template cycle: templates/self.json -> templates/self.json"), std::string::npos)
      << errorLines(errors);
  // Neither refused scene may leave objects behind.
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(TemplateTest, FaultsInsideATemplateNameTheTemplateFile) {
  assets.write("templates/broken.json", "{\"name\": \"Lion\", \"children\": [\n  {\"name\": \"Body\", \"components\": "
                                        "[{\"type\": \"Everything\", \"follow\": \"Tail\"}]}]}");
  std::vector<SceneError> errors = refuse(R"({"objects": [{"template": "templates/broken.json", "name": "L"}]})");
  ASSERT_EQ(errors.size(), 2u) << errorLines(errors);
  EXPECT_EQ(errors[0].text(), "scenes/bad.json:1:27: L template: expected a template that loads, found "
                              "\"templates/broken.json\" (its errors are listed with it)");
  EXPECT_EQ(errors[1].text(), assets.path("templates/broken.json") +
                                  ":2:68: Lion/Body Everything.follow: expected an object path or \"#id\" (or null), "
                                  "found \"Tail\" (no object named \"Tail\" under Lion)");
}

TEST_F(TemplateTest, TemplateReferencesLoadTheirTemplateAndMayPointAtThemselves) {
  // A spawner that spawns copies of its own template.
  assets.write("templates/lion.json", R"({"name": "Lion", "components": [{"type": "Everything", "spawn": "templates/lion.json"}]})");
  load(R"({"objects": [{"name": "Spawner", "components": [{"type": "Everything", "spawn": "templates/lion.json"}]}]})");
  const SceneObject* lion = templates.get("templates/lion.json");
  ASSERT_TRUE(lion);
  Everything* spawner = world.find("Spawner")->getComponent<Everything>();
  EXPECT_EQ(spawner->spawn.get(), lion);
  EXPECT_EQ(lion->getComponent<Everything>()->spawn.get(), lion);

  // Copies the prototype directly, without loading a scene. An object reference would move to the
  // copy, but spawn must go on naming the prototype.
  SceneObject& copy = instantiate(world, *spawner->spawn.get());
  EXPECT_EQ(copy.getComponent<Everything>()->spawn.get(), lion) << "template references are never remapped";

  std::vector<SceneError> errors = refuse(R"({"objects": [{"name": "S", "components": [{"type": "Everything", "spawn": "templates/no.json"}]}]})");
  // A missing template file gives one error, placed on the field that names it.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].field, "spawn");
  EXPECT_NE(errors[0].message.find("cannot open"), std::string::npos) << errors[0].message;
}

TEST_F(TemplateTest, LibraryLoadsOnceAndClearEmptiesReferences) {
  std::vector<SceneError> errors;
  TemplateRef ref = templates.ref("templates/giraffe.json", &errors);
  ASSERT_TRUE(ref) << errorLines(errors);
  // Breaks the file on disk while the template is loaded. The next get() must return the same
  // prototype, and the damage may show only after clear().
  assets.write("templates/giraffe.json", "{broken");
  EXPECT_EQ(templates.get("templates/giraffe.json"), ref.get()) << "a loaded template is not read again";
  templates.clear();
  // Clearing also empties references handed out earlier, so a holder can test for a lost template
  // instead of keeping a dead pointer.
  EXPECT_FALSE(ref);
  EXPECT_EQ(templates.get("templates/giraffe.json", &errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().text().find("templates/giraffe.json:1:2:"), std::string::npos) << errors.back().text();
}

}  // namespace
}  // namespace tall::scene_test
