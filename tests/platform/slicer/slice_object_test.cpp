/*
 * Checks sliceObject on real scene objects: a rope mesh is placed in the world, cut by a
 * world-space plane, and the two new parts are measured. Distances are taken through each part's
 * transform, so the results hold in the world and not just in mesh space. The other tests cover
 * planes and targets that give no cut, whether parts share materials, and which slot the cut
 * face's material takes. Table-driven tests clear the world before each case, so object counts
 * start afresh.
 */
#include "platform/slicer/slicer.h"

#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tall {
namespace {

const Material kRopeBrown{"rope", {0.55f, 0.35f, 0.2f, 1.0f}, "rope.png", {}};
const Material kFibres{"fibres", {0.9f, 0.8f, 0.6f, 1.0f}, "rope_cut.png", {}};

struct Pose {
  Vector3 position{0.0f};
  Vector3 euler{0.0f};
  Vector3 scale{1.0f};
};

// A 2 m rope of 5 cm radius along its object's y axis, as a hanging assembly holds it.
struct SliceObjectTest : ::testing::Test {
  // The pose is set before bringToLife, so the object is already in place when it comes alive.
  // rope() keeps to the same order and adds its components first as well.
  SceneObject& spawn(const std::string& name, Transform* parent, const Pose& pose) {
    SceneObject& o = world.createObject(name, parent);
    o.transform().setLocalPosition(pose.position);
    o.transform().setLocalEulerAngles(pose.euler);
    o.transform().setLocalScale(pose.scale);
    world.bringToLife(o);
    return o;
  }

  // Layer 9 and the tag are set so that the tests can see the parts take them over. The rope is
  // centred on its origin, so without scaling it spans y from -1 to 1.
  SceneObject& rope(Transform* parent = nullptr, const Pose& pose = {}, std::vector<Material> materials = {kRopeBrown}) {
    SceneObject& o = world.createObject("RopeMesh", parent);
    o.setLayer(9);
    o.setTag("Rope");
    o.transform().setLocalPosition(pose.position);
    o.transform().setLocalEulerAngles(pose.euler);
    o.transform().setLocalScale(pose.scale);
    o.addComponent<MeshFilter>().setMesh(cylinder(0.05f, 2.0f, 12));
    o.addComponent<MeshRenderer>().setMaterials(std::move(materials));
    world.bringToLife(o);
    return o;
  }

