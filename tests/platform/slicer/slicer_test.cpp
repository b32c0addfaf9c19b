/*
 * Tests how a closed mesh is sliced by a plane into two capped parts. Cases pair a test solid with
 * a plane, pass it to sliceMesh, and hand the result to expectSoundCut, which checks the rules
 * shared by cuts of closed meshes. Known section areas, worked out from the solids' dimensions,
 * are compared on top where they exist. Further tests look at single promises: faces in the plane,
 * refusals with a reason, uv mapping, material slots and attribute interpolation. The last test
 * sends planes from a seeded generator through the same shared check.
 */
#include "platform/slicer/slicer.h"

#include "platform/mesh/mesh_test_helpers.h"
#include "slicer_shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace tall {
namespace {

using meshcheck::closedSurfaceFault;
using meshcheck::signedVolume;

// The cap is the last submesh of a part, present even when it has no faces. A refused cut leaves
// subMeshes empty, so call this only on the parts of a successful cut.
const SubMesh& capOf(const Mesh& part) { return part.subMeshes.back(); }
double capArea(const Mesh& part) { return meshcheck::area(part, capOf(part)); }

// Everything that must hold for any cut of a closed mesh: both parts sound, closed and on their own
// side, the volume shared out, the caps facing away from their parts and mirroring each other.
void expectSoundCut(const Mesh& mesh, const SliceResult& r, Vector3 point, Vector3 normal) {
  ASSERT_TRUE(r.cut) << r.reason;
  EXPECT_EQ(r.reason, "");
  const Vector3 n = glm::normalize(normal);
  const uint32_t capSlot = capMaterialSlot(mesh);
  // The struct refers to the parts instead of copying them. `side` turns one set of checks into
  // two: a vertex 0.4 behind the plane has dot -0.4, which times -1 gives the 0.4 expected of the
  // lower part.
  const struct {
    const char* name;
    const Mesh& part;
    float side;
  } parts[] = {{"upper", r.upper, 1.0f}, {"lower", r.lower, -1.0f}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.name);
    // Validity is asserted before anything else because the checks below read positions and
    // normals through the part's indices.
    ASSERT_EQ(validate(p.part), "");
    EXPECT_EQ(closedSurfaceFault(p.part), "");
    EXPECT_GT(signedVolume(p.part), 0.0);
    // The plane's own points may land slightly on the wrong side through float rounding, hence the
    // small negative limit instead of zero.
    for (Vector3 v : p.part.positions) EXPECT_GE(glm::dot(v - point, n) * p.side, -1e-5f) << meshcheck::describe(v);
    // Each submesh of the source keeps its place in both parts, even when none of its faces ended
    // up there; the cap adds one more.
    ASSERT_EQ(p.part.subMeshes.size(), effectiveSubMeshes(mesh).size() + 1);
    const SubMesh& cap = capOf(p.part);
    EXPECT_EQ(cap.materialSlot, capSlot);
    // The cap's index range must run to the very end of the index buffer, so no faces can follow
    // it.
    EXPECT_EQ(size_t(cap.indexStart) + cap.indexCount, p.part.indices.size());
    // Every cap face looks away from its part; summed by area, the faces face exactly that way.
    glm::dvec3 summed(0.0);
    for (size_t t = cap.indexStart; t < size_t(cap.indexStart) + cap.indexCount; t += 3) {
      const Vector3 face = meshcheck::faceNormal(p.part, t);
      EXPECT_GT(glm::dot(face, -p.side * n), 0.0f) << "cap face " << (t - cap.indexStart) / 3 << " is flipped";
      summed += glm::dvec3(face);
      // Cap vertices carry the plane's normal itself, pointing out of the part. They can't share
      // the normals of the side faces they meet, or the cut edge would be shaded as if rounded.
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(approxEqual(p.part.normals[p.part.indices[t + size_t(k)]], -p.side * n));
    }
    // An empty cap leaves the sum at zero, which has no direction to normalize, and its zero area
    // would be a divisor in the tolerance.
    if (cap.indexCount > 0) {
      // Float positions limit how flat a tiny cap can be.
      const float tolerance = 1e-5f + 1e-7f / float(std::sqrt(capArea(p.part)));
      // The tolerance grows as the cap shrinks. A cut 3e-5 inside a box corner leaves a triangle
      // of about 2.3e-9 in area, whose root is about 4.8e-5, so the tolerance is about 2e-3; for
      // area 1 it is about 1e-5.
      EXPECT_TRUE(approxEqual(Vector3(glm::normalize(summed)), -p.side * n, tolerance));
    }
  }
  const double whole = signedVolume(mesh);
  // The error allowed scales with the solid, 8e-4 for a volume of 8, and the small constant keeps
  // the limit above zero for tiny volumes.
  EXPECT_NEAR(signedVolume(r.upper) + signedVolume(r.lower), whole, 1e-4 * std::fabs(whole) + 1e-7);
  EXPECT_NEAR(capArea(r.upper), capArea(r.lower), 1e-5 * capArea(r.upper) + 1e-9);
}

