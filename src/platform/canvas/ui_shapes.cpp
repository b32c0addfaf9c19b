#include "platform/canvas/ui_shapes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tall {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEpsilon = 1e-9f;
const Color kWhite{1.0f};

float cross(Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool strictlyInside(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  return cross(a, b, p) > kEpsilon && cross(b, c, p) > kEpsilon && cross(c, a, p) > kEpsilon;
}

// Ear clipping: the outlines here are a few dozen points, so the simple quadratic walk is plenty.
void triangulatePolygon(const std::vector<Vector2>& p, uint32_t base, std::vector<uint32_t>& indices) {
  std::vector<uint32_t> ring(p.size());
  std::iota(ring.begin(), ring.end(), 0u);
  float area = 0.0f;
  for (size_t i = 0; i < p.size(); ++i) area += cross(Vector2(0.0f), p[i], p[(i + 1) % p.size()]);
  if (area < 0.0f) std::reverse(ring.begin(), ring.end());

  while (ring.size() >= 3) {
    const size_t n = ring.size();
    bool clipped = false;
    for (size_t i = 0; i < n && !clipped; ++i) {
      const uint32_t a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
      const float turn = cross(p[a], p[b], p[c]);
      if (std::abs(turn) <= kEpsilon) {
        // A point on a straight run (or a repeated one) adds nothing but a sliver.
        ring.erase(ring.begin() + std::ptrdiff_t(i));
        clipped = true;
        continue;
      }
      if (turn < 0.0f) continue;  // reflex corner
      bool ear = true;
      for (uint32_t k : ring) {
        if (k != a && k != b && k != c && strictlyInside(p[k], p[a], p[b], p[c])) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      indices.insert(indices.end(), {base + a, base + b, base + c});
      ring.erase(ring.begin() + std::ptrdiff_t(i));
      clipped = true;
    }
    if (!clipped) return;  // no ear left: the outline crosses itself
  }
}

// Builds pictures part by part, each part in one colour, later parts over earlier ones.
class Painter {
 public:
  explicit Painter(ShapeMesh& mesh) : mesh_(mesh) {}
  void colour(Color tint) { tint_ = tint; }

  void polygon(const std::vector<Vector2>& outline) {
    const auto base = uint32_t(mesh_.points.size());
    for (Vector2 v : outline) add(v);
    triangulatePolygon(outline, base, mesh_.indices);
  }
  // A convex outline around a centre: a fan.
  void fan(Vector2 centre, const std::vector<Vector2>& outline) {
    const auto base = uint32_t(mesh_.points.size());
    add(centre);
    for (Vector2 v : outline) add(v);
    const auto n = uint32_t(outline.size());
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = (i + 1) % n;
      if (std::abs(cross(centre, outline[i], outline[j])) > kEpsilon) {
        mesh_.indices.insert(mesh_.indices.end(), {base, base + 1 + i, base + 1 + j});
      }
    }
  }
  void circle(Vector2 centre, float radius, int segments = 24) { fan(centre, ring(centre, radius, segments, 0.0f)); }
  // A giraffe's patch: a few-sided blob, turned so that the patches do not all look alike.
  void patch(Vector2 centre, float radius, float turnDegrees) { fan(centre, ring(centre, radius, 6, turnDegrees)); }
  // A straight rod of `width` from `a` to `b`.
  void rod(Vector2 a, Vector2 b, float width) {
    const Vector2 d = b - a;
    const Vector2 side = Vector2(-d.y, d.x) * (0.5f * width / std::max(glm::length(d), kEpsilon));
    polygon({a - side, a + side, b + side, b - side});
  }

  // Stretches the picture's bounds onto the unit square.
  void fitToUnitSquare() {
    Vector2 lo(1e30f), hi(-1e30f);
    for (Vector2 v : mesh_.points) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    const Vector2 size = glm::max(hi - lo, Vector2(kEpsilon));
    for (Vector2& v : mesh_.points) v = (v - lo) / size;
  }

  static std::vector<Vector2> ring(Vector2 centre, float radius, int segments, float turnDegrees) {
    std::vector<Vector2> out;
    for (int i = 0; i < segments; ++i) {
      const float a = 2.0f * kPi * float(i) / float(segments) + glm::radians(turnDegrees);
      out.push_back(centre + radius * Vector2(std::cos(a), std::sin(a)));
    }
    return out;
  }

 private:
  void add(Vector2 v) {
    mesh_.points.push_back(v);
    mesh_.tints.push_back(tint_);
  }
  ShapeMesh& mesh_;
  Color tint_ = kWhite;
};

// ---- Single-colour shapes ----

ShapeMesh rect() {
  ShapeMesh m;
  Painter(m).polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  return m;
}

// False for a corner radius that leaves a plain rectangle.
bool roundedRect(ShapeMesh& m, Vector2 size, float cornerRadius) {
  const Vector2 extent = glm::abs(size);
  const float r = std::min(cornerRadius, 0.5f * std::min(extent.x, extent.y));
  if (!(r > 0.0f)) return false;
  constexpr int kSegments = 6;
  const Vector2 centres[4] = {{extent.x - r, r}, {extent.x - r, extent.y - r}, {r, extent.y - r}, {r, r}};
  std::vector<Vector2>& outline = m.outline;
  outline.clear();
  for (int corner = 0; corner < 4; ++corner) {
    for (int s = 0; s <= kSegments; ++s) {
      const float a = (float(corner) - 1.0f + float(s) / kSegments) * 0.5f * kPi;  // from -90 degrees, a quarter each
      const Vector2 p = (centres[corner] + r * Vector2(std::cos(a), std::sin(a))) / extent;
      // Corners that meet (a radius of half the short side) share their end points.
      if (outline.empty() || glm::length(p - outline.back()) > 1e-6f) outline.push_back(p);
    }
  }
  if (glm::length(outline.front() - outline.back()) <= 1e-6f) outline.pop_back();
  Painter(m).fan(Vector2(0.5f), outline);
  return true;
}

// The classic heart curve: its notch at t = 0, its point at t = pi, the right lobe in between.
Vector2 heartPoint(float t) {
  const float s = std::sin(t);
  return {16.0f * s * s * s, 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t)};
}
constexpr int kHeartSegments = 64;

