/*
 * Loads small scenes holding mesh filters and renderers and checks the meshes, materials and
 * errors that result. Two kinds of bad input are kept apart: a field of the wrong type or form
 * refuses the whole scene with a located error, while a well-formed value the shape cannot use
 * still loads, builds no mesh and logs one line. The later tests cover ownership: copies keep
 * their own materials, and filters asking for the same primitive share one immutable mesh, held in
 * a cache that does not keep it alive.
 */
#include "platform/mesh/mesh.h"

#include "platform/log/log.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

// A world and a registry with the mesh components, loading scenes written in the test.
struct MeshScene : ::testing::Test {
  // The component types have to be registered before the first load() for the loader to know them.
  // That can wait for the body, since templates is only constructed here.
  MeshScene() : templates(TALL_SOURCE_DIR "/assets", registry, world.layers()) { registerMeshComponents(registry); }

  // The text is wrapped into a complete scene. The file name is only a label for errors, and the
  // tests expect it back in SceneError::file.
  SceneLoadResult load(const std::string& objects) {
    return loadSceneText(R"({"objects": [)" + objects + "]}", "scenes/meshes.json", world, registry, templates);
  }

  // Null can mean no such object, no MeshFilter on it, or a filter without a mesh. Tests that
  // expect null therefore check first that the scene loaded.
  const Mesh* meshOf(const std::string& path) const {
    const SceneObject* o = world.find(path);
    const MeshFilter* filter = o ? o->getComponent<MeshFilter>() : nullptr;
    return filter ? filter->mesh() : nullptr;
  }

  // The order of these members matters: templates is built from registry and world.layers(), so
  // both must be declared before it.
  World world;
  ComponentRegistry registry;
  TemplateLibrary templates;
};

// The pieces are pasted in as they are, so a name must not need JSON escaping. Several components
// are passed as one comma-separated string.
std::string objectWith(const std::string& name, const std::string& components) {
  return R"({"name": ")" + name + R"(", "components": [)" + components + "]}";
}

// Positions are compared exactly, which works because both meshes come from the same builders with
// the same inputs. Sub-meshes are compared by count only. A size mismatch leaves this helper early
// but does not stop the calling test.
void expectSameMesh(const Mesh& actual, const Mesh& expected) {
  ASSERT_EQ(actual.positions.size(), expected.positions.size());
  EXPECT_EQ(actual.positions, expected.positions);
  EXPECT_EQ(actual.indices, expected.indices);
  EXPECT_EQ(actual.subMeshes.size(), expected.subMeshes.size());
}

TEST_F(MeshScene, PrimitiveFieldsBuildTheirShape) {
  // Post gives no dimensions, so its expected values are the defaults: radius 0.5, height 1 and 24
  // segments. Floor passes three sizes, but a plane takes only x and z, so [4, 0, 2] becomes
  // plane(4, 2).
  const struct {
    const char* name;
    const char* fields;
    Mesh expected;
  } cases[] = {
      {"Rope", R"("primitive": "cylinder", "radius": 0.05, "height": 2, "segments": 12)", cylinder(0.05f, 2, 12)},
      {"Post", R"("primitive": "cylinder")", cylinder(0.5f, 1, 24)},
      {"Crate", R"("primitive": "box", "size": [1, 2, 3])", box({1, 2, 3})},
      {"Ball", R"("primitive": "sphere", "radius": 0.3, "segments": 8, "rings": 5)", sphere(0.3f, 8, 5)},
      {"Spike", R"("primitive": "cone", "radius": 1, "height": 0.5, "segments": 6)", cone(1, 0.5f, 6)},
      {"Pill", R"("primitive": "capsule", "radius": 0.2, "height": 1, "segments": 10)", capsule(0.2f, 1, 10)},
      {"Floor", R"("primitive": "plane", "size": [4, 0, 2])", plane(4, 2)},
  };
  std::string objects;
  for (const auto& c : cases) {
    if (!objects.empty()) objects += ",";
    objects += objectWith(c.name, std::string(R"({"type": "MeshFilter", )") + c.fields + "}");
  }
  // A filter that names no primitive is valid and simply has no mesh.
  objects += "," + objectWith("Empty", R"({"type": "MeshFilter"})");
  const SceneLoadResult result = load(objects);
  ASSERT_TRUE(result.ok()) << result.errorText();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh* mesh = meshOf(c.name);
    ASSERT_NE(mesh, nullptr);
    expectSameMesh(*mesh, c.expected);
  }
  // The rope as a level designer sees it: 2 m long, 5 cm round, centred on its object.
  const Bounds rope = bounds(*meshOf("Rope"));
  EXPECT_TRUE(approxEqual(rope.min, {-0.05f, -1, -0.05f}));
  EXPECT_TRUE(approxEqual(rope.max, {0.05f, 1, 0.05f}));
  EXPECT_EQ(meshOf("Empty"), nullptr);
}

