#include "platform/render/render.h"

#include "platform/camera/camera.h"
#include "platform/render/gather_parts.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace tall {

namespace {

bool isFinite(float v) { return std::isfinite(v); }

}  // namespace

// Handedness, converted here and nowhere else. Our world is left-handed (x right, y up, z forward),
// and so is a camera's own frame: it looks along +z. GL's eye space is right-handed and looks along
// -z. Mirroring z takes one to the other: a point straight ahead at distance d in our camera frame
// is (0, 0, -d) in GL's eye space, while x and y (right and up on the screen) stay as they are.
// So the view matrix is that mirror applied after the world-to-camera transform, and the
// projection is GL's usual right-handed perspective with depth from -1 (near) to +1 (far).
// The mirror does not mirror the picture: what lands right of centre is what stands right of the
// camera. Faces therefore keep the turn they have as seen in our world, which for the front faces
// of mesh.h's winding is clockwise on the screen (see kFrontFacesClockwiseOnScreen).
CameraView makeCameraView(Vector3 position, Quaternion rotation, float fieldOfViewDegrees, float nearClip,
                          float farClip, float aspect) {
  CameraView view;
  view.position = position;
  view.right = rotation * axis::kRight;
  view.up = rotation * axis::kUp;
  view.forward = rotation * axis::kForward;
  view.nearClip = nearClip;
  view.farClip = farClip;
  const bool usable = isFinite(fieldOfViewDegrees) && fieldOfViewDegrees > 0.0f && fieldOfViewDegrees < 180.0f &&
                      isFinite(nearClip) && nearClip > 0.0f && isFinite(farClip) && farClip > nearClip &&
                      isFinite(aspect) && aspect > 0.0f && isFinite(position.x) && isFinite(position.y) &&
                      isFinite(position.z);
  if (!usable) return view;

  const Matrix4 cameraToWorld = composeTRS(position, glm::normalize(rotation), Vector3(1.0f));
  const Matrix4 mirrorZ = glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f));
  view.view = mirrorZ * glm::inverse(cameraToWorld);
  view.projection = glm::perspectiveRH_NO(fieldOfViewDegrees * kDegToRad, aspect, nearClip, farClip);
  view.viewProjection = view.projection * view.view;
  view.valid = true;
  return view;
}

CameraView mainCameraView(const World& world, Vector2 screenSize) {
  return render_detail::viewOfCamera(mainCamera(world), screenSize);
}

CameraView render_detail::viewOfCamera(const Camera* camera, Vector2 screenSize) {
  if (!camera || !(screenSize.x > 0.0f) || !(screenSize.y > 0.0f)) return CameraView{};
  const Transform& t = camera->transform();
  return makeCameraView(t.position(), t.rotation(), camera->fieldOfView, camera->nearClip, camera->farClip,
                        screenSize.x / screenSize.y);
}

bool worldToScreen(const CameraView& camera, Vector3 world, Vector2 screenSize, Vector2& pixel) {
  if (!camera.valid) return false;
  const Vector4 clip = camera.viewProjection * Vector4(world, 1.0f);
  // w is the distance in front of the camera along its forward axis.
  if (!(clip.w > 1e-6f)) return false;
  const Vector2 ndc(clip.x / clip.w, clip.y / clip.w);
  pixel = (ndc * 0.5f + 0.5f) * screenSize;
  return true;
}

bool boxInView(const CameraView& camera, const Bounds& worldBox) {
  if (!camera.valid) return false;
  const Matrix4& m = camera.viewProjection;
  auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  // The six clip planes, each keeping the side where -w <= x, y, z <= w.
  const Vector4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                             row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (const Vector4& p : planes) {
    const Vector3 farthest(p.x > 0.0f ? worldBox.max.x : worldBox.min.x, p.y > 0.0f ? worldBox.max.y : worldBox.min.y,
                           p.z > 0.0f ? worldBox.max.z : worldBox.min.z);
    if (glm::dot(Vector3(p), farthest) + p.w < 0.0f) return false;
  }
  return true;
}

Bounds transformBounds(const Bounds& localBox, const Matrix4& model) {
  const Vector3 center = Vector3(model * Vector4(localBox.center(), 1.0f));
  const Vector3 half = localBox.size() * 0.5f;
  Vector3 extent(0.0f);
  for (int column = 0; column < 3; ++column) {
    for (int r = 0; r < 3; ++r) extent[r] += std::fabs(model[column][r]) * half[column];
  }
  return Bounds{center - extent, center + extent};
}

}  // namespace tall
