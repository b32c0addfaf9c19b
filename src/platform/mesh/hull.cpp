#include "platform/mesh/mesh.h"

#include "platform/mesh/surface.h"

#include <algorithm>
#include <cmath>

namespace tall {

namespace {

// The section's outline, seen from the front (+z): a rectangle with its corners cut (eight
// points; four without a bevel), starting on the right side just below the top corner and turning
// over the top.
std::vector<Vector3> outline(const Vector4& section, float bevel) {
  const float z = section.x, a = section.y * 0.5f, b = section.z * 0.5f, y = section.w;
  const float c = std::clamp(bevel, 0.0f, 0.5f) * std::min(section.y, section.z);
  std::vector<Vector2> corners;
  if (c > 0.0f) {
    corners = {{a, b - c}, {a - c, b}, {-(a - c), b}, {-a, b - c}, {-a, -(b - c)}, {-(a - c), -b}, {a - c, -b}, {a, -(b - c)}};
  } else {
    corners = {{a, b}, {-a, b}, {-a, -b}, {a, -b}};
  }
  std::vector<Vector3> ring;
  for (const Vector2& p : corners) ring.push_back({p.x, y + p.y, z});
  return ring;
}

struct Corner {
  Vector3 p;
  Vector2 uv;
};

// One flat-shaded triangle, turned so that its front faces away from `inside`.
void addFacet(Mesh& mesh, Corner a, Corner b, Corner c, Vector3 inside) {
  Vector3 n = glm::cross(b.p - a.p, c.p - a.p);
  const float area = glm::length(n);
  if (!(area > 1e-9f)) return;  // two sections alike at a corner: nothing to draw
  n /= area;
  if (glm::dot(n, (a.p + b.p + c.p) / 3.0f - inside) < 0.0f) {
    std::swap(b, c);
    n = -n;
  }
  const auto first = uint32_t(mesh.positions.size());
  for (const Corner& k : {a, b, c}) {
    mesh.positions.push_back(k.p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(k.uv);
  }
  for (uint32_t i = 0; i < 3; ++i) mesh.indices.push_back(first + i);
}

}  // namespace

Mesh hull(const std::vector<Vector4>& sections, float bevel) {
  Mesh mesh;
  if (sections.size() < 2) return mesh;
  for (size_t k = 0; k < sections.size(); ++k) {
    const Vector4& s = sections[k];
    if (!mesh_detail::isUsableSize(s.y) || !mesh_detail::isUsableSize(s.z) || !std::isfinite(s.x) ||
        !std::isfinite(s.w) || (k > 0 && !(s.x > sections[k - 1].x))) {
      return mesh;
    }
  }
  std::vector<std::vector<Vector3>> rings;
  for (const Vector4& s : sections) rings.push_back(outline(s, bevel));
  const float length = sections.back().x - sections.front().x;
  // Around the body u runs once, from the right side over the back; v runs from the back to the front.
  const int corners = int(rings.front().size());
  auto band = [&](size_t k, int i) {
    return Corner{rings[k][size_t(i % corners)], {1.0f - float(i) / float(corners), (sections[k].x - sections.front().x) / length}};
  };
  for (size_t k = 0; k + 1 < rings.size(); ++k) {
    // Each band is convex about the axis point between its sections: the reference for "outside".
    const Vector3 inside(0.0f, (sections[k].w + sections[k + 1].w) * 0.5f, (sections[k].x + sections[k + 1].x) * 0.5f);
    for (int i = 0; i < corners; ++i) {
      addFacet(mesh, band(k, i), band(k, i + 1), band(k + 1, i + 1), inside);
      addFacet(mesh, band(k, i), band(k + 1, i + 1), band(k + 1, i), inside);
    }
  }
  // Flat caps at both ends, fanned from the section's centre, their uvs planar: seen from outside,
  // v up and u to the right across the section, its larger side spanning 0..1.
  for (size_t k : {size_t(0), rings.size() - 1}) {
    const Vector4& s = sections[k];
    const Vector3 center(0.0f, s.w, s.x);
    const float right = k == 0 ? 1.0f : -1.0f;  // the back cap is seen from behind
    const float span = std::max(s.y, s.z);
    auto cap = [&](Vector3 p) {
      return Corner{p, {0.5f + right * p.x / span, 0.5f + (p.y - s.w) / span}};
    };
    const Vector3 inside = center + Vector3(0.0f, 0.0f, k == 0 ? length * 0.5f : -length * 0.5f);
    for (int i = 0; i < corners; ++i) {
      addFacet(mesh, cap(center), cap(rings[k][size_t(i)]), cap(rings[k][size_t((i + 1) % corners)]), inside);
    }
  }
  mesh_detail::coverWithOneSubMesh(mesh);
  return mesh;
}

}  // namespace tall
