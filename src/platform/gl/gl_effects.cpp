/*
 * Turns shadow discs and billboards into quads of two triangles each. Both functions append
 * without clearing, so one vector can gather several batches.
 */
#include "platform/gl/gl_effects.h"

#include <cmath>

namespace tall::gl {

namespace {

// Lifted off the ground by this much (with a polygon offset on top) so the disc never flickers
// into the surface it lies on.
constexpr float kShadowLift = 0.02f;

void appendQuad(std::vector<EffectVertex>& out, Vector3 center, Vector3 axisU, Vector3 axisV, Color color) {
  const EffectVertex corners[4] = {
      {center - axisU - axisV, {0.0f, 0.0f}, color},
      {center + axisU - axisV, {1.0f, 0.0f}, color},
      {center + axisU + axisV, {1.0f, 1.0f}, color},
      {center - axisU + axisV, {0.0f, 1.0f}, color},
  };
  // Corners 0 and 2 lie on the shared diagonal and are written twice, giving six vertices per
  // quad.
  for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(corners[i]);
}

}  // namespace

void appendShadowQuads(const std::vector<ShadowDisc>& shadows, std::vector<EffectVertex>& out) {
  for (const ShadowDisc& s : shadows) {
    Vector3 n = normalizedOrZero(s.normal);
    if (n == Vector3(0.0f)) n = axis::kUp;
    // A normal of (0, 0, 1) would flatten the forward axis to nothing, so steep normals along z
    // use the right axis.
    const Vector3 reference = std::fabs(n.z) < 0.9f ? axis::kForward : axis::kRight;
    const Vector3 u = normalizedOrZero(projectOnPlane(reference, n));
    const Vector3 v = glm::cross(n, u);
    appendQuad(out, s.center + n * kShadowLift, u * s.radius, v * s.radius, Color(0.0f, 0.0f, 0.0f, s.opacity));
  }
}

void appendBillboardQuads(const std::vector<Billboard>& billboards, const CameraView& camera,
                          std::vector<EffectVertex>& out) {
  for (const Billboard& b : billboards) {
    // The axes run from centre to edge, so a size of 0.1 needs 0.05.
    const float half = b.size * 0.5f;
    appendQuad(out, b.position, camera.right * half, camera.up * half, b.color);
  }
}

}  // namespace tall::gl
