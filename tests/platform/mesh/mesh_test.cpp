/*
 * Checks the operations that work on a finished mesh: validation, bounds, default sub-meshes,
 * appending, welding and normal recalculation. The tests start from generated shapes, change them,
 * then compare with values worked out by hand. validate returns an empty string for a sound mesh,
 * so some tests assert that before they follow indices into positions. Volume and closedness come
 * from the meshcheck helpers, which do not use the welding tested here.
 */
#include "platform/mesh/mesh.h"

#include "platform/mesh/mesh_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace tall {
namespace {

TEST(MeshValidate, NamesWhatIsWrong) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The subtle row is the sub-mesh starting at the largest uint32_t: in 32 bits, 4294967295 + 36
  // wraps round to 35, which looks as if it lay inside the 36 indices.
  const struct {
    const char* name;
    std::function<void(Mesh&)> spoil;
    const char* mentions;
  } cases[] = {
      {"a normal missing", [](Mesh& m) { m.normals.pop_back(); }, "normals has 23 entries"},
      {"a uv missing", [](Mesh& m) { m.uvs.pop_back(); }, "uvs has 23 entries"},
      {"an index past the vertices", [](Mesh& m) { m.indices[7] = 24; }, "index 7 is 24"},
      {"a broken triangle", [](Mesh& m) { m.indices.push_back(0); }, "not a multiple of 3"},
      {"a sub-mesh of broken triangles", [](Mesh& m) { m.subMeshes[0].indexCount = 4; }, "sub-mesh 0 has 4 indices"},
      {"a sub-mesh past the indices",
       [](Mesh& m) { m.subMeshes.push_back({30, 9, 1}); }, "sub-mesh 1 spans indices 30 to 39"},
      {"a sub-mesh start that would overflow",
       [](Mesh& m) { m.subMeshes[0].indexStart = std::numeric_limits<uint32_t>::max(); }, "sub-mesh 0 spans"},
      {"a position that is not a number", [nan](Mesh& m) { m.positions[3].y = nan; }, "position 3"},
      {"a normal that is not a number", [nan](Mesh& m) { m.normals[5].x = nan; }, "normal 5"},
      {"a uv that is not a number", [nan](Mesh& m) { m.uvs[2].x = nan; }, "uv 2"},
  };
  // The untouched box has to pass, or a fault found below might not come from the spoiling.
  ASSERT_EQ(validate(box({1, 1, 1})), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh m = box({1, 1, 1});
    c.spoil(m);
    const std::string fault = validate(m);
    EXPECT_NE(fault.find(c.mentions), std::string::npos) << fault;
  }
}

TEST(MeshBounds, CoversEveryVertex) {
  EXPECT_EQ(bounds(Mesh{}).min, Vector3(0));
  EXPECT_EQ(bounds(Mesh{}).max, Vector3(0));
  Mesh m = box({2, 4, 6});
  for (Vector3& p : m.positions) p += Vector3(10, -1, 0);
  const Bounds b = bounds(m);
  EXPECT_EQ(b.min, Vector3(9, -3, -3));
  EXPECT_EQ(b.max, Vector3(11, 1, 3));
  EXPECT_EQ(b.center(), Vector3(10, -1, 0));
  EXPECT_EQ(b.size(), Vector3(2, 4, 6));
}

TEST(MeshSubMeshes, NoSubMeshMeansEverythingOnSlotZero) {
  Mesh m = box({1, 1, 1});
  m.subMeshes.clear();
  const std::vector<SubMesh> drawn = effectiveSubMeshes(m);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].indexStart, 0u);
  EXPECT_EQ(drawn[0].indexCount, 36u);
  EXPECT_EQ(drawn[0].materialSlot, 0u);
  EXPECT_TRUE(effectiveSubMeshes(Mesh{}).empty());
}

TEST(MeshAppend, KeepsEachPartsFacesAndSlots) {
  Mesh into = box({1, 1, 1});
  into.subMeshes.clear();  // drawn on the implicit slot 0
  Mesh ball = sphere(1, 8, 4);
  for (Vector3& p : ball.positions) p += Vector3(5, 0, 0);
  ball.subMeshes[0].materialSlot = 2;
  // append has to write out the box's implicit slot 0 as a real entry, because the implicit one
  // applies only while the list is empty.
  append(into, ball);

  ASSERT_EQ(validate(into), "");
  ASSERT_EQ(into.subMeshes.size(), 2u);
  EXPECT_EQ(into.subMeshes[0].indexStart, 0u);
  EXPECT_EQ(into.subMeshes[0].indexCount, 36u);
  EXPECT_EQ(into.subMeshes[0].materialSlot, 0u);
  EXPECT_EQ(into.subMeshes[1].indexStart, 36u);
  EXPECT_EQ(into.subMeshes[1].indexCount, ball.indices.size());
  EXPECT_EQ(into.subMeshes[1].materialSlot, 2u);
  // Ball vertices have x from 4 to 6 and box vertices at most 0.5, so ball indices not shifted by
  // the box's 24 vertices would be caught here.
  for (size_t i = 36; i < into.indices.size(); ++i) EXPECT_GT(into.positions[into.indices[i]].x, 3.0f);
  EXPECT_NEAR(meshcheck::signedVolume(into), 1.0 + meshcheck::signedVolume(ball), 1e-4);
}