// One solid and one plane. The normal needn't have unit length, since expectSoundCut normalizes
// its own copy.
struct CutCase {
  const char* name;
  Mesh mesh;
  Vector3 point;
  Vector3 normal;
  double sectionArea;  // 0: not known in closed form
};

// Cuts with a default cross-section and runs the shared checks, then compares both caps with the
// known area to one part in ten thousand. A sectionArea of 0 skips that last step.
void expectSoundCut(const CutCase& c) {
  SCOPED_TRACE(c.name);
  const SliceResult r = sliceMesh(c.mesh, c.point, c.normal, {});
  expectSoundCut(c.mesh, r, c.point, c.normal);
  if (c.sectionArea > 0.0) {
    EXPECT_NEAR(capArea(r.upper), c.sectionArea, 1e-4 * c.sectionArea);
    EXPECT_NEAR(capArea(r.lower), c.sectionArea, 1e-4 * c.sectionArea);
  }
}

TEST(Slice, ClosedMeshesStayClosedAndKeepTheirVolume) {
  const float s2 = std::sqrt(2.0f);
  // Areas follow from the solids' sizes. The 2 x 3 x 4 box cut across y shows 2 * 4 = 8; the
  // diagonal cut of the 2-cube is 2 * sqrt(2) wide and 2 deep; the cylinder through its axis shows
  // its diameter 1 times its height 2. Round solids use the area of their polygon, not of a
  // circle.
  const CutCase cases[] = {
      {"box across", box({2, 3, 4}), {0, 0.3f, 0}, {0, 1, 0}, 8.0},
      {"box tilted", box({2, 2, 2}), {0.1f, 0, 0}, {1, 0.5f, 0.25f}, 0},
      {"box along a diagonal, through four corners", box({2, 2, 2}), {0, 0, 0}, {1, -1, 0}, 4.0 * s2},
      {"cylinder across", cylinder(0.5f, 2, 24), {0, 0.2f, 0}, {0, 1, 0}, shapes::polygonArea(24, 0.5)},
      {"cylinder through its axis and side vertices", cylinder(0.5f, 2, 24), {0, 0, 0}, {1, 0, 0}, 2.0},
      {"cylinder slanted", cylinder(0.5f, 2, 24), {0, 0.1f, 0}, {0.3f, 1, 0.2f}, 0},
      {"sphere off centre", sphere(1, 24, 16), {0, 0.37f, 0}, {0, 1, 0}, 0},
      {"sphere through its equator ring", sphere(1, 24, 16), {0, 0, 0}, {0, 1, 0}, shapes::polygonArea(24, 1.0)},
      {"sphere through both poles", sphere(1, 24, 16), {0, 0, 0}, {1, 0, 0}, 0},
      {"cone across", cone(1, 2, 16), {0, 0.5f, 0}, {0, 1, 0}, shapes::polygonArea(16, 0.25)},
      {"capsule slanted", capsule(0.4f, 2), {0, -0.3f, 0}, {0.5f, 1, 0}, 0},
      {"box with a tiny corner cut off, just past the tolerance", box({2, 2, 2}),
       Vector3(1, 1, 1) - glm::normalize(Vector3(1, 1, 1)) * 3e-5f, {1, 1, 1}, 0},
      {"bent tube across its bend", tube({{0, 0, 0}, {1, 0, 0}, {1.5f, 0.5f, 0}, {1.5f, 1.5f, 0}}, 0.2f, 12),
       {1.2f, 0, 0}, {1, 0, 0}, 0},
  };
  for (const CutCase& c : cases) expectSoundCut(c);
}

