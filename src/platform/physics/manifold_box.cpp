// Box against box: separating axes (3 + 3 faces, 9 edge pairs), then either the incident face clipped
// against the reference face's sides (up to four points) or the closest points of two edges.
#include "platform/physics/manifold.h"

namespace tall::physics {

namespace {

struct ClipVertex {
  Vector3 p;
  uint32_t id;    // which corner or which crossing of an edge with a side plane made it
  uint32_t edge;  // the edge leaving this vertex: 0..3 an incident edge, 4 + k along side plane k
};

// Sutherland-Hodgman against the plane dot(x - origin, dir) <= extent.
int clipPolygon(const ClipVertex* in, int count, Vector3 origin, Vector3 dir, float extent,
                uint32_t plane, ClipVertex* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const ClipVertex& s = in[i];
    const ClipVertex& e = in[(i + 1) % count];
    float ds = glm::dot(s.p - origin, dir) - extent;
    float de = glm::dot(e.p - origin, dir) - extent;
    uint32_t crossingId = 8 + plane * 8 + s.edge;
    if (de <= 0.0f) {
      if (ds > 0.0f) out[n++] = {s.p + (e.p - s.p) * (ds / (ds - de)), crossingId, s.edge};
      out[n++] = e;
    } else if (ds <= 0.0f) {
      out[n++] = {s.p + (e.p - s.p) * (ds / (ds - de)), crossingId, 4 + plane};
    }
  }
  return n;
}

// Faces are preferred over edges, and A's faces over B's, unless clearly worse: a resting pair keeps
// the same reference face from step to step, so its warm-started impulses stay valid.
float preferenceTolerance(float separation) { return 0.001f + 0.05f * std::fabs(separation); }

}  // namespace