ShapeMesh heart() {
  ShapeMesh m;
  Painter p(m);
  std::vector<Vector2> outline;
  for (int i = 0; i < kHeartSegments; ++i) outline.push_back(heartPoint(2.0f * kPi * float(i) / kHeartSegments));
  p.polygon(outline);
  p.fitToUnitSquare();
  return m;
}

// The heart cracked down the middle from the notch to the point, its halves leaning apart.
ShapeMesh brokenHeart() {
  const Vector2 tip = heartPoint(kPi);
  const std::vector<Vector2> crack = {{1.4f, 1.5f}, {-1.4f, -2.5f}, {1.4f, -6.5f}, {-1.0f, -10.5f}};  // notch to tip
  constexpr int kHalf = kHeartSegments / 2;
  std::vector<Vector2> right, left;
  for (int i = 0; i <= kHalf; ++i) right.push_back(heartPoint(kPi * float(i) / kHalf));        // notch to tip
  for (int i = 0; i <= kHalf; ++i) left.push_back(heartPoint(kPi + kPi * float(i) / kHalf));  // tip to notch
  right.insert(right.end(), crack.rbegin(), crack.rend());
  left.insert(left.end(), crack.begin(), crack.end());

  const auto lean = [&](std::vector<Vector2>& half, float degrees, float shift) {
    const float a = glm::radians(degrees);
    const glm::mat2 turn(std::cos(a), std::sin(a), -std::sin(a), std::cos(a));
    for (Vector2& v : half) v = tip + turn * (v - tip) + Vector2(shift, 0.0f);
  };
  lean(right, -9.0f, 1.0f);
  lean(left, 9.0f, -1.0f);

  ShapeMesh m;
  Painter p(m);
  p.polygon(left);
  p.polygon(right);
  p.fitToUnitSquare();
  return m;
}

// A drop: round below, drawn to a point above along the circle's tangents.
ShapeMesh tear() {
  constexpr float kApex = 2.4f;  // above the unit circle's centre
  constexpr int kSegments = 32;
  const float side = std::acos(1.0f / kApex);  // the tangent points, either side of straight up
  const float from = 0.5f * kPi - side, to = 0.5f * kPi + side - 2.0f * kPi;
  std::vector<Vector2> outline = {{0.0f, kApex}};
  for (int i = 0; i <= kSegments; ++i) {
    const float a = from + (to - from) * float(i) / kSegments;
    outline.push_back({std::cos(a), std::sin(a)});
  }
  ShapeMesh m;
  Painter p(m);
  p.polygon(outline);
  p.fitToUnitSquare();
  return m;
}

// ---- The start screen's pictures, drawn on a 100 x 100 grid in their own colours ----

