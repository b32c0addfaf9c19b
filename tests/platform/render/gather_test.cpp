/*
 * Checks how a world becomes a frame of draw items: which renderers get in, what is culled, in
 * which order the items stand, and where colours, light and fog come from. The frame puts opaque
 * items first, near to far with items of one mesh range side by side, then transparent ones back
 * to front; opaqueCount marks the border. Objects are placed before the camera and their items
 * recognised by position or order. The last test runs a gatherer that is kept between frames
 * against fresh gathers.
 */
#include "render_rig.h"

#include <algorithm>
#include <functional>

namespace tall::testing {
namespace {

class GatherTest : public RenderRig {
 protected:
  // The camera at z = -10 looking along +z; boxes at z >= 0 are in view.
  void SetUp() override { camera({0.0f, 0.0f, -10.0f}); }

  // Column 3 of the model matrix is the item's world position, so an object is found by where it
  // stands. That needs objects at distinct places; with two at one spot the first item wins. Null
  // means not drawn.
  static const DrawItem* itemAt(const RenderFrame& frame, Vector3 position) {
    for (const DrawItem& item : frame.items) {
      if (approxEqual(Vector3(item.model[3]), position)) return &item;
    }
    return nullptr;
  }
};

TEST_F(GatherTest, OnlyActiveObjectsWithAMeshAndAnEnabledRendererAreDrawn) {
  MeshRenderer& shown = boxObject("Shown", {1, 0, 0, 1}, {0, 0, 0});
  MeshRenderer& hidden = boxObject("Hidden", {0, 1, 0, 1}, {1, 0, 0});
  SceneObject& parent = world().spawnObject("Parent");
  boxObject("Child", {0, 0, 1, 1}, {2, 0, 0}, &parent.transform());
  MeshRenderer& switchedOff = boxObject("Switched off", {1, 1, 0, 1}, {3, 0, 0});
  MeshRenderer& empty = boxObject("Empty", {1, 0, 1, 1}, {4, 0, 0});
  // From here on, one reason after the other to stay out: an inactive object, an inactive parent,
  // a disabled renderer, an empty filter, a filter without a renderer.
  hidden.object().setActive(false);
  parent.setActive(false);
  switchedOff.setEnabled(false);
  empty.object().getComponent<MeshFilter>()->setMesh(std::shared_ptr<const Mesh>());
  SceneObject& bare = world().spawnObject("No renderer");
  bare.addComponent<MeshFilter>().setMesh(box(Vector3(1.0f)));

  RenderFrame frame = gather();
  ASSERT_EQ(frame.items.size(), 1u);
  EXPECT_EQ(frame.items[0].mesh, shown.object().getComponent<MeshFilter>()->mesh());
  EXPECT_EQ(frame.items[0].indexCount, frame.items[0].mesh->indices.size());

  parent.setActive(true);
  hidden.object().setActive(true);
  frame = gather();
  EXPECT_EQ(frame.items.size(), 3u);
  EXPECT_NE(itemAt(frame, {2, 0, 0}), nullptr) << "the child comes back with its parent";
}

TEST_F(GatherTest, EachRendererDrawsInItsOwnColoursEvenOnASharedMesh) {
  auto shared = std::make_shared<const Mesh>(box(Vector3(1.0f)));
  MeshRenderer& left = meshObject("Left", shared, {1, 0, 0, 1}, {-2, 0, 0});
  MeshRenderer& right = meshObject("Right", shared, {1, 0, 0, 1}, {2, 0, 0});
  // Both renderers begin red on one mesh. The left is changed in two ways, through the setter to
  // (0, 0, 1) and then directly in its material to (0, 0.5, 1); the right must notice neither.
  left.setMainColor({0, 0, 1, 1});
  left.material(0)->mainColor.y = 0.5f;

  const RenderFrame frame = gather();
  ASSERT_EQ(frame.items.size(), 2u);
  EXPECT_EQ(itemAt(frame, {-2, 0, 0})->color, Color(0, 0.5f, 1, 1));
  EXPECT_EQ(itemAt(frame, {2, 0, 0})->color, Color(1, 0, 0, 1)) << "recolouring one renderer recoloured another";
  EXPECT_EQ(right.mainColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(frame.items[0].key, frame.items[1].key) << "one mesh, one GPU copy";
}

TEST_F(GatherTest, EverySubMeshIsAnItemInItsSlotsColour) {
  // One mesh of three boxes: the first keeps its slot, the appended ones use slots 1 and 2. With
  // two materials, slot 2 points past the end, and such a part is drawn white instead of being
  // dropped.
  Mesh mesh = box(Vector3(1.0f));
  for (uint32_t slot : {1u, 2u}) {
    Mesh part = box(Vector3(0.5f));
    part.subMeshes[0].materialSlot = slot;
    append(mesh, part);
  }
  MeshRenderer& r = meshObject("Parts", std::make_shared<const Mesh>(std::move(mesh)), {1, 0, 0, 1});
  std::vector<Material> materials(2);
  materials[0].mainColor = {1, 0, 0, 1};
  materials[1].mainColor = {0, 1, 0, 1};
  r.setMaterials(materials);

  const RenderFrame frame = gather();
  ASSERT_EQ(frame.items.size(), 3u);
  const std::vector<SubMesh> subs = effectiveSubMeshes(*frame.items[0].mesh);
  const Color expected[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}};  // slot 2 has no material: white
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frame.items[i].indexStart, subs[i].indexStart);
    EXPECT_EQ(frame.items[i].indexCount, subs[i].indexCount);
    EXPECT_EQ(frame.items[i].color, expected[i]);
  }
}