TEST(Slice, SectionsOfAnyShapeAreCappedExactly) {
  // The hole is a polygon with as many sides as the outer wall, so the exact ring is the
  // difference of two polygon areas, about 2.0 here.
  const double ring = shapes::polygonArea(32, 1.0) - shapes::polygonArea(32, 0.6);
  Mesh nested = shapes::pipe(1.0f, 0.8f, 2.0f, 32);
  append(nested, shapes::pipe(0.6f, 0.4f, 2.0f, 32));
  // Going inwards, the loops alternate between solid and hole, so the four areas alternate in
  // sign. Filling the inner hole or dropping the island would change the total.
  const double nestedArea = shapes::polygonArea(32, 1.0) - shapes::polygonArea(32, 0.8) +
                            shapes::polygonArea(32, 0.6) - shapes::polygonArea(32, 0.4);
  // The U at y = 2 shows two legs, each 1 wide and 1.5 deep, so 3 in all. The pipe cut lengthwise
  // shows two wall strips, each 1 - 0.6 = 0.4 wide and 2 long, so 1.6.
  const CutCase cases[] = {
      {"concave L", shapes::lPrism(2), {0, 0, 0.2f}, {0, 0, 1}, 3.0},
      {"concave star", shapes::starShapedPrism(shapes::starOutline(5, 1, 0.4f), {0, 0}, 2), {0, 0, -0.5f},
       {0, 0, 1}, shapes::starArea(5, 1, 0.4)},
      {"star cut at a slant", shapes::starShapedPrism(shapes::starOutline(5, 1, 0.4f), {0, 0}, 2), {0, 0, 0},
       {0.2f, 0.1f, 1}, 0},
      {"U across both legs: two loops", shapes::uPrism(1.5f), {0, 2, 0}, {0, 1, 0}, 2 * 1.5},
      {"pipe across: a ring with a hole", shapes::pipe(1, 0.6f, 2, 32), {0, 0, 0.3f}, {0, 0, 1}, ring},
      {"pipe lengthwise through its wall vertices: two strips", shapes::pipe(1, 0.6f, 2, 32), {0, 0, 0},
       {1, 0, 0}, 2 * 0.4 * 2},
      {"pipe in a pipe: a hole holding an island with its own hole", nested, {0, 0, 0.1f}, {0, 0, -1}, nestedArea},
  };
  for (const CutCase& c : cases) expectSoundCut(c);
}

