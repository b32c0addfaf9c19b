/*
 * Checks triangulateLoops on flat regions given as closed loops of points; its answer is a list of
 * indices into the points of all loops laid end to end, three to a triangle. The table test
 * measures each answer in independent ways: triangles must turn counter-clockwise, their centroids
 * must lie in the region, and their areas must add up to the expected one, so a gap, an overlap or
 * a flipped triangle shows up in at least one of them. A second test covers input that encloses
 * nothing or is not finite. The helpers build and measure loops without calling the code under
 * test.
 */
#include "platform/slicer/slicer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace tall {
namespace {

using Loops = std::vector<std::vector<Vector2>>;

std::vector<Vector2> square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Takes the loop by value, so the caller's copy keeps its direction while the returned one runs
// the other way round.
std::vector<Vector2> reversed(std::vector<Vector2> loop) {
  std::reverse(loop.begin(), loop.end());
  return loop;
}

// Even-odd test: a ray from p towards +x flips the answer at each edge it crosses, so the
// direction of the loop does not matter. The height test counts an end point only when it lies
// strictly above p, so a corner shared by two edges is not counted twice. It also skips level
// edges, which keeps the division by b.y - a.y away from zero.
bool inside(Vector2 p, const std::vector<Vector2>& loop) {
  bool in = false;
  for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const Vector2 a = loop[i], b = loop[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// Signed area, positive for a counter-clockwise loop. For square(0, 0, 2, 1) the four cross
// products are 0, 2, 2 and 0, so twice is 4 and the area 2. The products are taken in double to
// keep float rounding out of the expected value.
double shoelace(const std::vector<Vector2>& loop) {
  double twice = 0.0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Vector2 p = loop[i], q = loop[(i + 1) % loop.size()];
    twice += double(p.x) * q.y - double(q.x) * p.y;
  }
  return 0.5 * twice;
}

struct TriangulationCase {
  const char* name;
  Loops loops;
  double area;
};

TEST(Triangulate, FillsExactlyTheRegionWithUnflippedTriangles) {
  // The base of 5 by 1 plus three teeth of 1 by 2 gives the expected area of 11.
  std::vector<Vector2> comb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  std::vector<Vector2> collinear = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {1.5f, 2}, {0, 2}, {0, 1}};
  std::vector<Vector2> spiral = {{0, 0}, {6, 0}, {6, 6}, {1, 6}, {1, 2}, {4, 2}, {4, 4}, {3, 4}, {3, 3}, {2, 3},
                                 {2, 5}, {5, 5}, {5, 1}, {0, 1}};
  // The fourth and fifth points lie about half a millionth apart on each axis, yet both must still
  // appear as corners.
  std::vector<Vector2> nearTwins = {{0, 0}, {1, 0}, {1, 1}, {0.5f, 1}, {0.4999995f, 1.0000005f}, {0, 1}};
  std::vector<Vector2> circle, hole;
  // The hole has half the radius and is shifted by 0.2, so it reaches at most 0.7 from the centre
  // and stays inside the outline. Half the radius means a quarter of the area, hence the factor
  // 1.0 - 0.25 in the table.
  for (int i = 0; i < 40; ++i) {
    const float a = 2.0f * kPi * float(i) / 40.0f;
    circle.emplace_back(std::cos(a), std::sin(a));
    hole.emplace_back(0.5f * std::cos(a) + 0.2f, 0.5f * std::sin(a));
  }
  // Areas are outline minus holes, plus any island: for the island case 36 - 16 leaves a ring of
  // 20, and the inner square adds 4. A clockwise outline or a counter-clockwise hole must give the
  // same area, so the meaning of a loop comes from nesting and not from its direction.
  const TriangulationCase cases[] = {
      {"square", {square(0, 0, 2, 1)}, 2},
      {"clockwise square", {reversed(square(0, 0, 2, 1))}, 2},
      {"points along the sides", {collinear}, 6},
      {"comb", {comb}, 11},
      {"spiral", {spiral}, shoelace(spiral)},
      {"square with a hole", {square(0, 0, 4, 4), square(1, 1, 2, 2)}, 15},
      {"hole given counter-clockwise, outline clockwise", {reversed(square(0, 0, 4, 4)), reversed(square(1, 1, 2, 2))}, 15},
      {"square with three holes in a row", {square(0, 0, 7, 3), square(1, 1, 2, 2), square(3, 1, 4, 2), square(5, 1, 6, 2)}, 18},
      {"holes side by side at one height", {square(0, 0, 6, 4), square(1, 1, 2, 3), square(4, 1, 5, 3)}, 20},
      {"island in a hole", {square(0, 0, 6, 6), square(1, 1, 5, 5), square(2, 2, 4, 4)}, 20 + 4},
      {"two separate squares", {square(0, 0, 1, 1), square(3, 0, 5, 2)}, 5},
      {"hole touching its outline at a corner",
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}, {{0, 2}, {1, 1}, {2, 2}, {1, 3}}}, 16 - 2},
      {"hole touching its outline at four points, leaving four corners",
       {{{0, 0}, {2, 0}, {4, 0}, {4, 1}, {4, 2}, {2, 2}, {0, 2}, {0, 1}}, {{0, 1}, {2, 0}, {4, 1}, {2, 2}}}, 8 - 4},
      {"points closer than a micrometre", {nearTwins}, shoelace(nearTwins)},
      {"ring of many points", {circle, hole}, 0.5 * 40 * std::sin(2 * kPi / 40) * (1.0 - 0.25)},
  };
  for (const TriangulationCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector2> points;
    // Joined in the order of the loops, because the returned indices count through them as one
    // array.
    for (const auto& loop : c.loops) points.insert(points.end(), loop.begin(), loop.end());
    const std::vector<uint32_t> tris = triangulateLoops(c.loops);
    ASSERT_EQ(tris.size() % 3, 0u);
    double total = 0.0;
    // Compared by coordinates and not by index, so a point that a hole shares with its outline
    // counts once, whichever of its two indices a triangle uses.
    std::set<std::pair<float, float>> used, all;
    for (Vector2 p : points) all.insert({p.x, p.y});
    for (size_t t = 0; t < tris.size(); t += 3) {
      ASSERT_LT(tris[t + 2], points.size());
      const Vector2 a = points[tris[t]], b = points[tris[t + 1]], cc = points[tris[t + 2]];
      // Twice the signed area of the triangle: positive when a, b, cc turn counter-clockwise, zero
      // when they lie on one line.
      const double turn = double(b.x - a.x) * (cc.y - a.y) - double(b.y - a.y) * (cc.x - a.x);
      EXPECT_GT(turn, 0.0) << "flat or flipped triangle " << t / 3;
      total += 0.5 * turn;
      // Each triangle lies in the region: inside an odd number of loops.
      const Vector2 centroid = (a + b + cc) / 3.0f;
      int depth = 0;
      for (const auto& loop : c.loops) depth += inside(centroid, loop);
      EXPECT_EQ(depth % 2, 1) << "triangle " << t / 3 << " lies outside the region";
      for (const Vector2 corner : {a, b, cc}) used.insert({corner.x, corner.y});
    }
    EXPECT_NEAR(total, c.area, 1e-5);
    // Every boundary point is a corner, so the cap meets the cut faces without T-junctions.
    EXPECT_EQ(used, all);
  }
}

// No loops, a loop of two points, points on one line and a NaN coordinate each give an empty list.
// The triangle with its first point repeated at the end still gives one triangle, three indices,
// and the empty loop beside it adds nothing.
TEST(Triangulate, NothingToFillGivesNoTriangles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(triangulateLoops({}).empty());
  EXPECT_TRUE(triangulateLoops({{{0, 0}, {1, 0}}}).empty());
  EXPECT_TRUE(triangulateLoops({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}).empty());
  EXPECT_EQ(triangulateLoops({{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {}}).size(), 3u);  // closing point repeated
  EXPECT_TRUE(triangulateLoops({{{0, 0}, {nan, 0}, {1, 1}}}).empty());
}

}  // namespace
}  // namespace tall