TEST_F(GatherTest, ItemsOfOneMeshAndRangeStandTogetherAndDrawAsOneCall) {
  // The meshes are shared on purpose: boxObject() makes a new mesh per call, and items of
  // different meshes have no run in common.
  auto crate = std::make_shared<const Mesh>(box(Vector3(1.0f)));
  auto ball = std::make_shared<const Mesh>(sphere(0.5f, 8, 5));
  Mesh twoParts = box(Vector3(1.0f));
  Mesh lid = box(Vector3(0.5f));
  lid.subMeshes[0].materialSlot = 1;
  append(twoParts, lid);
  auto chest = std::make_shared<const Mesh>(std::move(twoParts));
  // In hierarchy order, not in the order they are drawn (near to far).
  meshObject("Crate 2", crate, {0, 1, 1, 1}, {1, 0, 12});
  meshObject("Ball 2", ball, {0, 0, 1, 1}, {1, 0, 6});
  meshObject("Chest 2", chest, {1, 0, 1, 1}, {0, 2, 8});
  meshObject("Crate 1", crate, {0, 1, 0, 1}, {-1, 0, 10});
  meshObject("Ball 1", ball, {1, 0, 0, 1}, {-1, 0, 2});
  meshObject("Chest 1", chest, {1, 1, 0, 1}, {0, 2, 4});
  // Glass on the crates' mesh, right after the opaque crates: a run never reaches from one into the other.
  meshObject("Far glass", crate, {1, 1, 1, 0.5f}, {0, 1, 30});
  meshObject("Middle glass", ball, {1, 1, 1, 0.5f}, {0, 1, 25});
  meshObject("Near glass", crate, {1, 1, 1, 0.5f}, {0, 1, 20});
  meshObject("Nearest glass", crate, {1, 1, 1, 0.5f}, {0, 1, 19});

  const RenderFrame frame = gather();
  // Ten objects give twelve items, as a chest has two parts. Opaque runs are ordered by their
  // nearest member: balls from z = 2, chests from 4, crates from 10. Lids start at index 36,
  // behind the 12 · 3 indices of the first box. The far glass cannot join the near ones on the
  // same mesh, since the ball between them must be blended in its place.
  const struct {
    const char* group;
    std::vector<Vector3> positions;  // of the run's items, in order
    uint32_t indexStart;
  } runs[] = {
      {"balls", {{-1, 0, 2}, {1, 0, 6}}, 0},
      {"chests", {{0, 2, 4}, {0, 2, 8}}, 0},
      {"chest lids", {{0, 2, 4}, {0, 2, 8}}, 36},
      {"crates", {{-1, 0, 10}, {1, 0, 12}}, 0},
      {"far glass", {{0, 1, 30}}, 0},
      {"middle glass", {{0, 1, 25}}, 0},
      {"near glasses", {{0, 1, 20}, {0, 1, 19}}, 0},
  };
  ASSERT_EQ(frame.items.size(), 12u);
  ASSERT_EQ(frame.opaqueCount, 8u);
  size_t begin = 0;
  int triangles = 0;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.group);
    // drawRunEnd gives the index just past the run that starts at begin, so going on from there
    // walks the frame without gaps; the check after the loop makes sure that nothing is left over.
    const size_t end = drawRunEnd(frame, begin);
    ASSERT_EQ(end - begin, run.positions.size());
    for (size_t i = begin; i < end; ++i) {
      EXPECT_TRUE(approxEqual(Vector3(frame.items[i].model[3]), run.positions[i - begin])) << i;
      EXPECT_EQ(frame.items[i].indexStart, run.indexStart);
    }
    triangles += static_cast<int>(frame.items[begin].indexCount / 3 * (end - begin));
    begin = end;
  }
  EXPECT_EQ(begin, frame.items.size());
  // A start beyond the list, 15 for 12 items, gives the list's size and not an index out of range.
  EXPECT_EQ(drawRunEnd(frame, frame.items.size() + 3), frame.items.size());
  EXPECT_EQ(frame.items[0].color, Color(1, 0, 0, 1)) << "each item keeps its own colour in a run";
  EXPECT_EQ(frame.items[1].color, Color(0, 0, 1, 1));

  NullRenderer renderer;
  renderer.draw(frame);
  EXPECT_EQ(renderer.stats().drawCalls, 7);
  EXPECT_EQ(renderer.stats().triangles, triangles);
  EXPECT_EQ(triangles, 3 * static_cast<int>(ball->indices.size() / 3) + (2 + 2 + 2 + 3) * 12);
}

