/*
 * Checks the mesh generators by measuring what they return, with no stored vertex lists to compare
 * against. solidCases builds a table of solids with expected volumes and sizes, which feeds both
 * the solidity test and the texture test. Other tests cover unusable sizes, low segment counts and
 * the way a tube follows its path. Closedness, volume and winding come from the meshcheck helpers.
 */
#include "platform/mesh/mesh.h"

#include "platform/mesh/mesh_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tall {
namespace {

using meshcheck::closedSurfaceFault;
using meshcheck::faceNormal;
using meshcheck::signedVolume;

// Area of a regular polygon with its corners on the circle, as one triangle per side. With 24
// sides and radius 0.5 it is about 0.7765 against 0.7854 for the circle, a gap of 1 percent that a
// tolerance of 1e-5 would not forgive.
double polygonArea(int sides, double radius) { return 0.5 * sides * radius * radius * std::sin(2.0 * kPi / sides); }

struct SolidCase {
  const char* name;
  Mesh mesh;
  // Zero skips the volume check, as for the tapered hull.
  double volume;
  // A fraction of the volume: tiny where the faceted shape's own volume is known, 3 to 4 percent
  // where a sphere or capsule is compared with the smooth solid.
  double relativeTolerance;
  bool convex;    // every face looks away from the origin
  Vector3 size;   // expected bounds size, centred on the origin; zero: not checked
};

std::vector<SolidCase> solidCases() {
  const std::vector<Vector3> arc = {{0, 0, 0}, {1, 0.2f, 0.1f}, {2, 0.6f, 0.4f}, {2.8f, 1.2f, 1.0f}, {3.2f, 2.0f, 1.6f}};
  // A capsule's height includes its caps, so radius 0.5 and height 3 leave a straight part of 2. A
  // hull section reads as z, width, height and the height of its centre.
  return {
      {"box", box({2, 3, 4}), 24.0, 1e-6, true, {2, 3, 4}},
      {"sphere", sphere(1, 32, 16), 4.0 / 3.0 * kPi, 0.03, true, {2, 2, 2}},
      {"cylinder", cylinder(0.5f, 2, 24), polygonArea(24, 0.5) * 2.0, 1e-5, true, {1, 2, 1}},
      {"cone", cone(1, 3, 16), polygonArea(16, 1.0) * 3.0 / 3.0, 1e-5, true, {2, 3, 2}},
      {"capsule", capsule(0.5f, 3, 24, 8), kPi * 0.25 * 2.0 + 4.0 / 3.0 * kPi * 0.125, 0.04, true, {1, 3, 1}},
      {"capsule with no straight part", capsule(0.5f, 1, 24, 8), 4.0 / 3.0 * kPi * 0.125, 0.04, true, {1, 1, 1}},
      {"straight tube", tube({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 0.25f, 12), polygonArea(12, 0.25) * 2.0, 1e-5, true,
       {2, 0.5f, 0.5f}},
      {"bent tube", tube(arc, 0.2f, 16), polygonArea(16, 0.2) * 4.2, 0.05, false, {0, 0, 0}},
      {"hull without bevel", hull({{-1, 2, 3, 0}, {1, 2, 3, 0}}, 0.0f), 12.0, 1e-5, true, {2, 3, 2}},
      // Each corner cut takes a quarter of the smaller side: 2 x 1 less four triangles of 0.25 x 0.25.
      {"bevelled hull", hull({{-1, 2, 1, 0}, {1, 2, 1, 0}}, 0.25f), (2.0 - 4 * 0.5 * 0.0625) * 2.0, 1e-5, true,
       {2, 1, 2}},
      {"tapered hull", hull({{-1, 1, 1, 0}, {0, 2, 2, 0}, {1, 1, 1, 0}}, 0.2f), 0.0, 0.0, true, {2, 2, 2}},
  };
}

TEST(Primitives, SolidsAreClosedOutwardAndOfTheRightSize) {
  for (const SolidCase& c : solidCases()) {
    SCOPED_TRACE(c.name);
    const Mesh& m = c.mesh;
    ASSERT_EQ(validate(m), "");
    EXPECT_EQ(closedSurfaceFault(m), "");
    if (c.volume > 0.0) {
      EXPECT_NEAR(signedVolume(m), c.volume, c.volume * c.relativeTolerance);
    }
    ASSERT_EQ(m.subMeshes.size(), 1u);
    EXPECT_EQ(m.subMeshes[0].indexStart, 0u);
    EXPECT_EQ(m.subMeshes[0].indexCount, m.indices.size());
    EXPECT_EQ(m.subMeshes[0].materialSlot, 0u);
    if (c.size != Vector3(0.0f)) {
      const Bounds b = bounds(m);
      EXPECT_TRUE(approxEqual(b.min, -c.size * 0.5f, 1e-4f)) << meshcheck::describe(b.min);
      EXPECT_TRUE(approxEqual(b.max, c.size * 0.5f, 1e-4f)) << meshcheck::describe(b.max);
    }

    int normalsAgainstFace = 0, facesInward = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const Vector3 face = faceNormal(m, t);
      for (int k = 0; k < 3; ++k) {
        // Smooth normals may tilt away from the face but must stay on its outer side. A dot
        // product of zero, as from a collapsed face, counts as a failure too.
        if (glm::dot(face, m.normals[m.indices[t + size_t(k)]]) <= 0.0f) ++normalsAgainstFace;
      }
      const Vector3 centroid = (m.positions[m.indices[t]] + m.positions[m.indices[t + 1]] + m.positions[m.indices[t + 2]]) / 3.0f;
      // In a convex solid around the origin, a face's outward normal leans the same way as the
      // line from the origin to its centre.
      if (c.convex && glm::dot(face, centroid) <= 0.0f) ++facesInward;
    }
    EXPECT_EQ(normalsAgainstFace, 0);
    EXPECT_EQ(facesInward, 0);
    for (Vector3 n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
  }
}

// An animal's torso: a rump, a waist and a deep chest, its centre line rising and falling. Not
// convex, but every face still looks away from the body's axis where it is.
TEST(Primitives, AWaistedHullIsClosedAndFacesOutOfItsAxis) {
  const std::vector<Vector4> sections = {{-0.9f, 0.6f, 0.54f, 0.05f}, {-0.8f, 0.8f, 0.74f, 0.03f}, {-0.05f, 0.7f, 0.6f, 0.1f},
                                         {0.45f, 0.86f, 0.84f, -0.02f}, {0.9f, 0.56f, 0.56f, -0.06f}};
  const Mesh m = hull(sections, 0.3f);
  ASSERT_EQ(validate(m), "");
  EXPECT_EQ(closedSurfaceFault(m), "");
  EXPECT_GT(signedVolume(m), 0.0);
  const Bounds b = bounds(m);
  EXPECT_NEAR(b.min.z, -0.9f, 1e-5f);
  EXPECT_NEAR(b.max.z, 0.9f, 1e-5f);
  EXPECT_NEAR(b.max.x, 0.43f, 1e-5f) << "the widest section";
  EXPECT_NEAR(b.min.y, -0.02f - 0.42f, 1e-5f) << "the chest hangs lowest";
  int facesInward = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vector3 centroid = (m.positions[m.indices[t]] + m.positions[m.indices[t + 1]] + m.positions[m.indices[t + 2]]) / 3.0f;
    // The axis point at the face's z, between the sections around it.
    size_t k = 0;
    while (k + 2 < sections.size() && sections[k + 1].x < centroid.z) ++k;
    // k stops at the last but one section, so k + 1 exists. At z = 0.2 the loop ends on k = 2, f
    // is 0.25 / 0.5 = 0.5 and the axis height is 0.1 - 0.12 * 0.5 = 0.04.
    const float f = std::clamp((centroid.z - sections[k].x) / (sections[k + 1].x - sections[k].x), 0.0f, 1.0f);
    const Vector3 axisPoint(0.0f, sections[k].w + (sections[k + 1].w - sections[k].w) * f, centroid.z);
    const Vector3 away = centroid - axisPoint;
    const Vector3 face = glm::normalize(faceNormal(m, t));
    // Cap faces lie across the axis: they look along it, out of the nearer end.
    const bool cap = std::abs(face.z) > 0.999f;
    // On a cap, away is at right angles to the normal and says nothing, so the sign of z decides:
    // the end at -0.9 must face towards negative z.
    if (cap ? face.z * centroid.z <= 0.0f : glm::dot(face, away) <= 0.0f) ++facesInward;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(glm::dot(m.normals[m.indices[t + size_t(i)]], face), 1.0f, 1e-4f) << "flat";
  }
  EXPECT_EQ(facesInward, 0);
}

TEST(Primitives, TexturesSpanTheUnitSquareUnmirrored) {
  std::vector<SolidCase> cases = solidCases();
  cases.push_back({"plane", plane(2, 3), 0, 0, false, {}});
  for (const SolidCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh& m = c.mesh;
    Vector2 low(1e9f), high(-1e9f);
    for (Vector2 uv : m.uvs) {
      low = glm::min(low, uv);
      high = glm::max(high, uv);
    }
    EXPECT_NEAR(low.x, 0.0f, 1e-5f);
    EXPECT_NEAR(low.y, 0.0f, 1e-5f);
    EXPECT_NEAR(high.x, 1.0f, 1e-5f);
    EXPECT_NEAR(high.y, 1.0f, 1e-5f);
    int mirrored = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      if (meshcheck::uvTurn(m, t) >= 0.0) ++mirrored;
    }
    EXPECT_EQ(mirrored, 0);
  }
}

