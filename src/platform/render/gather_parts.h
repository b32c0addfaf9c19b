// The parts of the frame gather that live in their own files.
#pragma once

#include "platform/physics/physics.h"
#include "platform/render/render.h"

#include <utility>
#include <vector>

namespace tall {
class Camera;
class ParticleEmitter;
class PhysicsSystem;
}  // namespace tall

namespace tall::render_detail {

// The view from `camera` on a screen of `screenSize` pixels; invalid for no camera.
CameraView viewOfCamera(const Camera* camera, Vector2 screenSize);

// What the shadows need between frames, so that casting them allocates nothing once warm.
struct ShadowScratch {
  std::vector<ShapeId> own;
  std::vector<RayHit> hits;
};
// Appends a disc for every enabled shadow that finds ground below it.
void gatherShadows(const PhysicsSystem* physics, const std::vector<BlobShadow*>& shadows, ShadowScratch& scratch,
                   RenderFrame& frame);

// What the particles need between frames.
struct BillboardScratch {
  std::vector<Billboard> unsorted;
  std::vector<std::pair<float, uint32_t>> order;
};
// Appends every live particle of the enabled emitters that the view can see, back to front.
void gatherBillboards(const std::vector<ParticleEmitter*>& emitters, BillboardScratch& scratch, RenderFrame& frame);

}  // namespace tall::render_detail