// Transparency is judged by an alpha below 1: even 0.9 moves an item behind the opaque ones. The
// wall at z = 30 therefore comes before the glass at 20, which needs the wall's pixels beneath it
// to blend with.
TEST_F(GatherTest, TransparentItemsFollowTheOpaqueOnesFarthestFirst) {
  boxObject("Near glass", {1, 1, 1, 0.5f}, {0, 0, 0});
  boxObject("Wall", {1, 0, 0, 1}, {0, 0, 30});
  boxObject("Far glass", {1, 1, 1, 0.2f}, {0, 0, 20});
  boxObject("Post", {0, 1, 0, 1}, {3, 0, 5});
  boxObject("Middle glass", {1, 1, 1, 0.9f}, {0, 0, 10});

  const RenderFrame frame = gather();
  ASSERT_EQ(frame.items.size(), 5u);
  EXPECT_EQ(frame.opaqueCount, 2u);
  const float expectedZ[] = {5, 30, 20, 10, 0};  // opaque near to far, then back to front
  for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(frame.items[i].model[3].z, expectedZ[i]) << i;
}

TEST_F(GatherTest, OpaqueItemsGoNearToFarByHowFarTheyReach) {
  // The ground's centre is nearer than the far rock, but the ground reaches far beyond it: drawn
  // last, its hidden pixels under the rocks are never shaded.
  MeshRenderer& ground = boxObject("Ground", {0, 1, 0, 1}, {0, -1, 20});
  // Stretched 200 deep around z = 20, the ground reaches z = 120, while the far rock ends at 40.5.
  ground.transform().setLocalScale({10, 0.2f, 200});
  boxObject("Far rock", {0.5f, 0.5f, 0.5f, 1}, {0, 0, 40});
  boxObject("Near rock", {0.5f, 0.5f, 0.5f, 1}, {1, 0, 10});
  boxObject("Twin of the near rock", {0.5f, 0.5f, 0.5f, 1}, {-1, 0, 10});

  const RenderFrame frame = gather();
  ASSERT_EQ(frame.items.size(), 4u);
  const float expectedZ[] = {10, 10, 40, 20};
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(frame.items[i].model[3].z, expectedZ[i]) << i;
  EXPECT_FLOAT_EQ(frame.items[0].model[3].x, 1.0f) << "equally far items keep their hierarchy order";
}