TEST(MeshWeld, GroupsNearbyPositionsInOrderOfFirstAppearance) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vector3> points = {
      {0, 0, 0}, {1, 0, 0}, {0.0009f, 0, 0}, {1, 0.0011f, 0}, {nan, 0, 0}, {2, 2, 2}, {0, 0, 0}, {nan, 0, 0},
  };
  // The third point is 0.0009 from the first and joins it; the fourth is 0.0011 from the second
  // and starts group 2. NaN equals nothing, itself included, so the two NaN points get separate
  // ids, 3 and 5.
  const std::vector<uint32_t> ids = weldByPosition(points, 0.001f);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 0, 2, 3, 4, 0, 5}));
  // A tolerance of zero still merges exact copies.
  EXPECT_EQ(weldByPosition({{1, 2, 3}, {1, 2, 3}, {1, 2, 3.0001f}}, 0.0f), (std::vector<uint32_t>{0, 0, 1}));
  // Points across a grid cell border still meet.
  EXPECT_EQ(weldByPosition({{0.00999f, 0, 0}, {0.01001f, 0, 0}}, 0.01f), (std::vector<uint32_t>{0, 0}));
}

TEST(MeshNormals, FlatGivesEveryFaceItsOwnNormal) {
  Mesh m = sphere(1, 8, 6);
  const double volume = meshcheck::signedVolume(m);
  const size_t faces = m.indices.size() / 3;
  ASSERT_TRUE(recalculateFlatNormals(m));
  ASSERT_EQ(validate(m), "");
  EXPECT_EQ(m.positions.size(), faces * 3);
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vector3 face = normalizedOrZero(meshcheck::faceNormal(m, t));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(approxEqual(m.normals[m.indices[t + size_t(k)]], face));
  }
  // Splitting vertices must not move them. The closedness check matches edges by position, so the
  // copies still join up.
  EXPECT_NEAR(meshcheck::signedVolume(m), volume, 1e-6);
  EXPECT_EQ(meshcheck::closedSurfaceFault(m), "");
  EXPECT_EQ(m.subMeshes[0].indexCount, faces * 3);
}

TEST(MeshNormals, SmoothAveragesAroundAPositionWhateverTheTriangles) {
  // Each box corner touches one or two triangles of each face; weighting by angle keeps the corner
  // normal on the diagonal all the same.
  Mesh m = box({2, 2, 2});
  // A face adds 90 degrees at a corner either as one right angle or as two of 45, so the three
  // faces meeting there weigh the same.
  ASSERT_TRUE(recalculateSmoothNormals(m));
  for (size_t i = 0; i < m.positions.size(); ++i) {
    EXPECT_TRUE(approxEqual(m.normals[i], glm::normalize(m.positions[i]))) << meshcheck::describe(m.normals[i]);
  }

  Mesh ball = sphere(2, 24, 12);
  // Flattening gives every triangle its own vertices, so smoothing can only bring back round
  // normals by grouping them by position. A dot product of 0.999 allows about 2.6 degrees.
  ASSERT_TRUE(recalculateFlatNormals(ball));
  ASSERT_TRUE(recalculateSmoothNormals(ball));
  for (size_t i = 0; i < ball.positions.size(); ++i) {
    EXPECT_GT(glm::dot(ball.normals[i], glm::normalize(ball.positions[i])), 0.999f) << i;
  }
}

TEST(MeshNormals, SmoothFillsInMissingNormals) {
  Mesh m = cylinder(1, 2, 8);
  m.normals.clear();
  ASSERT_TRUE(recalculateSmoothNormals(m));
  EXPECT_EQ(validate(m), "");
}

TEST(MeshNormals, RefusesAMeshWithBrokenIndices) {
  Mesh m = box({1, 1, 1});
  m.indices[4] = 99;
  // Index 99 is past the 24 vertices. Both calls run on the same mesh, so the first refusal must
  // leave it as it was.
  const Mesh before = m;
  EXPECT_FALSE(recalculateFlatNormals(m));
  EXPECT_FALSE(recalculateSmoothNormals(m));
  EXPECT_EQ(m.indices, before.indices);
  EXPECT_EQ(m.positions.size(), before.positions.size());
}

}  // namespace
}  // namespace tall