void collideBoxes(const WorldShape& a, const WorldShape& b, float margin, Manifold& m) {
  m.pointCount = 0;
  const glm::mat3 ra = glm::mat3_cast(a.rotation);
  const glm::mat3 rb = glm::mat3_cast(b.rotation);
  const Vector3 axA[3] = {ra[0], ra[1], ra[2]};
  const Vector3 axB[3] = {rb[0], rb[1], rb[2]};
  const Vector3 hA = a.halfExtents;
  const Vector3 hB = b.halfExtents;
  const Vector3 t = b.center - a.center;

  float absC[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) absC[i][j] = std::fabs(glm::dot(axA[i], axB[j])) + 1e-6f;
  }

  float sepA = -1e30f, sepB = -1e30f, sepEdge = -1e30f;
  int faceA = 0, faceB = 0, edgeA = 0, edgeB = 0;
  Vector3 edgeAxis(0.0f);
  for (int i = 0; i < 3; ++i) {
    float s = std::fabs(glm::dot(t, axA[i])) - hA[i] - (hB.x * absC[i][0] + hB.y * absC[i][1] + hB.z * absC[i][2]);
    if (s > margin) return;
    if (s > sepA) {
      sepA = s;
      faceA = i;
    }
  }
  for (int j = 0; j < 3; ++j) {
    float s = std::fabs(glm::dot(t, axB[j])) - hB[j] - (hA.x * absC[0][j] + hA.y * absC[1][j] + hA.z * absC[2][j]);
    if (s > margin) return;
    if (s > sepB) {
      sepB = s;
      faceB = j;
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      Vector3 l = glm::cross(axA[i], axB[j]);
      float len = glm::length(l);
      if (len < 1e-3f) continue;  // parallel edges: the face axes already cover this direction
      l /= len;
      float rA = 0.0f, rB = 0.0f;
      for (int k = 0; k < 3; ++k) {
        rA += hA[k] * std::fabs(glm::dot(axA[k], l));
        rB += hB[k] * std::fabs(glm::dot(axB[k], l));
      }
      float s = std::fabs(glm::dot(t, l)) - rA - rB;
      if (s > margin) return;
      if (s > sepEdge) {
        sepEdge = s;
        edgeA = i;
        edgeB = j;
        edgeAxis = l;
      }
    }
  }

  bool referenceIsB = sepB > sepA + preferenceTolerance(sepA);
  float faceSep = referenceIsB ? sepB : sepA;

  auto edgeContact = [&]() {
    if (sepEdge <= -1e29f) return;
    Vector3 l = glm::dot(t, edgeAxis) < 0.0f ? -edgeAxis : edgeAxis;
    Vector3 ca = a.center, cb = b.center;
    for (int k = 0; k < 3; ++k) {
      if (k != edgeA) ca += axA[k] * (hA[k] * (glm::dot(axA[k], l) >= 0.0f ? 1.0f : -1.0f));
      if (k != edgeB) cb -= axB[k] * (hB[k] * (glm::dot(axB[k], l) >= 0.0f ? 1.0f : -1.0f));
    }
    Vector3 ea = axA[edgeA] * hA[edgeA];
    Vector3 eb = axB[edgeB] * hB[edgeB];
    float s, u;
    Vector3 pa, pb;
    closestPointsOnSegments(ca - ea, ca + ea, cb - eb, cb + eb, s, u, pa, pb);
    float separation = glm::dot(pb - pa, l);
    if (separation > margin) return;
    m.normal = l;
    addManifoldPoint(m, pb, separation, (2u << 12) | static_cast<uint32_t>(edgeA * 3 + edgeB));
  };
  if (sepEdge > faceSep + preferenceTolerance(faceSep)) return edgeContact();

  const WorldShape& ref = referenceIsB ? b : a;
  const WorldShape& inc = referenceIsB ? a : b;
  const Vector3* axRef = referenceIsB ? axB : axA;
  const Vector3* axInc = referenceIsB ? axA : axB;
  const Vector3 hRef = ref.halfExtents;
  const Vector3 hInc = inc.halfExtents;
  const int refAxis = referenceIsB ? faceB : faceA;
  // The reference normal points from the reference box towards the incident one.
  Vector3 toInc = inc.center - ref.center;
  float refSign = glm::dot(toInc, axRef[refAxis]) >= 0.0f ? 1.0f : -1.0f;
  Vector3 nRef = axRef[refAxis] * refSign;
  Vector3 refFaceCenter = ref.center + nRef * hRef[refAxis];

  int incAxis = 0;
  float bestDot = -1.0f;
  for (int k = 0; k < 3; ++k) {
    float d = std::fabs(glm::dot(axInc[k], nRef));
    if (d > bestDot) {
      bestDot = d;
      incAxis = k;
    }
  }
  float incSign = glm::dot(axInc[incAxis], nRef) > 0.0f ? -1.0f : 1.0f;
  Vector3 incCenter = inc.center + axInc[incAxis] * (incSign * hInc[incAxis]);
  Vector3 u = axInc[(incAxis + 1) % 3] * hInc[(incAxis + 1) % 3];
  Vector3 v = axInc[(incAxis + 2) % 3] * hInc[(incAxis + 2) % 3];

  ClipVertex polyA[8] = {
      {incCenter + u + v, 0, 0}, {incCenter - u + v, 1, 1}, {incCenter - u - v, 2, 2}, {incCenter + u - v, 3, 3}};
  ClipVertex polyB[8];
  int count = 4;
  const int t1 = (refAxis + 1) % 3;
  const int t2 = (refAxis + 2) % 3;
  // Boxes of one size stacked flush have corners right on the side planes; a little tolerance keeps
  // those corners (and their ids) from flickering in and out between steps.
  constexpr float kClipTolerance = 1e-3f;
  count = clipPolygon(polyA, count, ref.center, axRef[t1], hRef[t1] + kClipTolerance, 0, polyB);
  count = clipPolygon(polyB, count, ref.center, -axRef[t1], hRef[t1] + kClipTolerance, 1, polyA);
  count = clipPolygon(polyA, count, ref.center, axRef[t2], hRef[t2] + kClipTolerance, 2, polyB);
  count = clipPolygon(polyB, count, ref.center, -axRef[t2], hRef[t2] + kClipTolerance, 3, polyA);

  Vector3 points[8];
  float separations[8];
  uint32_t ids[8];
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    float s = glm::dot(polyA[i].p - refFaceCenter, nRef);
    if (s > margin) continue;
    points[kept] = polyA[i].p;
    separations[kept] = s;
    ids[kept] = polyA[i].id;
    ++kept;
  }
  if (kept == 0) return edgeContact();  // only edges reach each other

  uint32_t refFace = static_cast<uint32_t>(refAxis * 2 + (refSign > 0.0f ? 0 : 1));
  uint32_t incFace = static_cast<uint32_t>(incAxis * 2 + (incSign > 0.0f ? 0 : 1));
  uint32_t base = ((referenceIsB ? 1u : 0u) << 12) | (refFace << 9) | (incFace << 6);
  m.normal = referenceIsB ? -nRef : nRef;
  int keep[4];
  int n = reduceToFour(points, separations, kept, nRef, keep);
  for (int k = 0; k < n; ++k) {
    int i = keep[k];
    // B's surface: the incident point when B is incident, its projection on the face when B is reference.
    Vector3 onB = referenceIsB ? points[i] - nRef * separations[i] : points[i];
    addManifoldPoint(m, onB, separations[i], base | ids[i]);
  }
}

}  // namespace tall::physics