TEST_F(GatherTest, ItemsOutsideTheViewAreCulledAndCounted) {
  boxObject("Ahead", {1, 0, 0, 1}, {0, 0, 0});
  boxObject("Behind", {1, 0, 0, 1}, {0, 0, -20});
  boxObject("Far off to the side", {1, 0, 0, 1}, {200, 0, 0});
  boxObject("Beyond the far clip", {1, 0, 0, 1}, {0, 0, 600});
  // Its centre is out of view, but the stretched box reaches into it.
  MeshRenderer& beam = boxObject("Long beam", {1, 0, 0, 1}, {0, 30, 20});
  // The beam is 30 units ahead of the camera, where a 60-degree view reaches 30 · tan 30°, about
  // 17, up from its axis. The centre at y = 30 lies above that, but at 60 long the beam runs from
  // y = 0 to 60. A test of the centre alone would lose it.
  beam.transform().setLocalScale({1, 60, 1});

  const RenderFrame frame = gather();
  EXPECT_EQ(frame.items.size(), 2u);
  EXPECT_NE(itemAt(frame, {0, 30, 20}), nullptr);
  EXPECT_EQ(frame.culledItems, 3);
}

TEST_F(GatherTest, AnObjectScaledToNothingIsLeftOut) {
  MeshRenderer& popping = boxObject("Pop-in", {1, 0, 0, 1}, {0, 0, 0});
  // A zero in one axis is enough: the box has no volume and its matrix no inverse. At 0.01 it is
  // thin but drawn, so the limit is about zero and not about small.
  popping.transform().setLocalScale({1, 0, 1});
  EXPECT_TRUE(gather().items.empty());
  popping.transform().setLocalScale({1, 0.01f, 1});
  EXPECT_EQ(gather().items.size(), 1u);
}

TEST_F(GatherTest, LightAndFogComeFromTheScene) {
  // With neither a light nor settings in the world, the frame takes defaults: a built-in sun and
  // the values of a default-constructed RenderSettings.
  const RenderFrame bare = gather();
  EXPECT_LT(bare.light.direction.y, -0.5f) << "the default sun shines down";
  EXPECT_NEAR(glm::length(bare.light.direction), 1.0f, 1e-5f);
  EXPECT_EQ(bare.clearColor, RenderSettings{}.clearColor);
  EXPECT_EQ(bare.fog.enabled, RenderSettings{}.fog);

  SceneObject& sun = world().spawnObject("Sun");
  sun.transform().setEulerAngles({90, 0, 0});
  DirectionalLight& light = sun.addComponent<DirectionalLight>();
  light.color = {1, 0.5f, 0.25f, 1};
  light.intensity = 2.0f;
  light.ambientColor = {0.1f, 0.2f, 0.3f, 1};
  SceneObject& settingsObject = world().spawnObject("Settings");
  RenderSettings& settings = settingsObject.addComponent<RenderSettings>();
  settings.clearColor = {0, 0, 0, 1};
  settings.fog = false;
  settings.fogColor = {1, 1, 1, 1};
  settings.fogStart = 5;
  settings.fogEnd = 50;

  const RenderFrame lit = gather();
  EXPECT_TRUE(approxEqual(lit.light.direction, {0, -1, 0})) << "light travels along the object's forward axis";
  EXPECT_EQ(lit.light.color, light.color);
  EXPECT_FLOAT_EQ(lit.light.intensity, 2.0f);
  EXPECT_EQ(lit.light.ambientColor, light.ambientColor);
  EXPECT_EQ(lit.clearColor, Color(0, 0, 0, 1));
  EXPECT_FALSE(lit.fog.enabled);
  EXPECT_EQ(lit.fog.color, Color(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(lit.fog.start, 5);
  EXPECT_FLOAT_EQ(lit.fog.end, 50);

  light.setEnabled(false);
  // Without an enabled light the frame goes back to the default sun's direction from the first
  // gather; it does not keep the one last used.
  EXPECT_TRUE(approxEqual(gather().light.direction, bare.light.direction)) << "a switched-off light lights nothing";
}

}  // namespace
}  // namespace tall::testing

