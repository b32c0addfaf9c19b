/*
 * Names the render components' fields for scenes, registers the components, and builds a tube's
 * mesh when it is asked for. A tube takes its points from the rope beside it or from its own list,
 * and compares them, the radius and the sides with the inputs of the last build. Only a difference
 * leads to a new revision and a rebuild, and a refused or empty result is remembered like a good
 * one.
 */
#include "platform/render/render.h"

#include "platform/core/number_text.h"

#include "platform/core/scene_object.h"
#include "platform/camera/camera.h"
#include "platform/canvas/canvas.h"
#include "platform/fx/fx.h"
#include "platform/log/log.h"
#include "platform/mesh/mesh_filter.h"
#include "platform/rope/particle_rope.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tall {

namespace {

// Shared by every tube, so two tubes never hand out the same revision (a tube destroyed and another
// made at its address still looks new to a GPU cache).
uint64_t nextTubeRevision() {
  // Counting starts at 1, so a revision of 0 belongs to a tube that was never built.
  static uint64_t last = 0;
  return ++last;
}

std::string text(float v) { return numberText(v); }

}  // namespace

// The quoted strings are the names scenes use, so renaming one leaves the scenes that set it
// behind.
void DirectionalLight::declareFields(FieldList<DirectionalLight>& f) {
  f.field("color", &DirectionalLight::color);
  f.field("intensity", &DirectionalLight::intensity);
  f.field("ambientColor", &DirectionalLight::ambientColor);
}

void RenderSettings::declareFields(FieldList<RenderSettings>& f) {
  f.field("clearColor", &RenderSettings::clearColor);
  f.field("fog", &RenderSettings::fog);
  f.field("fogColor", &RenderSettings::fogColor);
  f.field("fogStart", &RenderSettings::fogStart);
  f.field("fogEnd", &RenderSettings::fogEnd);
}

void BlobShadow::declareFields(FieldList<BlobShadow>& f) {
  f.field("radius", &BlobShadow::radius);
  f.field("opacity", &BlobShadow::opacity);
  f.field("maxDistance", &BlobShadow::maxDistance);
}

void TubeRenderer::declareFields(FieldList<TubeRenderer>& f) {
  f.field("radius", &TubeRenderer::radius);
  f.field("color", &TubeRenderer::color);
  f.field("sides", &TubeRenderer::sides);
}

std::span<const Vector3> TubeRenderer::currentPoints() const {
  if (const ParticleRope* rope = object().getComponent<ParticleRope>()) {
    // A rope not laid out yet has no positions, so the points set by code stand in for it.
    if (!rope->positions().empty()) return rope->positions();
  }
  return points_;
}

std::shared_ptr<const Mesh> TubeRenderer::mesh() {
  const std::span<const Vector3> points = currentPoints();
  // The comparison is exact, so the smallest move of one point rebuilds the tube. A NaN radius
  // never equals itself and comes through here on every call.
  if (built_ && builtRadius_ == radius && builtSides_ == sides &&
      std::equal(points.begin(), points.end(), builtPoints_.begin(), builtPoints_.end())) {
    return drawn_ ? mesh_ : nullptr;
  }
  // The inputs are recorded before they are checked, so a tube refused for too many sides returns
  // null early next time instead of being checked again.
  built_ = true;
  builtRadius_ = radius;
  builtSides_ = sides;
  builtPoints_.assign(points.begin(), points.end());
  drawn_ = false;
  revision_ = nextTubeRevision();

  const char* field = nullptr;
  std::string expected, found;
  if (!(std::isfinite(radius) && radius > 0.0f)) {
    field = "radius";
    expected = "a positive, finite number";
    found = text(radius);
  } else if (sides > kMaxPrimitiveSegments) {
    field = "sides";
    expected = "at most " + std::to_string(kMaxPrimitiveSegments);
    found = std::to_string(sides);
  }
  if (field) {
    // Moving points bring a refused tube back here each frame; the flag keeps that to one message
    // until the radius and sides are accepted again.
    if (!reported_) {
      logError(transform().path() + " TubeRenderer." + field + ": expected " + expected + ", found " + found +
               "; the tube is not drawn");
    }
    reported_ = true;
    return nullptr;
  }
  reported_ = false;
  // Someone still holds the last tube (a frame kept from before): it stays as it was.
  if (!mesh_ || mesh_.use_count() > 1) mesh_ = std::make_shared<Mesh>();
  tubeInto(builtPoints_, radius, sides, true, *mesh_, scratch_);
  // Points that make no tube leave no indices. The mesh object stays for its buffers, and callers
  // get null.
  drawn_ = !mesh_->indices.empty();
  return drawn_ ? mesh_ : nullptr;
}

void registerRenderComponents(ComponentRegistry& registry) {
  registry.add<DirectionalLight>();
  registry.add<RenderSettings>();
  registry.add<BlobShadow>();
  registry.add<TubeRenderer>();
}

void registerPresentationComponents(ComponentRegistry& registry) {
  registerCameraComponents(registry);
  registerCanvasComponents(registry);
  registerFxComponents(registry);
  registerRenderComponents(registry);
}

}  // namespace tall
