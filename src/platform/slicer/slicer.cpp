#include "platform/slicer/slicer.h"

#include "platform/slicer/loops.h"
#include "platform/slicer/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace tall {
namespace {

using slicer_detail::Point2;
using DVec3 = glm::dvec3;

// How near counts as "on the plane" and as "the same point": a small share of the mesh's size, but
// never finer than float spacing allows where the mesh sits (a few steps of the float grid at its
// farthest coordinate). Welding stays far finer than the plane's tolerance: it only has to join
// copies of one point, and merging distinct points near a vertex just off the plane would tear the
// tiny piece around that vertex.
struct Tolerances {
  double onPlane;
  double weld;
};

Tolerances tolerancesFor(const Bounds& box) {
  const double size = glm::length(glm::dvec3(box.size()));
  const double reach = std::max({std::fabs(double(box.min.x)), std::fabs(double(box.min.y)),
                                 std::fabs(double(box.min.z)), std::fabs(double(box.max.x)),
                                 std::fabs(double(box.max.y)), std::fabs(double(box.max.z))});
  const double floatStep = reach * double(std::numeric_limits<float>::epsilon());
  return {std::max({1e-6 * size, 8.0 * floatStep, 1e-12}), std::max({1e-7 * size, 4.0 * floatStep, 1e-13})};
}

bool isFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool lessByPosition(Vector3 a, Vector3 b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// A corner of an output triangle: an input vertex, or a point where the plane crosses an input edge.
struct Corner {
  bool onEdge = false;
  uint32_t index = 0;  // input vertex, or cut point
};

struct Part {
  Mesh mesh;
  std::vector<int64_t> fromVertex;             // input vertex -> part vertex, -1 when not used yet
  std::vector<int64_t> fromCut;                // cut point -> part vertex
  std::vector<char> onPlane;                   // per part vertex
  std::vector<std::vector<uint32_t>> faces;    // per input sub-mesh, part vertex triples
  std::vector<int64_t> weld;                   // per part vertex: welded id on the plane, -1 off it
};

class MeshCutter {
 public:
  MeshCutter(const Mesh& mesh, DVec3 normal, double offset, double onPlane)
      : mesh_(mesh), normal_(normal), offset_(offset) {
    const size_t n = mesh.positions.size();
    distance_.resize(n);
    side_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      distance_[i] = glm::dot(normal_, DVec3(mesh.positions[i])) - offset_;
      side_[i] = distance_[i] > onPlane ? 1 : (distance_[i] < -onPlane ? -1 : 0);
    }
  }

  int side(uint32_t vertex) const { return side_[vertex]; }

  void begin(size_t subMeshCount) {
    for (Part* part : {&upper, &lower}) {
      part->fromVertex.assign(mesh_.positions.size(), -1);
      part->faces.assign(subMeshCount, {});
    }
  }

  // Sorts one input triangle into the parts, splitting it where the plane crosses it.
  void addTriangle(size_t sub, uint32_t a, uint32_t b, uint32_t c) {
    const int sa = side_[a], sb = side_[b], sc = side_[c];
    const Corner ca{false, a}, cb{false, b}, cc{false, c};
    if (sa >= 0 && sb >= 0 && sc >= 0 && (sa | sb | sc) != 0) return emit(upper, sub, ca, cb, cc);
    if (sa <= 0 && sb <= 0 && sc <= 0 && (sa | sb | sc) != 0) return emit(lower, sub, ca, cb, cc);
    if (sa == 0 && sb == 0 && sc == 0) {
      // A face lying in the plane that looks up is the top of something below it, and the reverse.
      const Vector3 pa = mesh_.positions[a], pb = mesh_.positions[b], pc = mesh_.positions[c];
      const double facing = glm::dot(DVec3(glm::cross(pb - pa, pc - pa)), normal_);
      return emit(facing < 0.0 ? upper : lower, sub, ca, cb, cc);
    }
    // The plane crosses the triangle. Turn the corners (keeping the winding) so `a` is either the
    // one on the plane or the one alone on its side.
    uint32_t v[3] = {a, b, c};
    int s[3] = {sa, sb, sc};
    int lead = 0;
    const int zeros = (sa == 0) + (sb == 0) + (sc == 0);
    for (int i = 0; i < 3; ++i) {
      if (zeros == 1 ? s[i] == 0 : (s[i] != s[(i + 1) % 3] && s[i] != s[(i + 2) % 3])) lead = i;
    }
    const uint32_t x = v[lead], y = v[(lead + 1) % 3], z = v[(lead + 2) % 3];
    const int sx = s[lead], sy = s[(lead + 1) % 3];
    if (zeros == 1) {
      const Corner m{true, cutPoint(y, z)};
      emit(partFor(sy), sub, {false, x}, {false, y}, m);
      emit(partFor(-sy), sub, {false, x}, m, {false, z});
      return;
    }
    const Corner mxy{true, cutPoint(x, y)}, mzx{true, cutPoint(z, x)};
    emit(partFor(sx), sub, {false, x}, mxy, mzx);
    // The quad left on the other side is split along its shorter diagonal.
    Part& other = partFor(-sx);
    const Vector3 py = mesh_.positions[y], pz = mesh_.positions[z];
    if (glm::length(cuts_[mxy.index].position - pz) <= glm::length(py - cuts_[mzx.index].position)) {
      emit(other, sub, mxy, {false, y}, {false, z});
      emit(other, sub, mxy, {false, z}, mzx);
    } else {
      emit(other, sub, {false, y}, {false, z}, mzx);
      emit(other, sub, {false, y}, mzx, mxy);
    }
  }

  Part upper, lower;

 private:
  struct CutPoint {
    Vector3 position, normal;
    Vector2 uv;
  };

  Part& partFor(int side) { return side > 0 ? upper : lower; }

  // Where the plane crosses edge i-j. Computed from the endpoints in position order, so the two
  // faces on either side of an edge (even across a uv seam, with their own vertices) get the very
  // same point and the parts stay watertight.
  uint32_t cutPoint(uint32_t i, uint32_t j) {
    const uint64_t key = (uint64_t(std::min(i, j)) << 32) | std::max(i, j);
    auto found = cutIndex_.find(key);
    if (found != cutIndex_.end()) return found->second;
    if (lessByPosition(mesh_.positions[j], mesh_.positions[i])) std::swap(i, j);
    const double t = distance_[i] / (distance_[i] - distance_[j]);
    DVec3 p = DVec3(mesh_.positions[i]) + (DVec3(mesh_.positions[j]) - DVec3(mesh_.positions[i])) * t;
    p -= normal_ * (glm::dot(normal_, p) - offset_);
    const float tf = float(t);
    CutPoint cut{Vector3(p), normalizedOrZero(glm::mix(mesh_.normals[i], mesh_.normals[j], tf)),
                 glm::mix(mesh_.uvs[i], mesh_.uvs[j], tf)};
    cuts_.push_back(cut);
    const uint32_t index = uint32_t(cuts_.size() - 1);
    cutIndex_.emplace(key, index);
    return index;
  }

  uint32_t vertexIn(Part& part, Corner corner) {
    std::vector<int64_t>& map = corner.onEdge ? part.fromCut : part.fromVertex;
    if (corner.onEdge && map.size() <= corner.index) map.resize(cuts_.size(), -1);
    if (map[corner.index] >= 0) return uint32_t(map[corner.index]);
    Mesh& m = part.mesh;
    if (corner.onEdge) {
      const CutPoint& cut = cuts_[corner.index];
      m.positions.push_back(cut.position);
      m.normals.push_back(cut.normal);
      m.uvs.push_back(cut.uv);
    } else {
      m.positions.push_back(mesh_.positions[corner.index]);
      m.normals.push_back(mesh_.normals[corner.index]);
      m.uvs.push_back(mesh_.uvs[corner.index]);
    }
    part.onPlane.push_back(corner.onEdge || side_[corner.index] == 0);
    map[corner.index] = int64_t(m.positions.size() - 1);
    return uint32_t(map[corner.index]);
  }

  void emit(Part& part, size_t sub, Corner a, Corner b, Corner c) {
    std::vector<uint32_t>& faces = part.faces[sub];
    faces.push_back(vertexIn(part, a));
    faces.push_back(vertexIn(part, b));
    faces.push_back(vertexIn(part, c));
  }

  const Mesh& mesh_;
  const DVec3 normal_;
  const double offset_;
  std::vector<double> distance_;
  std::vector<int> side_;
  std::vector<CutPoint> cuts_;
  std::unordered_map<uint64_t, uint32_t> cutIndex_;
};

// Merges the on-plane vertices of both parts by position and moves each onto its group's first
// point, so the caps and the cut faces share exact positions; drops the faces this collapses.
// Returns the group representatives.
std::vector<Vector3> weldOnPlane(Part& upper, Part& lower, double tolerance) {
  std::vector<Vector3> positions;
  for (Part* part : {&upper, &lower}) {
    for (size_t v = 0; v < part->onPlane.size(); ++v) {
      if (part->onPlane[v]) positions.push_back(part->mesh.positions[v]);
    }
  }
  const std::vector<uint32_t> ids = weldByPosition(positions, float(tolerance));
  std::vector<Vector3> representative;
  size_t next = 0;
  for (Part* part : {&upper, &lower}) {
    part->weld.assign(part->onPlane.size(), -1);
    for (size_t v = 0; v < part->onPlane.size(); ++v) {
      if (!part->onPlane[v]) continue;
      const uint32_t id = ids[next++];
      if (id == representative.size()) representative.push_back(part->mesh.positions[v]);
      part->weld[v] = id;
      part->mesh.positions[v] = representative[id];
    }
    // A face with two corners merged has collapsed to a line; its neighbours now meet each other
    // across it, so dropping it keeps the part closed.
    for (std::vector<uint32_t>& faces : part->faces) {
      size_t kept = 0;
      for (size_t t = 0; t + 2 < faces.size(); t += 3) {
        const int64_t a = part->weld[faces[t]], b = part->weld[faces[t + 1]], c = part->weld[faces[t + 2]];
        const bool collapsed = (a >= 0 && (a == b || a == c)) || (b >= 0 && b == c);
        if (collapsed) continue;
        for (size_t k = 0; k < 3; ++k) faces[kept + k] = faces[t + k];
        kept += 3;
      }
      faces.resize(kept);
    }
  }
  return representative;
}

// The lower part's edges in the plane that no other lower face shares in reverse: its open rim,
// which the cap has to close. For a closed mesh the upper rim is the same edges reversed.
std::vector<std::pair<uint32_t, uint32_t>> rimEdges(const Part& lower) {
  std::unordered_map<uint64_t, int> count;
  for (const std::vector<uint32_t>& faces : lower.faces) {
    for (size_t t = 0; t + 2 < faces.size(); t += 3) {
      for (int e = 0; e < 3; ++e) {
        const int64_t a = lower.weld[faces[t + size_t(e)]], b = lower.weld[faces[t + size_t(e + 1) % 3]];
        if (a < 0 || b < 0 || a == b) continue;
        ++count[(uint64_t(a) << 32) | uint64_t(b)];
      }
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (const auto& [key, n] : count) {
    const uint32_t a = uint32_t(key >> 32), b = uint32_t(key & 0xffffffffu);
    auto reverse = count.find((uint64_t(b) << 32) | a);
    const int net = n - (reverse == count.end() ? 0 : reverse->second);
    for (int i = 0; i < net; ++i) edges.emplace_back(a, b);
  }
  std::sort(edges.begin(), edges.end());  // hash order must not leak into the result
  return edges;
}

// Triangulates the rim loops and adds the cap faces to both parts' last sub-mesh lists.
void addCaps(Part& upper, Part& lower, const std::vector<Vector3>& welded, Vector3 normal, double tolerance,
             const UvRect& uvRect) {
  const std::vector<std::vector<uint32_t>> loops =
      slicer_detail::chainLoops(rimEdges(lower), uint32_t(welded.size()));
  if (loops.empty()) return;

  // A frame in the plane with axisU x axisV = normal, so counter-clockwise in it faces +normal.
  const Vector3 reference = std::fabs(normal.x) < 0.9f ? axis::kRight : axis::kForward;
  const DVec3 axisU = DVec3(normalizedOrZero(projectOnPlane(reference, normal)));
  const DVec3 axisV = glm::cross(DVec3(normal), axisU);
  DVec3 origin(0.0);
  size_t pointCount = 0;
  for (const auto& loop : loops) {
    for (uint32_t id : loop) origin += DVec3(welded[id]);
    pointCount += loop.size();
  }
  origin /= double(pointCount);

  std::vector<std::vector<Point2>> loops2d;
  std::vector<uint32_t> idOf;    // loop points, loop after loop -> welded id
  std::vector<Point2> flat2d;    // the same points in the plane's frame
  Point2 low(std::numeric_limits<double>::infinity()), high(-std::numeric_limits<double>::infinity());
  for (const auto& loop : loops) {
    loops2d.emplace_back();
    for (uint32_t id : loop) {
      const DVec3 d = DVec3(welded[id]) - origin;
      const Point2 p(glm::dot(d, axisU), glm::dot(d, axisV));
      loops2d.back().push_back(p);
      idOf.push_back(id);
      flat2d.push_back(p);
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
  }
  const std::vector<uint32_t> triangles = slicer_detail::triangulate(loops2d, tolerance);

  // Stretch the section's extent over the uv rectangle. Seen from outside, from the +normal side,
  // the frame reads mirrored in our left-handed world, so the lower cap's u runs the other way;
  // the upper cap, seen from below, reads the frame unmirrored.
  auto mapped = [](double value, double from, double to, float u0, float u1) {
    const double t = to - from > 0.0 ? (value - from) / (to - from) : 0.5;
    return u0 + float(t) * (u1 - u0);
  };
  std::unordered_map<uint32_t, uint32_t> upperVertex, lowerVertex;
  auto capVertex = [&](Part& part, std::unordered_map<uint32_t, uint32_t>& made, size_t corner, bool isLower) {
    const uint32_t id = idOf[corner];
    auto found = made.find(id);
    if (found != made.end()) return found->second;
    const Point2 q = flat2d[corner];
    float u = mapped(q.x, low.x, high.x, uvRect.u0, uvRect.u1);
    const float v = mapped(q.y, low.y, high.y, uvRect.v0, uvRect.v1);
    if (isLower) u = uvRect.u0 + uvRect.u1 - u;
    Mesh& m = part.mesh;
    m.positions.push_back(welded[id]);
    m.normals.push_back(isLower ? normal : -normal);
    m.uvs.emplace_back(u, v);
    const uint32_t index = uint32_t(m.positions.size() - 1);
    made.emplace(id, index);
    return index;
  };
  std::vector<uint32_t>& upperCap = upper.faces.back();
  std::vector<uint32_t>& lowerCap = lower.faces.back();
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const uint32_t la = capVertex(lower, lowerVertex, triangles[t], true);
    const uint32_t lb = capVertex(lower, lowerVertex, triangles[t + 1], true);
    const uint32_t lc = capVertex(lower, lowerVertex, triangles[t + 2], true);
    lowerCap.insert(lowerCap.end(), {la, lb, lc});
    const uint32_t ua = capVertex(upper, upperVertex, triangles[t], false);
    const uint32_t ub = capVertex(upper, upperVertex, triangles[t + 1], false);
    const uint32_t uc = capVertex(upper, upperVertex, triangles[t + 2], false);
    upperCap.insert(upperCap.end(), {ua, uc, ub});
  }
}

void finish(Part& part, const std::vector<SubMesh>& subs, uint32_t capSlot) {
  Mesh& m = part.mesh;
  for (size_t s = 0; s < part.faces.size(); ++s) {
    const uint32_t slot = s < subs.size() ? subs[s].materialSlot : capSlot;
    m.subMeshes.push_back(SubMesh{uint32_t(m.indices.size()), uint32_t(part.faces[s].size()), slot});
    m.indices.insert(m.indices.end(), part.faces[s].begin(), part.faces[s].end());
  }
}

SliceResult noCut(std::string reason) {
  SliceResult result;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

uint32_t capMaterialSlot(const Mesh& mesh) {
  uint64_t slot = 0;
  for (const SubMesh& sub : effectiveSubMeshes(mesh)) slot = std::max(slot, uint64_t(sub.materialSlot) + 1);
  return uint32_t(std::min<uint64_t>(slot, UINT32_MAX));  // a mesh already on the last slot shares it
}

SliceResult sliceMesh(const Mesh& mesh, Vector3 planePoint, Vector3 planeNormal, const CrossSection& cap) {
  if (std::string fault = validate(mesh); !fault.empty()) return noCut("the mesh is invalid: " + fault);
  const std::vector<SubMesh> subs = effectiveSubMeshes(mesh);
  size_t triangleCount = 0;
  for (const SubMesh& sub : subs) triangleCount += sub.indexCount / 3;
  if (triangleCount == 0) return noCut("the mesh has no triangles");
  if (!isFinite(planePoint) || !isFinite(planeNormal)) return noCut("the plane is not given by finite numbers");
  const Vector3 normal = normalizedOrZero(planeNormal);
  if (normal == Vector3(0.0f)) return noCut("the plane normal has no direction");

  const Bounds box = bounds(mesh);
  const Tolerances tolerance = tolerancesFor(box);
  const DVec3 unitNormal = glm::normalize(DVec3(normal));
  MeshCutter cutter(mesh, unitNormal, glm::dot(unitNormal, DVec3(planePoint)), tolerance.onPlane);

  bool above = false, below = false;
  for (const SubMesh& sub : subs) {
    for (uint32_t i = sub.indexStart; i < sub.indexStart + sub.indexCount; ++i) {
      above = above || cutter.side(mesh.indices[i]) > 0;
      below = below || cutter.side(mesh.indices[i]) < 0;
    }
  }
  if (!above || !below) return noCut("the plane misses the mesh or only touches it");

  cutter.begin(subs.size() + 1);  // the last face list collects the caps
  for (size_t s = 0; s < subs.size(); ++s) {
    for (uint32_t i = subs[s].indexStart; i + 2 < subs[s].indexStart + subs[s].indexCount; i += 3) {
      cutter.addTriangle(s, mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]);
    }
  }
  const std::vector<Vector3> welded = weldOnPlane(cutter.upper, cutter.lower, tolerance.weld);
  addCaps(cutter.upper, cutter.lower, welded, normal, tolerance.weld, cap.uvRect);

  const uint32_t capSlot = capMaterialSlot(mesh);
  finish(cutter.upper, subs, capSlot);
  finish(cutter.lower, subs, capSlot);
  SliceResult result;
  result.cut = true;
  result.upper = std::move(cutter.upper.mesh);
  result.lower = std::move(cutter.lower.mesh);
  return result;
}

}  // namespace tall