ShapeMesh giraffe() {
  const Color body{1.0f, 0.8f, 0.3f, 1.0f}, ear{0.95f, 0.7f, 0.25f, 1.0f}, patches{0.78f, 0.45f, 0.15f, 1.0f},
      mane{0.5f, 0.28f, 0.1f, 1.0f}, muzzle{1.0f, 0.9f, 0.62f, 1.0f}, dark{0.12f, 0.08f, 0.05f, 1.0f};
  ShapeMesh m;
  Painter p(m);
  p.colour(mane);
  p.polygon({{23, 0}, {30, 0}, {47, 62}, {42, 66}});
  p.colour(body);
  p.polygon({{28, 0}, {60, 0}, {66, 56}, {46, 64}});  // the neck, leaning forward
  p.colour(ear);
  p.polygon({{48, 70}, {35, 80}, {44, 64}});
  p.colour(mane);  // the horns, their roots hidden under the head
  p.rod({52, 74}, {50, 90}, 3.0f);
  p.rod({59, 76}, {60, 92}, 3.0f);
  p.circle({50, 90}, 3.0f, 12);
  p.circle({60, 92}, 3.0f, 12);
  p.colour(body);
  p.polygon({{42, 60}, {46, 74}, {60, 80}, {80, 76}, {90, 70}, {94, 63}, {88, 56}, {66, 54}, {52, 54}});
  p.colour(patches);
  p.patch({38, 10}, 6.0f, 10.0f);
  p.patch({52, 22}, 5.0f, 35.0f);
  p.patch({44, 34}, 5.0f, 5.0f);
  p.patch({56, 42}, 4.5f, 25.0f);
  p.patch({50, 52}, 4.0f, 15.0f);
  p.patch({58, 66}, 3.5f, 30.0f);
  p.colour(muzzle);
  p.circle({85, 63}, 7.0f);
  p.colour(dark);
  p.circle({68, 69}, 2.8f, 12);  // the eye
  p.circle({90, 64}, 1.2f, 8);   // the nostril
  p.fitToUnitSquare();
  return m;
}

ShapeMesh bush() {
  const Color dark{0.16f, 0.5f, 0.2f, 1.0f}, mid{0.26f, 0.65f, 0.26f, 1.0f}, light{0.45f, 0.8f, 0.35f, 1.0f};
  ShapeMesh m;
  Painter p(m);
  p.colour(dark);
  p.polygon({{12, 8}, {88, 8}, {88, 20}, {12, 20}});  // a flat foot on the ground
  p.circle({22, 28}, 20.0f);
  p.circle({78, 28}, 20.0f);
  p.circle({50, 40}, 28.0f);
  p.circle({36, 50}, 20.0f);
  p.circle({64, 50}, 20.0f);
  p.colour(mid);
  p.circle({30, 24}, 16.0f);
  p.circle({70, 24}, 16.0f);
  p.circle({50, 26}, 18.0f);
  p.colour(light);
  p.circle({40, 56}, 6.0f, 12);
  p.circle({62, 44}, 5.0f, 12);
  p.circle({28, 34}, 4.0f, 12);
  p.fitToUnitSquare();
  return m;
}

// A ribbon for a title: a rounded band with a notched tail showing below each end.
ShapeMesh banner() {
  const Color tail{0.7f, 0.7f, 0.7f, 1.0f};
  ShapeMesh m;
  Painter p(m);
  p.colour(tail);
  p.polygon({{0.0f, 0.0f}, {0.22f, 0.0f}, {0.22f, 0.6f}, {0.0f, 0.6f}, {0.07f, 0.3f}});
  p.polygon({{1.0f, 0.0f}, {0.78f, 0.0f}, {0.78f, 0.6f}, {1.0f, 0.6f}, {0.93f, 0.3f}});
  p.colour(kWhite);
  const float r = 0.12f;
  std::vector<Vector2> band;
  const Vector2 centres[4] = {{0.9f - r, 0.2f + r}, {0.9f - r, 1.0f - r}, {0.1f + r, 1.0f - r}, {0.1f + r, 0.2f + r}};
  for (int corner = 0; corner < 4; ++corner) {
    for (int s = 0; s <= 6; ++s) {
      const float a = (float(corner) - 1.0f + float(s) / 6.0f) * 0.5f * kPi;
      band.push_back(centres[corner] + r * Vector2(std::cos(a), std::sin(a)));
    }
  }
  p.fan(Vector2(0.5f, 0.6f), band);
  p.fitToUnitSquare();
  return m;
}

}  // namespace

const ShapeMesh& shapeMesh(ImageShape shape, Vector2 size, float cornerRadius, ShapeMesh& scratch) {
  static const ShapeMesh kRect = rect(), kHeart = heart(), kBrokenHeart = brokenHeart(), kTear = tear(), kGiraffe = giraffe(),
                         kBush = bush(), kBanner = banner();
  switch (shape) {
    case ImageShape::Heart: return kHeart;
    case ImageShape::BrokenHeart: return kBrokenHeart;
    case ImageShape::Tear: return kTear;
    case ImageShape::Giraffe: return kGiraffe;
    case ImageShape::Bush: return kBush;
    case ImageShape::Banner: return kBanner;
    case ImageShape::RoundedRect:
      scratch.clear();
      if (roundedRect(scratch, size, cornerRadius)) return scratch;
      break;
    case ImageShape::Rect:
    case ImageShape::Custom:  // a picture of its own is not drawn yet: its rectangle stands in
      break;
  }
  return kRect;
}

}  // namespace tall