// Vertices on the plane belong to both sides; a face touching the plane only there is not split,
// so no sliver is made next to them.
TEST(Slice, APlaneThroughARowOfVerticesSplitsNoFace) {
  const struct {
    const char* name;
    Mesh mesh;
    Vector3 normal;
  } cases[] = {
      {"sphere at its equator", sphere(1, 24, 16), {0, 1, 0}},
      {"cylinder through its axis", cylinder(0.5f, 2, 24), {1, 0, 0}},
      {"capsule at its equator", capsule(0.5f, 1, 16, 4), {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SliceResult r = sliceMesh(c.mesh, {0, 0, 0}, c.normal);
    ASSERT_TRUE(r.cut) << r.reason;
    // Submesh 0 holds the original faces, without the caps. Splitting a triangle yields at least
    // two, so even one split would push the sum past the source's index count.
    EXPECT_EQ(r.upper.subMeshes[0].indexCount + r.lower.subMeshes[0].indexCount, c.mesh.indices.size());
    EXPECT_EQ(closedSurfaceFault(r.upper), "");
    EXPECT_EQ(closedSurfaceFault(r.lower), "");
  }
}

TEST(Slice, TwoLegsGetTwoSeparateCaps) {
  // At y = 2 the section is two 1 x 1 squares, one at x = 0..1 and one at x = 2..3.
  const SliceResult r = sliceMesh(shapes::uPrism(1), {0, 2, 0}, {0, 1, 0});
  ASSERT_TRUE(r.cut);
  const Mesh& m = r.upper;
  const SubMesh& cap = capOf(m);
  double left = 0.0, right = 0.0;
  for (size_t t = cap.indexStart; t < size_t(cap.indexStart) + cap.indexCount; t += 3) {
    float minX = 1e9f, maxX = -1e9f;
    for (int k = 0; k < 3; ++k) {
      minX = std::min(minX, m.positions[m.indices[t + size_t(k)]].x);
      maxX = std::max(maxX, m.positions[m.indices[t + size_t(k)]].x);
    }
    // Each cap triangle must lie wholly within one leg. Checking areas alone wouldn't show which
    // leg a triangle belongs to, or whether it spans the gap.
    EXPECT_TRUE(maxX <= 1.0f || minX >= 2.0f) << "a cap face bridges the gap between the legs";
    (maxX <= 1.0f ? left : right) += meshcheck::faceArea(m, t);
  }
  EXPECT_NEAR(left, 1.0, 1e-5);
  EXPECT_NEAR(right, 1.0, 1e-5);
}

TEST(Slice, FacesLyingInThePlaneGoToThePartTheyClose) {
  // Cutting an L at the height of its step: the step's top face lies in the plane. It faces up, so it
  // belongs to the lower part, and only the narrow leg's section needs a cap.
  const Mesh l = shapes::lPrism(1);
  const SliceResult r = sliceMesh(l, {0, 1, 0}, {0, 1, 0});
  expectSoundCut(l, r, {0, 1, 0}, {0, 1, 0});
  // The L has area 3 and depth 1. Above y = 1 only the 1 x 1 leg remains, which leaves 2 for the
  // lower part.
  EXPECT_NEAR(signedVolume(r.upper), 1.0, 1e-5);
  EXPECT_NEAR(signedVolume(r.lower), 2.0, 1e-5);
  // The lower part is closed at the plane by its own step face at x = 1..2 plus a cap at x = 0..1.
  // Capping the step as well would give an area of 2 and a doubled surface.
  EXPECT_NEAR(capArea(r.upper), 1.0, 1e-5);
}

TEST(Slice, NormalLengthDoesNotMatter) {
  const Mesh m = sphere(1, 12, 8);
  const SliceResult unit = sliceMesh(m, {0, 0.2f, 0}, {0, 1, 0});
  const SliceResult longer = sliceMesh(m, {0, 0.2f, 0}, {0, 5, 0});
  // The comparison is exact, not within a tolerance: a normal five times as long must give the
  // same vertices in the same order.
  EXPECT_EQ(unit.upper.positions, longer.upper.positions);
  EXPECT_EQ(unit.upper.indices, longer.upper.indices);
  EXPECT_EQ(unit.lower.indices, longer.lower.indices);
}

TEST(Slice, NoCutLeavesBothPartsEmptyAndSaysWhy) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Mesh broken = box({1, 1, 1});
  // The bad index sits at place 5 of the index list, and the expected reason names both the place
  // and the value.
  broken.indices[5] = 1000;
  // "misses" means the mesh lies clear of the plane; "only touches" means it reaches the plane but
  // has nothing beyond it, within the tolerance. A corner 1e-7 past the plane counts as touching,
  // while the 3e-5 corner in the first test is cut, so the tolerance must lie between the two.
  const struct {
    const char* name;
    Mesh mesh;
    Vector3 point, normal;
    const char* reason;
  } cases[] = {
      {"plane above the mesh", box({1, 1, 1}), {0, 2, 0}, {0, 1, 0}, "misses"},
      {"plane below the mesh", sphere(1), {0, -1.5f, 0}, {0, 1, 0}, "misses"},
      {"plane on the top face", box({2, 2, 2}), {0, 1, 0}, {0, 1, 0}, "only touches"},
      {"plane on the bottom face, facing in", box({2, 2, 2}), {0, -1, 0}, {0, 1, 0}, "only touches"},
      {"plane touching one corner", box({2, 2, 2}), {1, 1, 1}, {1, 1, 1}, "only touches"},
      {"plane along an edge", box({2, 2, 2}), {1, 1, 0}, {1, 1, 0}, "only touches"},
      {"plane a hair inside a corner, within the tolerance", box({2, 2, 2}),
       Vector3(1, 1, 1) - glm::normalize(Vector3(1, 1, 1)) * 1e-7f, {1, 1, 1}, "only touches"},
      {"zero normal", box({1, 1, 1}), {0, 0, 0}, {0, 0, 0}, "no direction"},
      {"tiny normal", box({1, 1, 1}), {0, 0, 0}, {0, 1e-7f, 0}, "no direction"},
      {"normal that is not a number", box({1, 1, 1}), {0, 0, 0}, {nan, 1, 0}, "finite"},
      {"point that is not a number", box({1, 1, 1}), {0, nan, 0}, {0, 1, 0}, "finite"},
      {"empty mesh", Mesh{}, {0, 0, 0}, {0, 1, 0}, "no triangles"},
      {"mesh with an index past its vertices", broken, {0, 0, 0}, {0, 1, 0}, "index 5 is 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SliceResult r = sliceMesh(c.mesh, c.point, c.normal, {});
    EXPECT_FALSE(r.cut);
    // The expected text only has to occur somewhere in the reason, so the rest of the wording can
    // change freely.
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    EXPECT_TRUE(r.upper.positions.empty() && r.upper.indices.empty() && r.upper.subMeshes.empty());
    EXPECT_TRUE(r.lower.positions.empty() && r.lower.indices.empty() && r.lower.subMeshes.empty());
  }
}

TEST(Slice, CapsMapTheSectionOntoTheUvRectangle) {
  // The rectangle is given as low u, low v, high u, high v, so u must span 0.25 to 0.75 and v 0.5
  // to 1.
  const CrossSection section{{0.25f, 0.5f, 0.75f, 1.0f}};
  const struct {
    const char* name;
    Mesh mesh;
    Vector3 normal;
  } cases[] = {
      {"sphere", sphere(1, 16, 12), {0.2f, 1, 0.1f}},
      {"star", shapes::starShapedPrism(shapes::starOutline(6, 1, 0.5f), {0, 0}, 2), {0, 0, 1}},
      {"pipe", shapes::pipe(1, 0.5f, 2, 16), {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SliceResult r = sliceMesh(c.mesh, {0, 0, 0.1f}, c.normal, section);
    ASSERT_TRUE(r.cut);
    for (const Mesh* part : {&r.upper, &r.lower}) {
      const SubMesh& cap = capOf(*part);
      ASSERT_GT(cap.indexCount, 0u);
      // The bounds start inside out, so the first uv read replaces both.
      Vector2 low(1e9f), high(-1e9f);
      int mirrored = 0;
      for (size_t i = cap.indexStart; i < size_t(cap.indexStart) + cap.indexCount; ++i) {
        low = glm::min(low, part->uvs[part->indices[i]]);
        high = glm::max(high, part->uvs[part->indices[i]]);
        // The turn is taken once per triangle, at its first index. A turn of zero counts as
        // mirrored too.
        if (i % 3 == 0 && meshcheck::uvTurn(*part, i) >= 0.0) ++mirrored;
      }
      EXPECT_NEAR(low.x, 0.25f, 1e-5f);
      EXPECT_NEAR(low.y, 0.5f, 1e-5f);
      EXPECT_NEAR(high.x, 0.75f, 1e-5f);
      EXPECT_NEAR(high.y, 1.0f, 1e-5f);
      EXPECT_EQ(mirrored, 0) << "the cap texture reads mirrored from outside";
    }
  }
}

TEST(Slice, MaterialSlotsStayWithTheirFaces) {
  // A box drawn on slot 0 at x < 0 and a ball drawn on slot 2 at x > 0: the caps take slot 3.
  Mesh m = box({2, 2, 2});
  // The 2-wide box now spans x = -3..-1 and the ball about 1..3, so the sign of x tells which
  // solid a vertex came from.
  for (Vector3& p : m.positions) p.x -= 2;
  Mesh ball = sphere(1, 16, 8);
  for (Vector3& p : ball.positions) p.x += 2;
  ball.subMeshes[0].materialSlot = 2;
  append(m, ball);
  // A second box, wholly above the cut, on slot 1.
  Mesh high = box({1, 1, 1});
  for (Vector3& p : high.positions) p.y += 5;
  high.subMeshes[0].materialSlot = 1;
  append(m, high);
  // Slots 0, 1 and 2 are taken, so the caps get a slot that no source face uses.
  ASSERT_EQ(capMaterialSlot(m), 3u);

  const SliceResult r = sliceMesh(m, {0, 0.25f, 0}, {0, 1, 0});
  expectSoundCut(m, r, {0, 0.25f, 0}, {0, 1, 0});
  for (const Mesh* part : {&r.upper, &r.lower}) {
    // Three source submeshes plus the cap. They stay in the order they were appended, not in slot
    // order, which is why slot 2 comes before slot 1 below.
    ASSERT_EQ(part->subMeshes.size(), 4u);
    EXPECT_EQ(part->subMeshes[0].materialSlot, 0u);
    EXPECT_EQ(part->subMeshes[1].materialSlot, 2u);
    EXPECT_EQ(part->subMeshes[2].materialSlot, 1u);
    EXPECT_EQ(part->subMeshes[3].materialSlot, 3u);
    // True for an empty range as well, so the index counts are also checked to be above zero after
    // the two calls.
    auto allFaces = [&](const SubMesh& sub, const std::function<bool(Vector3)>& where) {
      for (size_t i = sub.indexStart; i < size_t(sub.indexStart) + sub.indexCount; ++i) {
        if (!where(part->positions[part->indices[i]])) return false;
      }
      return true;
    };
    EXPECT_TRUE(allFaces(part->subMeshes[0], [](Vector3 p) { return p.x < -0.9f; }));
    EXPECT_TRUE(allFaces(part->subMeshes[1], [](Vector3 p) { return p.x > 0.9f; }));
    EXPECT_GT(part->subMeshes[0].indexCount, 0u);
    EXPECT_GT(part->subMeshes[1].indexCount, 0u);
  }
  // The high box spans y = 4.5..5.5, above the plane at 0.25, so its 12 triangles pass unsplit
  // into the upper part. The lower part keeps an empty range for that slot.
  EXPECT_EQ(r.upper.subMeshes[2].indexCount, 36u);
  EXPECT_EQ(r.lower.subMeshes[2].indexCount, 0u);
}

TEST(Slice, AMeshWithoutSubMeshesCutsAsSlotZero) {
  Mesh m = box({1, 1, 1});
  m.subMeshes.clear();
  const SliceResult r = sliceMesh(m, {0, 0, 0}, {0, 1, 0});
  expectSoundCut(m, r, {0, 0, 0}, {0, 1, 0});
  // The whole index list is treated as one submesh on slot 0, and the cap takes the next slot.
  ASSERT_EQ(r.upper.subMeshes.size(), 2u);
  EXPECT_EQ(r.upper.subMeshes[0].materialSlot, 0u);
  EXPECT_EQ(r.upper.subMeshes[1].materialSlot, 1u);
}

TEST(Slice, SplitFacesInterpolateTheirAttributes) {
  // On the plane primitive uv is a linear function of position, so every split point must keep it.
  Mesh m = plane(2, 4);
  // The slanted normal makes the cut cross the sheet at varying x and z, so both uv components are
  // put to the test. The sheet is open, so expectSoundCut, which needs a closed mesh, can't be
  // used here.
  const SliceResult r = sliceMesh(m, {0.3f, 0, 0}, {1, 0, 0.7f});
  ASSERT_TRUE(r.cut);
  for (const Mesh* part : {&r.upper, &r.lower}) {
    ASSERT_EQ(validate(*part), "");
    EXPECT_EQ(capOf(*part).indexCount, 0u) << "an open cut line has no loop to cap";
    for (size_t i = 0; i < part->positions.size(); ++i) {
      const Vector3 p = part->positions[i];
      // The sheet is 2 wide in x and 4 long in z, centred on the origin: the point (0.3, 0, 0) on
      // the cut must have u = 0.3 / 2 + 0.5 = 0.65 and v = 0.5.
      EXPECT_NEAR(part->uvs[i].x, p.x / 2 + 0.5f, 1e-5f);
      EXPECT_NEAR(part->uvs[i].y, p.z / 4 + 0.5f, 1e-5f);
      EXPECT_EQ(part->normals[i], axis::kUp);
    }
  }
  EXPECT_NEAR(meshcheck::area(r.upper, r.upper.subMeshes[0]) + meshcheck::area(r.lower, r.lower.subMeshes[0]), 8.0,
              1e-5);

  // Where the cut crosses the uv seam, the points on either side keep u = 0 and u = 1 of their own
  // faces, at one and the same position.
  const Mesh ball = sphere(1, 12, 8);
  const SliceResult r2 = sliceMesh(ball, {0, 0.3f, 0}, {0, 1, 0.2f});
  ASSERT_TRUE(r2.cut);
  const Mesh& top = r2.upper;
  const Vector3 n = glm::normalize(Vector3(0, 1, 0.2f));
  std::vector<Vector3> atZero, atOne;
  const SubMesh& side = top.subMeshes[0];
  for (size_t i = side.indexStart; i < size_t(side.indexStart) + side.indexCount; ++i) {
    const uint32_t v = top.indices[i];
    // Only vertices on the plane matter here; the others are passed over.
    if (std::fabs(glm::dot(top.positions[v] - Vector3(0, 0.3f, 0), n)) > 1e-5f) continue;
    if (top.uvs[v].x == 0.0f) atZero.push_back(top.positions[v]);
    if (top.uvs[v].x == 1.0f) atOne.push_back(top.positions[v]);
  }
  ASSERT_FALSE(atZero.empty());
  ASSERT_FALSE(atOne.empty());
  // Two faces meet at the seam and each splits the shared edge for itself. The results must match
  // to the last bit, or the seam would open a crack.
  EXPECT_EQ(atZero.front(), atOne.front());
  // Interpolated normals have to be brought back to unit length: halfway between two normals 30
  // degrees apart, a plain average is only about 0.966 long.
  for (Vector3 v : top.normals) EXPECT_NEAR(glm::length(v), 1.0f, 1e-4f);
}

// Planes through random points with random directions: every cut, whatever it meets on the way
// (vertices, edges, faces at grazing angles), must leave two closed parts that share the volume.
TEST(Slice, RandomPlanesAlwaysLeaveTwoClosedParts) {
  Mesh nested = shapes::pipe(1.0f, 0.8f, 2.0f, 20);
  append(nested, shapes::pipe(0.6f, 0.4f, 2.0f, 20));
  const struct {
    const char* name;
    Mesh mesh;
  } cases[] = {
      {"box", box({1, 2, 3})},
      {"sphere", sphere(1, 16, 12)},
      {"cylinder", cylinder(0.5f, 2, 20)},
      {"cone", cone(1, 1, 12)},
      {"capsule", capsule(0.3f, 2)},
      {"L", shapes::lPrism(1)},
      {"star", shapes::starShapedPrism(shapes::starOutline(5, 1, 0.3f), {0, 0}, 1)},
      {"U", shapes::uPrism(1)},
      {"nested pipes", nested},
      {"tube", tube({{0, 0, 0}, {1, 0.2f, 0}, {1.6f, 1, 0.3f}, {1.5f, 2, 1}}, 0.25f, 10)},
  };
  // The fixed seed repeats the same draws on each run. All solids share the one generator, so
  // adding or reordering cases changes the planes that later ones get.
  std::mt19937 random(20240611u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bounds b = bounds(c.mesh);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int cuts = 0;
    for (int i = 0; i < 60; ++i) {
      // Each coordinate stays within 0.45 of the box size from its centre, such as -0.9..0.9 for a
      // size of 2, which keeps the point inside the bounds.
      Vector3 point = b.center() + b.size() * 0.45f * Vector3(unit(random), unit(random), unit(random));
      Vector3 normal(unit(random), unit(random), unit(random));
      // One plane in four runs along an axis through a vertex, where whole rows of vertices lie on
      // it; one in four runs through a vertex at a slant, which makes loops touch at that vertex.
      if (i % 4 == 0 || i % 4 == 1) point = c.mesh.positions[random() % c.mesh.positions.size()];
      // The axis follows i % 3: i = 0 gives x, 4 gives y, 8 gives z, and 12 starts again at x. The
      // 60 rounds thus hold five planes for each axis.
      if (i % 4 == 0) normal = Vector3(i % 3 == 0, i % 3 == 1, i % 3 == 2);
      SCOPED_TRACE(i);
      const SliceResult r = sliceMesh(c.mesh, point, normal, {});
      // A refusal is allowed, as when an axis plane through a box corner merely holds one of its
      // faces, but it must leave both parts empty.
      if (!r.cut) {
        EXPECT_TRUE(r.upper.indices.empty() && r.lower.indices.empty());
        continue;
      }
      ++cuts;
      expectSoundCut(c.mesh, r, point, normal);
    }
    // More than half of the 60 planes must really cut, or a slicer that refused everything would
    // pass.
    EXPECT_GT(cuts, 30);
  }
}

}  // namespace
}  // namespace tall