TEST_F(MeshScene, MalformedFieldsRefuseTheSceneNamingTheField) {
  const struct {
    const char* components;
    const char* component;
    const char* field;
    // A fragment of the message: the expected form, the value found or, for the misspelt shape,
    // the name meant.
    const char* mentions;  // in the message
  } cases[] = {
      {R"({"type": "MeshFilter", "primitive": "cylindre"})", "MeshFilter", "primitive", "cylinder"},
      {R"({"type": "MeshFilter", "primitive": 3.5})", "MeshFilter", "primitive", "found 3.5"},
      {R"({"type": "MeshFilter", "primitive": "box", "size": [1, 2]})", "MeshFilter", "size", "3 numbers"},
      {R"({"type": "MeshFilter", "primitive": "cylinder", "radius": "thin"})", "MeshFilter", "radius", "a number"},
      {R"({"type": "MeshFilter", "primitive": "sphere", "segments": 8.5})", "MeshFilter", "segments", "integer"},
      {R"({"type": "MeshRenderer", "materials": ["red"]})", "MeshRenderer", "materials[0]", "#RRGGBB"},
      {R"({"type": "MeshRenderer", "materials": "#ff0000"})", "MeshRenderer", "materials", "an array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.components);
    const SceneLoadResult result = load(objectWith("Rope", c.components));
    ASSERT_FALSE(result.ok());
    // A single bad field must leave no object behind. This also lets the next case load into an
    // empty world without clearing it.
    EXPECT_EQ(world.objectCount(), 0u);
    const SceneError& e = result.errors.front();
    EXPECT_EQ(e.file, "scenes/meshes.json");
    EXPECT_EQ(e.objectPath, "Rope");
    EXPECT_EQ(e.component, c.component);
    EXPECT_EQ(e.field, c.field);
    EXPECT_NE(e.message.find(c.mentions), std::string::npos) << e.text();
  }
}

TEST_F(MeshScene, AParameterTheShapeCannotUseBuildsNoMeshAndSaysWhich) {
  const struct {
    const char* fields;
    // A fragment of the one line that must be logged.
    const char* logged;  // null: the shape builds
  } cases[] = {
      {R"("primitive": "cylinder", "radius": -1)",
       "Rope MeshFilter.radius: expected a positive, finite number for a cylinder, found -1; no mesh is built"},
      {R"("primitive": "capsule", "height": 0)", "Rope MeshFilter.height:"},
      {R"("primitive": "box", "size": [1, 0, 1])", "Rope MeshFilter.size:"},
      {R"("primitive": "plane", "size": [1, 5, -2])", "Rope MeshFilter.size:"},
      {R"("primitive": "cone", "segments": 100000000)", "Rope MeshFilter.segments: expected at most 1024"},
      {R"("primitive": "sphere", "rings": 5000)", "Rope MeshFilter.rings:"},
      {R"("primitive": "hull", "sections": [[0, 1, 1, 0]])",
       "Rope MeshFilter.sections: expected at least two sections [z, width, height, y] for a hull, found 1"},
      {R"("primitive": "hull", "sections": [[0, 1, 1, 0], [-1, 1, 1, 0]])",
       "Rope MeshFilter.sections: expected z rising from each section to the next for a hull, found [1] z -1"},
      {R"("primitive": "hull", "sections": [[0, 1, 1, 0], [1, 0, 1, 0]])", "Rope MeshFilter.sections: expected a positive"},
      {R"("primitive": "hull", "sections": [[0, 1, 1, 0], [1, 1, 1, 0]], "bevel": 0.7)", "Rope MeshFilter.bevel:"},
      {R"("primitive": "hull", "sections": [[0, 1, 1, 0], [1, 2, 1, 0]], "bevel": 0.5, "radius": -1)", nullptr},
      // Values the shape does not read are not its faults.
      {R"("primitive": "box", "radius": -1, "segments": 100000000)", nullptr},
      {R"("primitive": "plane", "size": [1, 0, 1])", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // Unlike refused scenes, these load, so the previous case's Rope has to go before another
    // takes its path.
    world.clear();
    // Made anew for each case, before loading, so it holds only the lines of that case; true keeps
    // them off stderr.
    LogCapture log(true);
    const SceneLoadResult result = load(objectWith("Rope", std::string(R"({"type": "MeshFilter", )") + c.fields + "}"));
    ASSERT_TRUE(result.ok()) << result.errorText();
    if (c.logged) {
      EXPECT_EQ(meshOf("Rope"), nullptr);
      // Exactly one line: the fault is reported once and not again for other fields or by later
      // steps of the load.
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_TRUE(log.contains(c.logged)) << log.lines().front();
    } else {
      ASSERT_NE(meshOf("Rope"), nullptr);
      // A non-null mesh could still be empty, so this checks that there are triangles to draw.
      EXPECT_FALSE(meshOf("Rope")->indices.empty());
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

TEST_F(MeshScene, RendererMaterialsComeFromTheirColours) {
  const SceneLoadResult result = load(
      objectWith("Hive", R"({"type": "MeshRenderer", "materials": ["#ff0000", [0, 1, 0, 0.5]]})") + "," +
      objectWith("Bare", R"({"type": "MeshRenderer"})"));
  ASSERT_TRUE(result.ok()) << result.errorText();
  const MeshRenderer& hive = *world.find("Hive")->getComponent<MeshRenderer>();
  ASSERT_EQ(hive.materialCount(), 2u);
  // A "#RRGGBB" colour carries no alpha and gets 1; the array form sets its own, 0.5 in the next
  // slot.
  EXPECT_EQ(hive.material(0)->mainColor, Color(1, 0, 0, 1));
  EXPECT_EQ(hive.material(1)->mainColor, Color(0, 1, 0, 0.5f));
  EXPECT_EQ(hive.mainColor(), Color(1, 0, 0, 1));
  // Asking for a slot past the last gives null instead of failing.
  EXPECT_EQ(hive.material(2), nullptr);

  // A renderer with no material draws slot 0 in white; recolouring it gives it one.
  MeshRenderer& bare = *world.find("Bare")->getComponent<MeshRenderer>();
  EXPECT_EQ(bare.materialCount(), 0u);
  EXPECT_EQ(bare.mainColor(), Color(1, 1, 1, 1));
  bare.setMainColor({0, 0, 1, 1});
  ASSERT_EQ(bare.materialCount(), 1u);
  EXPECT_EQ(bare.material(0)->mainColor, Color(0, 0, 1, 1));
}

TEST_F(MeshScene, ACopyHasItsOwnMeshAndMaterials) {
  const SceneLoadResult result = load(objectWith(
      "Fruit", R"({"type": "MeshFilter", "primitive": "sphere", "radius": 0.25},
                  {"type": "MeshRenderer", "materials": ["#ff8000"]})"));
  ASSERT_TRUE(result.ok()) << result.errorText();
  SceneObject& original = *world.find("Fruit");
  SceneObject& copy = instantiate(world, original);
  ASSERT_NE(copy.getComponent<MeshFilter>()->mesh(), nullptr);
  // Compared by content and not by address, so this holds whether or not the copy shares the
  // original's mesh.
  expectSameMesh(*copy.getComponent<MeshFilter>()->mesh(), *original.getComponent<MeshFilter>()->mesh());

  MeshRenderer& copied = *copy.getComponent<MeshRenderer>();
  ASSERT_EQ(copied.materialCount(), 1u);
  // The hex pair 80 is 128, so green is 128 / 255 and not exactly 0.5.
  EXPECT_EQ(copied.mainColor(), Color(1, 128.0f / 255.0f, 0, 1));
  // Both writes go through the copy. If the two renderers shared a material, the original checked
  // below would turn white and gain the texture.
  copied.setMainColor({1, 1, 1, 1});
  copied.material(0)->texture = "fruit_flash.png";
  const MeshRenderer& kept = *original.getComponent<MeshRenderer>();
  EXPECT_EQ(kept.mainColor(), Color(1, 128.0f / 255.0f, 0, 1));
  EXPECT_EQ(kept.material(0)->texture, "");
}

TEST_F(MeshScene, FiltersNamingTheSamePrimitiveShareOneMeshUntilOneIsGivenAnother) {
  // Both bushes use this same text, so their parameters are equal to the last bit.
  const char* bush = R"({"type": "MeshFilter", "primitive": "sphere", "radius": 0.62, "segments": 7, "rings": 5})";
  const SceneLoadResult result =
      load(objectWith("Bush1", bush) + "," + objectWith("Bush2", bush) + "," +
           objectWith("Small bush", R"({"type": "MeshFilter", "primitive": "sphere", "radius": 0.42})"));
  ASSERT_TRUE(result.ok()) << result.errorText();
  MeshFilter& first = *world.find("Bush1")->getComponent<MeshFilter>();
  MeshFilter& second = *world.find("Bush2")->getComponent<MeshFilter>();
  ASSERT_NE(first.mesh(), nullptr);
  // Equal addresses: one mesh object serves both filters.
  EXPECT_EQ(first.mesh(), second.mesh());
  EXPECT_NE(meshOf("Small bush"), first.mesh());
  expectSameMesh(*first.mesh(), sphere(0.62f, 7, 5));

  // Code replacing one filter's mesh, or its primitive, leaves the other's as it was.
  const std::shared_ptr<const Mesh> shared = second.sharedMesh();
  // Replaces what this filter points to. Editing the shared mesh in place would change the second
  // bush as well.
  first.setMesh(box(Vector3(2.0f)));
  EXPECT_EQ(second.sharedMesh(), shared);
  expectSameMesh(*second.mesh(), sphere(0.62f, 7, 5));
  expectSameMesh(*first.mesh(), box(Vector3(2.0f)));
  // A copy of the loaded parameters, so segments 7 and rings 5 carry over and only the radius
  // changes.
  PrimitiveParams wider = second.primitiveParams();
  wider.radius = 0.9f;
  second.setPrimitive(MeshPrimitive::Sphere, wider);
  expectSameMesh(*second.mesh(), sphere(0.9f, 7, 5));
  // The old mesh still has radius 0.62, which shows that a new one was built beside it.
  expectSameMesh(*shared, sphere(0.62f, 7, 5));
}

TEST(SharedPrimitive, SharesExactlyWhenTheShapeReadsTheSameParameters) {
  using P = MeshPrimitive;
  const PrimitiveParams base;
  // Returns a changed copy of base, so each case below differs from the defaults in just the field
  // it sets.
  auto with = [&](auto change) {
    PrimitiveParams p = base;
    change(p);
    return p;
  };
  // Each case asks for `shape` with the default parameters, then for `other` with `params`.
  const struct {
    const char* what;
    MeshPrimitive shape;
    MeshPrimitive other;
    PrimitiveParams params;
    bool shared;
  } cases[] = {
      {"equal parameters", P::Cylinder, P::Cylinder, base, true},
      {"another shape", P::Cylinder, P::Cone, base, false},
      {"another radius", P::Cone, P::Cone, with([](auto& p) { p.radius = 0.7f; }), false},
      {"another height", P::Capsule, P::Capsule, with([](auto& p) { p.height = 3; }), false},
      {"more segments", P::Cylinder, P::Cylinder, with([](auto& p) { p.segments = 25; }), false},
      {"more rings", P::Sphere, P::Sphere, with([](auto& p) { p.rings = 17; }), false},
      {"another box size", P::Box, P::Box, with([](auto& p) { p.size.y = 2; }), false},
      // Parameters the shape does not read do not make another mesh.
      {"a box's radius", P::Box, P::Box, with([](auto& p) { p.radius = 3; }), true},
      {"a plane's thickness", P::Plane, P::Plane, with([](auto& p) { p.size.y = 9; }), true},
      {"a sphere's height", P::Sphere, P::Sphere, with([](auto& p) { p.height = 4; }), true},
      {"a cone's rings", P::Cone, P::Cone, with([](auto& p) { p.rings = 3; }), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must still be held when the second request is made: the cache does not own meshes, so a
    // released one would be built again and the comparison would say nothing about sharing.
    const std::shared_ptr<const Mesh> first = sharedPrimitive(c.shape, base);
    const std::shared_ptr<const Mesh> second = sharedPrimitive(c.other, c.params);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Compares addresses. A false match is as wrong as a missed one, since a filter would then
    // show a shape with someone else's dimensions.
    EXPECT_EQ(first == second, c.shared);
    expectSameMesh(*second, buildPrimitive(c.other, c.params));
  }
  // No shape means no mesh, not an empty one.
  EXPECT_EQ(sharedPrimitive(P::None, base), nullptr);
}

TEST(SharedPrimitive, AMeshNobodyHoldsIsFreedAndBuiltAgainWhenAsked) {
  PrimitiveParams params;
  // A size no other test here uses, so no other holder can keep this mesh alive.
  params.size = {1.25f, 2.5f, 3.75f};
  // Watches the mesh without owning it, so it expires as soon as the last real holder lets go.
  std::weak_ptr<const Mesh> released;
  {
    // The only owner; leaving this block drops it.
    const std::shared_ptr<const Mesh> held = sharedPrimitive(MeshPrimitive::Box, params);
    released = held;
  }
  EXPECT_TRUE(released.expired()) << "the cache kept a mesh alive that no filter holds";
  const std::shared_ptr<const Mesh> again = sharedPrimitive(MeshPrimitive::Box, params);
  ASSERT_NE(again, nullptr);
  // Checked by content, because a rebuilt mesh may happen to land at the old address.
  expectSameMesh(*again, box(params.size));
}

}  // namespace
}  // namespace tall
