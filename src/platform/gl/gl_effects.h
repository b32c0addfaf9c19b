// The triangles of the frame's effects, built on the CPU each frame: shadow discs lying on the
// ground and particles as squares facing the camera.
#pragma once

#include "platform/render/render.h"

#include <vector>

namespace tall::gl {

struct EffectVertex {
  Vector3 position{0.0f};
  Vector2 uv{0.0f};
  Color color{1.0f};
};

// Two triangles per disc, a little above the ground along its normal; uv spans the disc's square.
void appendShadowQuads(const std::vector<ShadowDisc>& shadows, std::vector<EffectVertex>& out);
// Two triangles per particle, in the plane of the camera's right and up axes.
void appendBillboardQuads(const std::vector<Billboard>& billboards, const CameraView& camera,
                          std::vector<EffectVertex>& out);

}  // namespace tall::gl
