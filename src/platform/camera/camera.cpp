/*
 * Ties the camera components' members to their field names, registers the component types, and
 * picks the camera a frame is drawn from.
 */
#include "platform/camera/camera.h"

namespace tall {

void Camera::declareFields(FieldList<Camera>& fields) {
  fields.field("fieldOfView", &Camera::fieldOfView);
  fields.field("nearClip", &Camera::nearClip);
  fields.field("farClip", &Camera::farClip);
  fields.field("isMain", &Camera::isMain);
}

// A marked camera returns at once, even when unmarked ones came before it; the first unmarked one
// is used only after the whole list has been searched. With A unmarked and B marked the result is
// B.
Camera* mainCamera(const World& world) {
  Camera* first = nullptr;
  for (Camera* c : world.findAllActive<Camera>()) {
    // A switched-off camera draws nothing, so it cannot be the one the frame comes from.
    if (!c->enabled() || c->pendingDestroy()) continue;
    if (c->isMain || c->object().compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

// These members belong to the CameraSetup base, which lets the rig read a scene's setup as a plain
// CameraSetup.
void CameraSetupComponent::declareFields(FieldList<CameraSetupComponent>& fields) {
  fields.field("state", &CameraSetup::state);
  fields.field("follow", &CameraSetup::follow);
  fields.field("offset", &CameraSetup::offset);
  fields.field("offsetInWorld", &CameraSetup::offsetInWorld);
  fields.field("lookAt", &CameraSetup::lookAt);
  fields.field("fieldOfView", &CameraSetup::fieldOfView);
  fields.field("blendTime", &CameraSetup::blendTime);
  fields.field("blendEase", &CameraSetup::blendEase);
}

void CameraRig::declareFields(FieldList<CameraRig>& fields) {
  fields.field("camera", &CameraRig::camera);
  fields.field("setups", &CameraRig::setups);
  fields.field("animator", &CameraRig::animator);
}

void registerCameraComponents(ComponentRegistry& registry) {
  registry.add<Camera>();
  registry.add<CameraSetupComponent>();
  registry.add<CameraRig>();
}

}  // namespace tall