namespace tall::testing {
namespace {

// A gatherer kept from frame to frame caches its lists of what the world holds: each change below
// must show in its frame exactly as in a frame gathered afresh, never a stale or dangling entry.
TEST_F(GatherTest, AKeptGathererShowsEveryChangeAsAFreshGatherDoes) {
  auto shared = std::make_shared<const Mesh>(box(Vector3(1.0f)));
  MeshRenderer& a = meshObject("A", shared, {1, 0, 0, 1}, {-2, 0, 0});
  MeshRenderer& b = meshObject("B", shared, {0, 1, 0, 1}, {2, 0, 0});
  SceneObject& group = world().spawnObject("Group");
  MeshRenderer& c = boxObject("C", {0, 0, 1, 0.5f}, {0, 1, 3}, &group.transform());
  SceneObject& bare = world().spawnObject("Bare");
  bare.transform().setPosition({0, -1, 2});
  bare.addComponent<MeshRenderer>().setMainColor({1, 1, 0, 1});

  // The steps build on one another and run in this order. The references c and b are dead after
  // the steps that destroy them, so a new step that uses either has to stand before those.
  const struct {
    const char* change;
    std::function<void()> apply;
  } steps[] = {
      {"nothing yet", [] {}},
      {"a box moves", [&] { a.transform().setPosition({-3, 0, 1}); }},
      {"a colour changes", [&] { b.material(0)->mainColor = {0, 1, 1, 1}; }},
      {"a renderer is switched off", [&] { b.setEnabled(false); }},
      {"and on again", [&] { b.setEnabled(true); }},
      {"an object is deactivated", [&] { group.setActive(false); }},
      {"and activated", [&] { group.setActive(true); }},
      {"a filter gets another mesh", [&] { a.object().getComponent<MeshFilter>()->setMesh(sphere(0.5f, 8, 6)); }},
      {"a renderer gets its filter", [&] { bare.addComponent<MeshFilter>().setMesh(shared); }},
      {"an object is spawned", [&] { boxObject("D", {1, 0, 1, 1}, {1, 1, 1}); }},
      {"an object is reparented", [&] { b.transform().setParent(&group.transform()); }},
      {"siblings swap", [&] { b.transform().setAsFirstSibling(); }},
      {"an object is destroyed", [&] {
         world().destroy(c.object());
         frames(1);
       }},
      {"a renderer is destroyed", [&] {
         world().destroy(b);
         frames(1);
       }},
      {"the camera moves", [&] { mainCamera(world())->transform().setPosition({0, 5, -12}); }},
  };
  // Both live outside the loop: a gatherer or frame made per step would have no old lists to go
  // stale.
  FrameGatherer kept;
  RenderFrame frame;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    kept.gather(world(), kPortrait, frame);
    // The reference result, gathered without the kept gatherer, which must agree with it item for
    // item, order included. Comparing mesh pointers and keys also catches a leftover entry that
    // merely looks alike.
    const RenderFrame fresh = gather();
    ASSERT_EQ(frame.items.size(), fresh.items.size());
    EXPECT_EQ(frame.opaqueCount, fresh.opaqueCount);
    EXPECT_EQ(frame.culledItems, fresh.culledItems);
    for (size_t i = 0; i < fresh.items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(frame.items[i].mesh, fresh.items[i].mesh);
      EXPECT_EQ(frame.items[i].key, fresh.items[i].key);
      EXPECT_EQ(frame.items[i].model, fresh.items[i].model);
      EXPECT_EQ(frame.items[i].color, fresh.items[i].color);
      EXPECT_EQ(frame.items[i].indexStart, fresh.items[i].indexStart);
      EXPECT_EQ(frame.items[i].indexCount, fresh.items[i].indexCount);
    }
  }
}

}  // namespace
}  // namespace tall::testing
