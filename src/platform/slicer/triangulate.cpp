#include "platform/slicer/triangulate.h"

#include "platform/slicer/slicer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tall::slicer_detail {
namespace {

// While other ears remain, a corner has to turn this many tolerances off straight to be cut as one.
constexpr double kSliverFactor = 100.0;

// Twice the signed area of triangle a, b, c: positive when it turns counter-clockwise.
double cross(Point2 a, Point2 b, Point2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Inside or on the border of triangle a, b, c, whichever way it turns; a flat triangle holds nothing.
bool inTriangle(Point2 w, Point2 a, Point2 b, Point2 c, double tol) {
  const double turn = cross(a, b, c);
  if (turn == 0.0) return false;
  const double s = turn > 0.0 ? 1.0 : -1.0;
  return s * cross(a, b, w) >= -tol * glm::length(b - a) && s * cross(b, c, w) >= -tol * glm::length(c - b) &&
         s * cross(c, a, w) >= -tol * glm::length(a - c);
}

double distanceToSegment(Point2 p, Point2 a, Point2 b) {
  const Point2 ab = b - a;
  const double len2 = glm::dot(ab, ab);
  const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return glm::length(p - (a + ab * t));
}

struct Loop {
  std::vector<uint32_t> points;
  double area = 0.0;
  int depth = 0;
};

double signedArea(const std::vector<Point2>& pts, const std::vector<uint32_t>& ids) {
  double twice = 0.0;
  for (size_t i = 0; i < ids.size(); ++i) {
    const Point2 p = pts[ids[i]], q = pts[ids[(i + 1) % ids.size()]];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice * 0.5;
}

bool onBoundary(const std::vector<Point2>& pts, const Loop& loop, Point2 p, double tol) {
  for (size_t i = 0; i < loop.points.size(); ++i) {
    if (distanceToSegment(p, pts[loop.points[i]], pts[loop.points[(i + 1) % loop.points.size()]]) <= tol) return true;
  }
  return false;
}

bool pointInLoop(const std::vector<Point2>& pts, const Loop& loop, Point2 p) {
  bool inside = false;
  for (size_t i = 0, j = loop.points.size() - 1; i < loop.points.size(); j = i++) {
    const Point2 a = pts[loop.points[i]], b = pts[loop.points[j]];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// Loops of a cut never cross, but they may touch; the test uses a point of `inner` off `outer`'s
// border: one of its corners, else the middle of one of its sides (a hole may touch its outline
// at every corner).
bool contains(const std::vector<Point2>& pts, const Loop& outer, const Loop& inner, double tol) {
  for (uint32_t id : inner.points) {
    if (!onBoundary(pts, outer, pts[id], tol)) return pointInLoop(pts, outer, pts[id]);
  }
  for (size_t i = 0; i < inner.points.size(); ++i) {
    const Point2 middle = (pts[inner.points[i]] + pts[inner.points[(i + 1) % inner.points.size()]]) * 0.5;
    if (!onBoundary(pts, outer, middle, tol)) return pointInLoop(pts, outer, middle);
  }
  return false;
}

// Ear clipping over a doubly linked ring of nodes; a node names a point, and the bridges to holes
// add second nodes for the points at both ends of each bridge.
class EarClipper {
 public:
  EarClipper(const std::vector<Point2>& pts, double tol, std::vector<uint32_t>& out)
      : pts_(pts), tol_(tol), out_(out) {}

  int addRing(const std::vector<uint32_t>& ids) {
    const int first = int(point_.size());
    for (uint32_t id : ids) newNode(id);
    const int n = int(ids.size());
    for (int i = 0; i < n; ++i) {
      next_[size_t(first + i)] = first + (i + 1) % n;
      prev_[size_t(first + i)] = first + (i + n - 1) % n;
    }
    return first;
  }

  // Joins a clockwise hole ring to the counter-clockwise ring holding `outer` by a two-way cut
  // from the hole's rightmost point to a point of the ring it can see.
  bool bridgeHole(int hole, int outer) {
    int m = hole;
    for (int v = next_[size_t(hole)]; v != hole; v = next_[size_t(v)]) {
      if (at(v).x > at(m).x || (at(v).x == at(m).x && at(v).y > at(m).y)) m = v;
    }
    const int p = findBridge(m, outer);
    if (p < 0) return false;
    const int m2 = newNode(point_[size_t(m)]);
    const int p2 = newNode(point_[size_t(p)]);
    const int pNext = next_[size_t(p)], mPrev = prev_[size_t(m)];
    link(p, m);
    link(mPrev, m2);
    link(m2, p2);
    link(p2, pNext);
    return true;
  }

  void clip(int start) {
    std::vector<int> ring;
    int v = start;
    do {
      ring.push_back(v);
      v = next_[size_t(v)];
    } while (v != start);
    convex_.assign(point_.size(), 0);
    listed_.assign(point_.size(), 0);
    candidates_.clear();
    sorted_ = false;
    for (int node : ring) refresh(node);
    // Points the boundary passes more than once (bridge ends, a hole touching its outline) are
    // checked at every ear whatever their corner's shape: see holdsNoPoint.
    std::vector<int> byPosition = ring;
    std::sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
      return at(a).x < at(b).x || (at(a).x == at(b).x && at(a).y < at(b).y);
    });
    pinch_.assign(point_.size(), 0);
    for (size_t i = 0; i + 1 < byPosition.size(); ++i) {
      if (at(byPosition[i]) != at(byPosition[i + 1])) continue;
      for (int node : {byPosition[i], byPosition[i + 1]}) {
        pinch_[size_t(node)] = 1;
        addCandidate(node);
      }
    }
    // Sorted by x, so an ear looks only at the candidates within its own width.
    std::sort(candidates_.begin(), candidates_.end(), [&](int a, int b) { return at(a).x < at(b).x; });
    sorted_ = true;

    int count = int(ring.size());
    int stall = 0;
    bool picky = true;
    v = start;
    while (count > 3) {
      const int p = prev_[size_t(v)], n = next_[size_t(v)];
      // A zero-length edge or a zero-width spike adds no area: drop the node and look again. A spike
      // next to v (the boundary going out to a neighbour and straight back to v's point, as a hole
      // touching its outline leaves once the ears around the touch are cut) goes first, or v's ear
      // would cover the far side of it.
      if (samePoint(v, n) || samePoint(p, n)) {
        unlink(v, count);
        v = p;
        stall = 0;
        continue;
      }
      if (samePoint(v, next_[size_t(n)]) || samePoint(prev_[size_t(p)], v)) {
        unlink(samePoint(v, next_[size_t(n)]) ? n : p, count);
        stall = 0;
        continue;
      }
      if ((!picky || !nearlyFlat(v)) && isEar(p, v, n)) {
        emit(p, v, n);
        unlink(v, count);
        v = n;
        stall = 0;
        picky = true;
        continue;
      }
      v = n;
      if (count * 2 < int(candidates_.size())) dropSpentCandidates();
      if (++stall > count) {
        stall = 0;
        if (picky) {
          picky = false;
          continue;
        }
        if (!fallback(v, count)) return;
        v = next_[size_t(v)];
      }
    }
    if (count == 3 && cross(at(prev_[size_t(v)]), at(v), at(next_[size_t(v)])) > 0.0) {
      emit(prev_[size_t(v)], v, next_[size_t(v)]);
    }
  }

 private:
  Point2 at(int node) const { return pts_[point_[size_t(node)]]; }
  bool samePoint(int a, int b) const { return point_[size_t(a)] == point_[size_t(b)] || at(a) == at(b); }

  int newNode(uint32_t id) {
    point_.push_back(id);
    prev_.push_back(-1);
    next_.push_back(-1);
    removed_.push_back(0);
    return int(point_.size() - 1);
  }
  void link(int a, int b) {
    next_[size_t(a)] = b;
    prev_[size_t(b)] = a;
  }

  bool strictlyConvex(int v) const {
    const Point2 p = at(prev_[size_t(v)]), c = at(v), n = at(next_[size_t(v)]);
    return cross(p, c, n) > tol_ * glm::length(n - p);
  }

  // A corner this close to straight would make a sliver of an ear, its normal at the mercy of
  // rounding; it is left until clipping its neighbours has opened it up, unless nothing else is left.
  bool nearlyFlat(int v) const {
    const Point2 p = at(prev_[size_t(v)]), c = at(v), n = at(next_[size_t(v)]);
    return cross(p, c, n) <= kSliverFactor * tol_ * glm::length(n - p);
  }

  // Whether the direction from node v towards point m enters the polygon at v.
  bool locallyInside(int v, Point2 m) const {
    const Point2 a = at(prev_[size_t(v)]), c = at(v), b = at(next_[size_t(v)]);
    if (cross(a, c, b) < 0.0) return cross(a, c, m) >= 0.0 || cross(c, b, m) >= 0.0;
    return cross(a, c, m) >= 0.0 && cross(c, b, m) >= 0.0;
  }

  int findBridge(int mNode, int outer) const {
    const Point2 m = at(mNode);
    // Cast a ray from m towards +x; on a counter-clockwise ring the edges that face m run upwards.
    double hitX = std::numeric_limits<double>::infinity();
    int hit = -1;
    int a = outer;
    do {
      const int b = next_[size_t(a)];
      const Point2 pa = at(a), pb = at(b);
      if (pa.y <= m.y && m.y <= pb.y && pa.y < pb.y) {
        const double x = pa.x + (m.y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y);
        if (x >= m.x - tol_ && x < hitX) {
          hitX = x;
          hit = m.y == pa.y ? a : (m.y == pb.y ? b : (pa.x > pb.x ? a : b));
        }
      }
      a = b;
    } while (a != outer);
    if (hit < 0) return -1;

    // Points inside the triangle (m, ray hit, candidate) can hide the candidate; of those, the one
    // closest in angle to the ray is visible from m.
    const Point2 rayHit(hitX, m.y), candidate = at(hit);
    int best = hit;
    double bestTan = std::numeric_limits<double>::infinity();
    a = outer;
    do {
      const Point2 w = at(a);
      if (a != hit && w.x > m.x && w.x <= candidate.x && inTriangle(w, m, rayHit, candidate, tol_)) {
        const double tangent = std::fabs(w.y - m.y) / (w.x - m.x);
        if ((tangent < bestTan || (tangent == bestTan && w.x < at(best).x)) && locallyInside(a, m)) {
          best = a;
          bestTan = tangent;
        }
      }
      a = next_[size_t(a)];
    } while (a != outer);

    // An earlier bridge may have doubled the chosen point: take the copy whose corner opens towards m.
    if (!locallyInside(best, m)) {
      a = outer;
      do {
        if (samePoint(a, best) && locallyInside(a, m)) return a;
        a = next_[size_t(a)];
      } while (a != outer);
    }
    return best;
  }

  // Only corners that are not strictly convex can lie inside an ear, so only they are checked.
  void refresh(int v) {
    convex_[size_t(v)] = strictlyConvex(v) ? 1 : 0;
    if (!convex_[size_t(v)]) addCandidate(v);
  }

  void addCandidate(int v) {
    if (listed_[size_t(v)]) return;
    listed_[size_t(v)] = 1;
    if (!sorted_) {
      candidates_.push_back(v);
      return;
    }
    auto place = std::upper_bound(candidates_.begin(), candidates_.end(), at(v).x,
                                  [&](double x, int w) { return x < at(w).x; });
    candidates_.insert(place, v);
  }

  // Clipped nodes, and corners that have turned convex, can no longer block an ear.
  void dropSpentCandidates() {
    size_t kept = 0;
    for (int w : candidates_) {
      if (!removed_[size_t(w)] && (!convex_[size_t(w)] || pinch_[size_t(w)])) {
        candidates_[kept++] = w;
      } else {
        listed_[size_t(w)] = 0;
      }
    }
    candidates_.resize(kept);
  }

  bool isEar(int p, int v, int n) const { return convex_[size_t(v)] && holdsNoPoint(p, v, n); }

  bool holdsNoPoint(int p, int v, int n) const {
    const Point2 a = at(p), b = at(v), c = at(n);
    const Point2 low = glm::min(a, glm::min(b, c)) - tol_, high = glm::max(a, glm::max(b, c)) + tol_;
    auto first = std::lower_bound(candidates_.begin(), candidates_.end(), low.x,
                                  [&](int w, double x) { return at(w).x < x; });
    for (auto it = first; it != candidates_.end() && at(*it).x <= high.x; ++it) {
      const int w = *it;
      if (removed_[size_t(w)] || w == p || w == v || w == n) continue;
      const Point2 q = at(w);
      if (q.y < low.y || q.y > high.y) continue;
      // A second pass of the boundary through one of the ear's corners (where a hole touches its
      // outline, or at a bridge's end) blocks the ear if it runs into the ear from there.
      if (samePoint(w, p)) {
        if (entersCorner(w, a, b, c)) return false;
        continue;
      }
      if (samePoint(w, v)) {
        if (entersCorner(w, b, c, a)) return false;
        continue;
      }
      if (samePoint(w, n)) {
        if (entersCorner(w, c, a, b)) return false;
        continue;
      }
      if (convex_[size_t(w)]) continue;  // only a corner that is not convex can lie in an ear
      // Blocked by a point inside, or one so near the new side (p to n) that it would end up on it,
      // a crack. The tolerance covers that side only as far as it reaches: along a long straight
      // run, the next point lies just beyond the end of each sharp ear's side and must not block.
      if (inTriangle(at(w), a, b, c, 0.0) || distanceToSegment(at(w), a, c) <= tol_) return false;
    }
    return true;
  }

  // Whether either boundary edge at node w (sitting on the ear's corner `corner`, whose neighbours
  // in the ear's counter-clockwise order are `after` and `before`) heads into the ear.
  bool entersCorner(int w, Point2 corner, Point2 after, Point2 before) const {
    for (int q : {prev_[size_t(w)], next_[size_t(w)]}) {
      const Point2 d = at(q);
      if (cross(corner, after, d) > 0.0 && cross(before, corner, d) > 0.0) return true;
    }
    return false;
  }

  void emit(int p, int v, int n) {
    out_.push_back(point_[size_t(p)]);
    out_.push_back(point_[size_t(v)]);
    out_.push_back(point_[size_t(n)]);
  }

  void unlink(int v, int& count) {
    const int p = prev_[size_t(v)], n = next_[size_t(v)];
    link(p, n);
    removed_[size_t(v)] = 1;
    --count;
    refresh(p);
    refresh(n);
  }

  // No ear in a whole turn happens on rounding trouble, or when a section is so small that its
  // corners are all within the tolerance of straight. Clip the widest corner that turns the right
  // way at all, preferring one that holds no other point: a sliver keeps the cap closed, where a
  // dropped corner would leave a gap beside it. Only a loop with no such corner left (no area
  // either) gives up a corner without a face.
  bool fallback(int& v, int& count) {
    int widest = -1, widestEmpty = -1;
    double widestTurn = 0.0, widestEmptyTurn = 0.0;
    int u = v;
    do {
      const int p = prev_[size_t(u)], n = next_[size_t(u)];
      const double turn = cross(at(p), at(u), at(n));
      if (turn > widestTurn) {
        widest = u;
        widestTurn = turn;
      }
      if (turn > widestEmptyTurn && holdsNoPoint(p, u, n)) {
        widestEmpty = u;
        widestEmptyTurn = turn;
      }
      u = n;
    } while (u != v);
    const int corner = widestEmpty >= 0 ? widestEmpty : widest;
    if (corner < 0) {
      v = prev_[size_t(v)];
      unlink(next_[size_t(v)], count);
      return count >= 3;
    }
    const int p = prev_[size_t(corner)];
    emit(p, corner, next_[size_t(corner)]);
    unlink(corner, count);
    v = p;
    return true;
  }

  const std::vector<Point2>& pts_;
  const double tol_;
  std::vector<uint32_t>& out_;
  std::vector<uint32_t> point_;
  std::vector<int> prev_, next_;
  std::vector<char> removed_, convex_, listed_, pinch_;
  std::vector<int> candidates_;  // corners that may block an ear, by x once clipping starts
  bool sorted_ = false;
};

}  // namespace

std::vector<uint32_t> triangulate(const std::vector<std::vector<Point2>>& loops, double tolerance) {
  std::vector<Point2> pts;
  std::vector<Loop> kept;
  for (const auto& loop : loops) {
    const uint32_t base = uint32_t(pts.size());
    pts.insert(pts.end(), loop.begin(), loop.end());
    Loop l;
    for (uint32_t i = 0; i < uint32_t(loop.size()); ++i) {
      // Only exact repeats go: every distinct point of a cut's rim has to stay a corner of the cap.
      if (l.points.empty() || loop[i] != pts[l.points.back()]) l.points.push_back(base + i);
    }
    while (l.points.size() > 1 && pts[l.points.back()] == pts[l.points.front()]) l.points.pop_back();
    if (l.points.size() < 3) continue;
    l.area = signedArea(pts, l.points);
    if (l.area == 0.0) continue;  // encloses nothing
    kept.push_back(std::move(l));
  }

  for (size_t i = 0; i < kept.size(); ++i) {
    for (size_t j = 0; j < kept.size(); ++j) {
      if (i != j && std::fabs(kept[j].area) > std::fabs(kept[i].area) && contains(pts, kept[j], kept[i], tolerance)) {
        ++kept[i].depth;
      }
    }
  }
  // Winding is set by nesting, not trusted from the input: outer loops turn counter-clockwise, holes clockwise.
  for (Loop& l : kept) {
    const bool hole = l.depth % 2 == 1;
    if ((l.area < 0.0) != hole) {
      std::reverse(l.points.begin(), l.points.end());
      l.area = -l.area;
    }
  }

  std::vector<uint32_t> out;
  EarClipper clipper(pts, tolerance, out);
  for (size_t o = 0; o < kept.size(); ++o) {
    if (kept[o].depth % 2 == 1) continue;
    std::vector<size_t> holes;
    for (size_t h = 0; h < kept.size(); ++h) {
      if (kept[h].depth != kept[o].depth + 1 || !contains(pts, kept[o], kept[h], tolerance)) continue;
      // The nearest enclosing outer loop owns the hole.
      bool nearer = false;
      for (size_t k = 0; k < kept.size() && !nearer; ++k) {
        nearer = k != o && kept[k].depth == kept[o].depth && std::fabs(kept[k].area) < std::fabs(kept[o].area) &&
                 contains(pts, kept[k], kept[h], tolerance);
      }
      if (!nearer) holes.push_back(h);
    }
    auto maxX = [&](size_t h) {
      double x = -std::numeric_limits<double>::infinity();
      for (uint32_t id : kept[h].points) x = std::max(x, pts[id].x);
      return x;
    };
    // Rightmost holes first, so every bridge runs to the outer loop or to a hole already joined.
    std::stable_sort(holes.begin(), holes.end(), [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
    const int start = clipper.addRing(kept[o].points);
    // A hole that sees no point of its outline (only in broken input) is left out: it gets covered.
    for (size_t h : holes) clipper.bridgeHole(clipper.addRing(kept[h].points), start);
    clipper.clip(start);
  }
  return out;
}

}  // namespace tall::slicer_detail

namespace tall {

std::vector<uint32_t> triangulateLoops(const std::vector<std::vector<Vector2>>& loops) {
  std::vector<std::vector<slicer_detail::Point2>> points(loops.size());
  double scale = 0.0;
  for (size_t i = 0; i < loops.size(); ++i) {
    for (Vector2 p : loops[i]) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
      points[i].emplace_back(p.x, p.y);
      scale = std::max({scale, std::fabs(double(p.x)), std::fabs(double(p.y))});
    }
  }
  return slicer_detail::triangulate(points, 1e-6 * std::max(scale, 1e-6));
}

}  // namespace tall