  World world;
};

// The signed distances from the world plane of a part's vertices, taken through its transform.
struct Reach {
  // The limits start crossed over, so the first vertex replaces both. If there are no vertices
  // they stay infinite, and the checks on reach and on the cut face fail instead of passing
  // unnoticed.
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
};

// Walks the index list rather than the positions, so vertices that no triangle uses do not count.
// The normal is made unit length to give distances in world units. The cut face is taken to be the
// last submesh, so the part needs a mesh with at least one.
Reach reachOf(const SceneObject& part, Vector3 point, Vector3 normal, bool capOnly = false) {
  const Mesh& mesh = *part.getComponent<MeshFilter>()->mesh();
  const Vector3 n = glm::normalize(normal);
  Reach r;
  const SubMesh cap = mesh.subMeshes.back();
  const size_t first = capOnly ? cap.indexStart : 0;
  const size_t end = capOnly ? size_t(cap.indexStart) + cap.indexCount : mesh.indices.size();
  for (size_t i = first; i < end; ++i) {
    const float d = glm::dot(part.transform().transformPoint(mesh.positions[mesh.indices[i]]) - point, n);
    r.lowest = std::min(r.lowest, d);
    r.highest = std::max(r.highest, d);
  }
  return r;
}

void expectSameMaterial(const Material& actual, const Material& expected) {
  EXPECT_EQ(actual.name, expected.name);
  EXPECT_EQ(actual.mainColor, expected.mainColor);
  EXPECT_EQ(actual.texture, expected.texture);
}

TEST_F(SliceObjectTest, PartsLieEachSideOfTheWorldPlane) {
  // Covers just part of the texture, u from 0.25 to 0.75 and v from 0.5 to 1, so cap coordinates
  // spread over the full 0 to 1 range would be caught.
  const UvRect region{0.25f, 0.5f, 0.75f, 1.0f};
  // In the second case the rope's centre is at height 10 and the plane at 10.5, which leaves 0.5 m
  // above and 1.5 m below. The squashed parent gives a shear that no single position, rotation and
  // scale can express. In the mirrored case the normal points down, so the "upper" part is the one
  // lower in the world.
  const struct {
    const char* name;
    Pose parent;  // scale 0: the rope is a root
    Pose target;
    Vector3 offset;  // of the plane point from the rope's world centre
    Vector3 normal;
  } cases[] = {
      {"upright at the root, cut across", {{}, {}, Vector3(0.0f)}, {{3, 5, -2}}, {0, 0, 0}, {0, 1, 0}},
      {"under a moved and turned parent, cut above the middle", {{0, 10, 0}, {0, 30, 0}}, {{1, 0, 0}}, {0, 0.5f, 0},
       {0, 1, 0}},
      {"stretched and tipped over, cut on a slant", {{}, {}, Vector3(0.0f)}, {{-4, 1, 2}, {0, 0, 70}, {1, 3, 0.5f}},
       {0.3f, 0.2f, 0}, {1, 1, 0}},
      {"turned under a squashed parent (shear)", {{0, 2, 0}, {0, 0, 0}, {2, 0.5f, 1}}, {{0, 1, 0}, {0, 0, 40}, {1, 1, 1}},
       {0, 0, 0}, {0.2f, 1, 0.3f}},
      {"mirrored", {{}, {}, Vector3(0.0f)}, {{0, 1, 0}, {10, 0, 0}, {-1, 1, 1}}, {0, 0.3f, 0}, {0, -1, 0}},
  };
  // ASSERTs leave one case, not the whole table.
  auto check = [&](const auto& c) {
    SCOPED_TRACE(c.name);
    world.clear();
    Transform* parent = c.parent.scale == Vector3(0.0f) ? nullptr : &spawn("Assembly", nullptr, c.parent).transform();
    SceneObject& target = rope(parent, c.target);
    // Holding the shared pointer lets the end of the check confirm that the target still has this
    // very mesh, not an equal copy.
    const std::shared_ptr<const Mesh> original = target.getComponent<MeshFilter>()->sharedMesh();
    const Vector3 point = target.transform().position() + c.offset;
    const size_t objectsBefore = world.objectCount();

    const SlicedObjects cut = sliceObject(target, point, c.normal, kFibres, region);
    ASSERT_TRUE(cut.cut()) << cut.reason;
    EXPECT_EQ(cut.reason, "");
    // Exactly two objects are added, and the target still counts, since cutting does not remove
    // it.
    EXPECT_EQ(world.objectCount(), objectsBefore + 2);

    // Upper is the part on the side the normal points to, so its distances are positive and those
    // of lower are negative.
    const struct {
      SceneObject* part;
      const char* name;
      float side;
    } parts[] = {{cut.upper, "RopeMesh_upper", 1.0f}, {cut.lower, "RopeMesh_lower", -1.0f}};
    for (const auto& p : parts) {
      SCOPED_TRACE(p.name);
      SceneObject& part = *p.part;
      EXPECT_EQ(part.name(), p.name);
      // Each part is a sibling of the target with the same local pose, so its vertices stay in the
      // rope's own space and pass through the same parent.
      EXPECT_EQ(part.transform().parent(), parent);
      EXPECT_EQ(part.transform().localPosition(), target.transform().localPosition());
      EXPECT_TRUE(approxSameRotation(part.transform().localRotation(), target.transform().localRotation(), 1e-3f));
      EXPECT_EQ(part.transform().localScale(), target.transform().localScale());
      EXPECT_EQ(part.layer(), 9);
      EXPECT_EQ(part.tag(), "Rope");
      EXPECT_TRUE(part.getComponent<MeshFilter>()->isActiveAndEnabled());
      ASSERT_NE(part.getComponent<MeshFilter>()->mesh(), nullptr);

      // Everything on its own side in the world, reaching away from the plane, the cut face on it.
      const Reach all = reachOf(part, point, c.normal);
      // A tenth of a millimetre absorbs rounding. The 0.01 checks then require each part to reach
      // at least a centimetre from the plane, so a flat sliver would fail.
      const float tolerance = 1e-4f;
      if (p.side > 0) {
        EXPECT_GE(all.lowest, -tolerance);
        EXPECT_GT(all.highest, 0.01f);
      } else {
        EXPECT_LE(all.highest, tolerance);
        EXPECT_LT(all.lowest, -0.01f);
      }
      // With both extremes near zero, each vertex of the cut face lies on the plane.
      const Reach cap = reachOf(part, point, c.normal, true);
      EXPECT_NEAR(cap.lowest, 0.0f, tolerance);
      EXPECT_NEAR(cap.highest, 0.0f, tolerance);

      const Mesh& mesh = *part.getComponent<MeshFilter>()->mesh();
      ASSERT_EQ(mesh.subMeshes.size(), 2u);
      EXPECT_GT(mesh.subMeshes.back().indexCount, 0u);
      // Runs from the cap's first index to the end of the list, which relies on the cap being
      // stored last.
      for (size_t i = mesh.subMeshes.back().indexStart; i < mesh.indices.size(); ++i) {
        const Vector2 uv = mesh.uvs[mesh.indices[i]];
        EXPECT_TRUE(uv.x >= region.u0 - 1e-6f && uv.x <= region.u1 + 1e-6f && uv.y >= region.v0 - 1e-6f &&
                    uv.y <= region.v1 + 1e-6f)
            << uv.x << ", " << uv.y;
      }

      const MeshRenderer& renderer = *part.getComponent<MeshRenderer>();
      ASSERT_EQ(renderer.materialCount(), 2u);
      expectSameMaterial(*renderer.material(0), kRopeBrown);
      // Looks the material up through the slot the submesh names, as drawing would; the next line
      // then pins that slot to 1.
      expectSameMaterial(*renderer.material(mesh.subMeshes.back().materialSlot), kFibres);
      EXPECT_EQ(mesh.subMeshes.back().materialSlot, 1u);
    }

    // The target is the caller's to put away: as it was.
    EXPECT_EQ(target.getComponent<MeshFilter>()->sharedMesh(), original);
    EXPECT_TRUE(target.activeSelf());
    EXPECT_EQ(target.transform().childCount(), 0);
    ASSERT_EQ(target.getComponent<MeshRenderer>()->materialCount(), 1u);
    expectSameMaterial(*target.getComponent<MeshRenderer>()->material(0), kRopeBrown);
  };
  for (const auto& c : cases) check(c);
}

// Each case must end with no parts, a reason and an unchanged object count. The plain rope spans y
// from -1 to 1 with a radius of 0.05, so a plane at x = 0.2 passes beside it and one at y = 1 just
// touches its end.
TEST_F(SliceObjectTest, NoCutSpawnsNothing) {
  const struct {
    const char* name;
    // A function rather than an object, because the world is cleared before each case and the
    // target has to be made after that.
    std::function<SceneObject&(SliceObjectTest&)> target;
    Vector3 point;
    Vector3 normal;
  } cases[] = {
      {"the cutter above the rope", [](SliceObjectTest& t) -> SceneObject& { return t.rope(); }, {0, 1.5f, 0}, {0, 1, 0}},
      {"the cutter below the rope", [](SliceObjectTest& t) -> SceneObject& { return t.rope(); }, {0, -3, 0}, {0, 1, 0}},
      {"a plane along the rope, beside it", [](SliceObjectTest& t) -> SceneObject& { return t.rope(); },
       {0.2f, 0, 0}, {1, 0, 0}},
      {"a plane only touching the rope's end", [](SliceObjectTest& t) -> SceneObject& { return t.rope(); },
       {0, 1, 0}, {0, 1, 0}},
      // Missed in the world though the same plane would cut the unscaled mesh.
      {"above a rope shrunk to half", [](SliceObjectTest& t) -> SceneObject& { return t.rope(nullptr, {{}, {}, {1, 0.5f, 1}}); },
       {0, 0.75f, 0}, {0, 1, 0}},
      {"a rope shrunk to nothing", [](SliceObjectTest& t) -> SceneObject& { return t.rope(nullptr, {{}, {}, Vector3(0.0f)}); },
       {0, 0, 0}, {0, 1, 0}},
      {"a normal with no direction", [](SliceObjectTest& t) -> SceneObject& { return t.rope(); }, {0, 0, 0}, {0, 0, 0}},
      {"a point that is not a number", [](SliceObjectTest& t) -> SceneObject& { return t.rope(); },
       {std::nanf(""), 0, 0}, {0, 1, 0}},
      {"no MeshFilter", [](SliceObjectTest& t) -> SceneObject& {
         SceneObject& o = t.world.spawnObject("Bare");
         o.addComponent<MeshRenderer>().setMaterials({kRopeBrown});
         return o;
       }, {0, 0, 0}, {0, 1, 0}},
      {"a MeshFilter with no mesh", [](SliceObjectTest& t) -> SceneObject& {
         SceneObject& o = t.world.spawnObject("Unbuilt");
         o.addComponent<MeshFilter>();
         return o;
       }, {0, 0, 0}, {0, 1, 0}},
      {"an empty mesh", [](SliceObjectTest& t) -> SceneObject& {
         SceneObject& o = t.world.spawnObject("Empty");
         // Unlike the case before, the filter does hold a mesh here, but one without any
         // triangles.
         o.addComponent<MeshFilter>().setMesh(Mesh{});
         return o;
       }, {0, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.clear();
    // The target is made before the count is taken, so the count can change only through the cut.
    SceneObject& target = c.target(*this);
    const size_t objectsBefore = world.objectCount();
    const SlicedObjects cut = sliceObject(target, c.point, c.normal, kFibres);
    EXPECT_FALSE(cut.cut());
    EXPECT_EQ(cut.upper, nullptr);
    EXPECT_EQ(cut.lower, nullptr);
    EXPECT_NE(cut.reason, "");
    EXPECT_EQ(world.objectCount(), objectsBefore);
  }
}

TEST_F(SliceObjectTest, EachPartRecoloursAlone) {
  SceneObject& target = rope();
  const SlicedObjects cut = sliceObject(target, {0, 0, 0}, {0, 1, 0}, kFibres);
  ASSERT_TRUE(cut.cut()) << cut.reason;
  MeshRenderer& upper = *cut.upper->getComponent<MeshRenderer>();
  // Changes both slots of the upper part, once through the renderer and once through the material
  // itself. The lower part and the target must keep their colours, so each renderer needs
  // materials of its own.
  upper.setMainColor({1, 0, 0, 1});
  upper.material(1)->mainColor = {0, 0, 1, 1};
  upper.material(1)->texture = "burnt.png";

  const MeshRenderer& lower = *cut.lower->getComponent<MeshRenderer>();
  expectSameMaterial(*lower.material(0), kRopeBrown);
  expectSameMaterial(*lower.material(1), kFibres);
  expectSameMaterial(*target.getComponent<MeshRenderer>()->material(0), kRopeBrown);
  // Still red after slot 1 was painted blue, so the main colour is not read from the cut face's
  // slot.
  EXPECT_EQ(upper.mainColor(), Color(1, 0, 0, 1));
}

TEST_F(SliceObjectTest, CapMaterialGoesInTheSlotAfterTheMeshsOwn) {
  Material spare{"spare", {0, 1, 0, 1}, "", {}};
  Material secondCut{"second cut", {1, 1, 0, 1}, "", {}};

  {
    SCOPED_TRACE("a renderer with more materials than the mesh draws with");
    // The rope's mesh draws with slot 0 alone, so spare sits unused in slot 1. The cap takes that
    // slot and spare is dropped, which keeps the count at 2 instead of 3.
    SceneObject& target = rope(nullptr, {}, {kRopeBrown, spare});
    const SlicedObjects cut = sliceObject(target, {0, 0, 0}, {0, 1, 0}, kFibres);
    ASSERT_TRUE(cut.cut()) << cut.reason;
    const MeshRenderer& r = *cut.lower->getComponent<MeshRenderer>();
    ASSERT_EQ(r.materialCount(), 2u);
    expectSameMaterial(*r.material(0), kRopeBrown);
    expectSameMaterial(*r.material(1), kFibres);
  }
  {
    SCOPED_TRACE("no renderer: the mesh's own slots get the default material");
    // The target has no MeshRenderer, yet its parts get one, with a default material in slot 0
    // ahead of the cap's.
    SceneObject& target = world.spawnObject("Unpainted");
    target.addComponent<MeshFilter>().setMesh(cylinder(0.05f, 2.0f, 12));
    const SlicedObjects cut = sliceObject(target, {0, 0, 0}, {0, 1, 0}, kFibres);
    ASSERT_TRUE(cut.cut()) << cut.reason;
    const MeshRenderer& r = *cut.upper->getComponent<MeshRenderer>();
    ASSERT_EQ(r.materialCount(), 2u);
    expectSameMaterial(*r.material(0), Material{});
    expectSameMaterial(*r.material(1), kFibres);
  }
  {
    SCOPED_TRACE("a part cut again keeps its first cut face's material");
    SceneObject& target = rope();
    const SlicedObjects first = sliceObject(target, {0, 0, 0}, {0, 1, 0}, kFibres);
    ASSERT_TRUE(first.cut()) << first.reason;
    // The first upper part covers y from 0 to 1, so this plane halves it. The lower piece runs
    // from 0 to 0.5 and has a cut face at each end, one from each cut.
    const SlicedObjects second = sliceObject(*first.upper, {0, 0.5f, 0}, {0, 1, 0}, secondCut);
    ASSERT_TRUE(second.cut()) << second.reason;
    // Each cut adds its suffix to the name of the object it was given, so the name records the
    // order of cuts.
    EXPECT_EQ(second.lower->name(), "RopeMesh_upper_lower");
    const Mesh& mesh = *second.lower->getComponent<MeshFilter>()->mesh();
    ASSERT_EQ(mesh.subMeshes.size(), 3u);
    EXPECT_EQ(mesh.subMeshes[1].materialSlot, 1u);
    EXPECT_GT(mesh.subMeshes[1].indexCount, 0u);  // the first cut's face at y = 0 is on this piece
    // The new face goes after the two slots the mesh already uses: 0 for the rope's surface, 1 for
    // the first cut and 2 for this one.
    EXPECT_EQ(mesh.subMeshes[2].materialSlot, 2u);
    const MeshRenderer& r = *second.lower->getComponent<MeshRenderer>();
    ASSERT_EQ(r.materialCount(), 3u);
    expectSameMaterial(*r.material(0), kRopeBrown);
    expectSameMaterial(*r.material(1), kFibres);
    expectSameMaterial(*r.material(2), secondCut);
  }
}

}  // namespace
}  // namespace tall