TEST(Primitives, PlaneIsOneSidedFacingUp) {
  const Mesh m = plane(2, 3);
  ASSERT_EQ(validate(m), "");
  // The diagonal between the two triangles runs once each way, so only the four outer edges are
  // open. A second side would close them and double the area of 6.
  EXPECT_EQ(meshcheck::boundaryEdgeCount(m), 4);
  EXPECT_NEAR(meshcheck::area(m, m.subMeshes[0]), 6.0, 1e-6);
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    EXPECT_TRUE(approxEqual(normalizedOrZero(faceNormal(m, t)), axis::kUp));
  }
  for (Vector3 n : m.normals) EXPECT_EQ(n, axis::kUp);
  EXPECT_TRUE(approxEqual(bounds(m).size(), Vector3(2, 0, 3)));
}

// NaN fails every comparison and infinity is above zero, so a plain size <= 0 check catches
// neither. A refusal is an empty mesh, which validate accepts.
TEST(Primitives, UnusableSizesGiveAnEmptyMesh) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    Mesh mesh;
  } cases[] = {
      {"flat box", box({1, 0, 1})},
      {"negative box", box({-1, 1, 1})},
      {"zero sphere", sphere(0)},
      {"NaN sphere", sphere(nan)},
      {"cylinder of negative height", cylinder(1, -1)},
      {"infinite cone", cone(inf, 1)},
      {"negative capsule", capsule(-1, 2)},
      {"plane of no width", plane(0, 1)},
      {"tube of no radius", tube({{0, 0, 0}, {1, 0, 0}}, 0)},
      {"hull of one section", hull({{0, 1, 1, 0}}, 0.2f)},
      {"hull running backwards", hull({{1, 1, 1, 0}, {0, 1, 1, 0}}, 0.2f)},
      {"hull of a flat section", hull({{0, 1, 1, 0}, {1, 1, 0, 0}}, 0.2f)},
      {"hull of a NaN section", hull({{0, 1, 1, 0}, {1, nan, 1, 0}}, 0.2f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.mesh.positions.empty());
    EXPECT_TRUE(c.mesh.indices.empty());
    EXPECT_EQ(validate(c.mesh), "");
  }
}

