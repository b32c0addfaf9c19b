#include "platform/physics/geometry.h"

namespace tall::physics {

void closestPointsOnSegments(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2, float& s, float& t,
                             Vector3& c1, Vector3& c2) {
  constexpr float kEps = 1e-12f;
  Vector3 d1 = q1 - p1;
  Vector3 d2 = q2 - p2;
  Vector3 r = p1 - p2;
  float a = glm::dot(d1, d1);
  float e = glm::dot(d2, d2);
  float f = glm::dot(d2, r);
  if (a <= kEps && e <= kEps) {
    s = t = 0.0f;
  } else if (a <= kEps) {
    s = 0.0f;
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = glm::dot(d1, r);
    if (e <= kEps) {
      t = 0.0f;
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = glm::dot(d1, d2);
      float denom = a * e - b * b;
      // Parallel segments have a whole range of closest pairs; the middle of the overlap is the one
      // that does not jump from one end to the other between steps.
      if (denom > 1e-7f * a * e) {
        s = std::clamp((b * f - c * e) / denom, 0.0f, 1.0f);
      } else {
        float t0 = std::clamp(-c / a, 0.0f, 1.0f);
        float t1 = std::clamp((b - c) / a, 0.0f, 1.0f);
        s = 0.5f * (t0 + t1);
      }
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

void tangentBasis(Vector3 n, Vector3& t1, Vector3& t2) {
  // Branchless orthonormal basis (Duff et al. 2017): continuous except across n.z = 0 on the negative side.
  float sign = std::copysign(1.0f, n.z);
  float a = -1.0f / (sign + n.z);
  float b = n.x * n.y * a;
  t1 = Vector3(1.0f + sign * n.x * n.x * a, sign * b, -sign * n.x);
  t2 = Vector3(b, sign + n.y * n.y * a, -n.y);
}

}  // namespace tall::physics