// A ring needs at least three corners to enclose anything, so counts such as 0, 1, 2 and -4 have
// to be raised rather than refused.
TEST(Primitives, TooFewSegmentsStillMakeASolid) {
  const struct {
    const char* name;
    Mesh mesh;
  } cases[] = {
      {"sphere", sphere(1, 0, 0)},
      {"cylinder", cylinder(1, 1, 1)},
      {"cone", cone(1, 1, 2)},
      {"capsule", capsule(1, 3, -4, 0)},
      {"tube", tube({{0, 0, 0}, {0, 1, 0}}, 0.5f, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(validate(c.mesh), "");
    EXPECT_EQ(closedSurfaceFault(c.mesh), "");
    EXPECT_GT(signedVolume(c.mesh), 0.0);
  }
}

// Height 0.5 is less than the 2 that the caps need together, so no straight part is left and the
// total height becomes 2.
TEST(Primitives, ShortCapsuleBecomesASphere) {
  const Mesh m = capsule(1, 0.5f);
  EXPECT_EQ(closedSurfaceFault(m), "");
  EXPECT_TRUE(approxEqual(bounds(m).size(), Vector3(2, 2, 2), 1e-4f));
}

TEST(Tube, OpenTubeLeavesBothRingsOpen) {
  const int segments = 10;
  const Mesh m = tube({{0, 0, 0}, {0, 1, 0}, {0.3f, 2, 0}}, 0.2f, segments, false);
  ASSERT_EQ(validate(m), "");
  EXPECT_EQ(meshcheck::boundaryEdgeCount(m), 2 * segments);
}

// Parallel transport keeps the seam on the same side of a path that bends within one plane:
// a twisting frame would wander it round the tube.
TEST(Tube, DoesNotTwistAlongAFlatPath) {
  const float r = 0.1f;
  const Mesh m = tube({{0, 0, 0}, {1, 0, 0.3f}, {2, 0, -0.2f}, {3, 0, 0.4f}, {3.5f, 0, 1.5f}, {3, 0, 2.5f}}, r, 8, false);
  int top = 0, bottom = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    // Exact comparison works because 0 / 8 and 4 / 8 are exact in float. The far side of the seam
    // has a u of 1, so each of the six path points counts once.
    if (m.uvs[i].x == 0.0f) {
      EXPECT_NEAR(m.positions[i].y, r, 1e-5f) << i;
      ++top;
    }
    if (m.uvs[i].x == 0.5f) {
      EXPECT_NEAR(m.positions[i].y, -r, 1e-5f) << i;
      ++bottom;
    }
  }
  EXPECT_EQ(top, 6);
  EXPECT_EQ(bottom, 6);
}

// Shortest distance from p to the path's segments, with t clamped so that a point past an end
// measures to that end. Neighbouring path points must differ, as their squared distance is the
// divisor.
double distanceToPolyline(Vector3 p, const std::vector<Vector3>& path) {
  double best = 1e30;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Vector3 ab = path[i + 1] - path[i];
    const float t = std::clamp(glm::dot(p - path[i], ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    best = std::min(best, double(glm::length(p - (path[i] + ab * t))));
  }
  return best;
}

TEST(Tube, SurfaceKeepsItsRadiusRoundAHelix) {
  std::vector<Vector3> path;
  for (int i = 0; i <= 24; ++i) {
    const float a = float(i) * 0.3f;
    path.emplace_back(std::cos(a), 0.15f * float(i), std::sin(a));
  }
  const float r = 0.08f;
  const Mesh m = tube(path, r, 12, false);
  ASSERT_EQ(validate(m), "");
  // A ring stands across the mean of the two steps at a bend, so on the inside it may come a
  // little nearer to the path than the radius (here a 17 degree bend: cos 8.5 degrees).
  for (Vector3 p : m.positions) {
    const double d = distanceToPolyline(p, path);
    // cos 8.5 degrees is about 0.989, so 0.985 leaves a little room below. Ring vertices stand one
    // radius from a path point, so the upper limit only forgives rounding.
    EXPECT_GE(d, r * 0.985);
    EXPECT_LE(d, r * 1.0001);
  }
}

TEST(Tube, RepeatedAndBrokenPointsAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Mesh clean = tube({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0.1f);
  // The (1, 0, 0) after the NaN point is a repeat only when compared with the last point kept, not
  // with the one just before it in the list.
  const Mesh messy = tube({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, 0.1f);
  ASSERT_EQ(clean.positions.size(), messy.positions.size());
  for (size_t i = 0; i < clean.positions.size(); ++i) EXPECT_EQ(clean.positions[i], messy.positions[i]);
  EXPECT_EQ(clean.indices, messy.indices);

  EXPECT_TRUE(tube({}, 0.1f).positions.empty());
  EXPECT_TRUE(tube({{1, 2, 3}}, 0.1f).positions.empty());
  EXPECT_TRUE(tube({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0.1f).positions.empty());
}

TEST(Tube, FullReversalStaysFinite) {
  // At the turn the directions +x and -x cancel out, so their mean cannot be normalised, and
  // validate would report a NaN that came of it. The second check rules out an empty mesh as the
  // answer.
  const Mesh m = tube({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 0.1f);
  EXPECT_EQ(validate(m), "");
  EXPECT_FALSE(m.indices.empty());
}

}  // namespace
}  // namespace tall
