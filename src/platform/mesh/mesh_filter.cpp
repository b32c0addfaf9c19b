/*
 * Turns the primitive and parameters that a scene or a caller names into a mesh, or into one
 * logged line saying why there is none. Both setPrimitive and onCreate lead to rebuild, which
 * drops the old mesh, checks the parameters with findFault and then asks sharedPrimitive for the
 * mesh. That function calls buildPrimitive when no live mesh exists for the same shape and
 * parameters.
 */
#include "platform/mesh/mesh_filter.h"

#include "platform/core/number_text.h"

#include "platform/core/scene_object.h"
#include "platform/log/log.h"

#include <cmath>
#include <string>
#include <utility>

namespace tall {
namespace {

bool usable(float v) { return std::isfinite(v) && v > 0.0f; }

std::string text(float v) { return numberText(v); }

std::string text(Vector3 v) { return "[" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + "]"; }

// The first parameter that `shape` reads and cannot use: its field name and what was found.
struct Fault {
  // Null means no fault; rebuild tests this pointer before it uses the two strings.
  const char* field = nullptr;
  std::string expected;
  std::string found;
};

// Checks the count first, then the sections from back to front, so the first bad one is named by
// its index.
Fault hullFault(const PrimitiveParams& p) {
  if (p.sections.size() < 2) {
    return {"sections", "at least two sections [z, width, height, y]", std::to_string(p.sections.size())};
  }
  for (size_t k = 0; k < p.sections.size(); ++k) {
    const Vector4& s = p.sections[k];
    if (!usable(s.y) || !usable(s.z)) {
      return {"sections", "a positive, finite width and height in every section",
              "[" + std::to_string(k) + "] " + text(Vector3(s.y, s.z, s.w))};
    }
    // The negated comparison makes a NaN z fail too. Equal values also fail: z of -1, 0, 0 is
    // reported at index 2.
    if (k > 0 && !(s.x > p.sections[k - 1].x)) {
      return {"sections", "z rising from each section to the next", "[" + std::to_string(k) + "] z " + text(s.x)};
    }
  }
  if (!(p.bevel >= 0.0f && p.bevel <= 0.5f)) return {"bevel", "a number from 0 to 0.5", text(p.bevel)};
  return {};
}

// Tests just what `shape` reads and stops at the first fault, so a bad radius hides a bad height.
// Segments and rings have only an upper limit here, because the builders raise low counts
// themselves.
Fault findFault(MeshPrimitive shape, const PrimitiveParams& p) {
  const bool usesSize = shape == MeshPrimitive::Box || shape == MeshPrimitive::Plane;
  // Defined by exclusion: a new enumerator counts as using radius, height and segments until it is
  // ruled out here.
  const bool usesRadius = shape != MeshPrimitive::None && shape != MeshPrimitive::Hull && !usesSize;
  const bool usesHeight = usesRadius && shape != MeshPrimitive::Sphere;
  constexpr const char* kPositive = "a positive, finite number";
  if (shape == MeshPrimitive::Box && !(usable(p.size.x) && usable(p.size.y) && usable(p.size.z))) {
    return {"size", "three positive, finite numbers", text(p.size)};
  }
  if (shape == MeshPrimitive::Plane && !(usable(p.size.x) && usable(p.size.z))) {
    return {"size", "positive, finite x (width) and z (depth)", text(p.size)};
  }
  if (shape == MeshPrimitive::Hull) return hullFault(p);
  if (usesRadius && !usable(p.radius)) return {"radius", kPositive, text(p.radius)};
  if (usesHeight && !usable(p.height)) return {"height", kPositive, text(p.height)};
  const std::string atMost = "at most " + std::to_string(kMaxPrimitiveSegments);
  if (usesRadius && p.segments > kMaxPrimitiveSegments) return {"segments", atMost, std::to_string(p.segments)};
  if (shape == MeshPrimitive::Sphere && p.rings > kMaxPrimitiveSegments) {
    return {"rings", atMost, std::to_string(p.rings)};
  }
  return {};
}

}  // namespace

Mesh buildPrimitive(MeshPrimitive shape, const PrimitiveParams& p) {
  switch (shape) {
    case MeshPrimitive::None:
      return {};
    case MeshPrimitive::Box:
      return box(p.size);
    case MeshPrimitive::Sphere:
      return sphere(p.radius, p.segments, p.rings);
    case MeshPrimitive::Cylinder:
      return cylinder(p.radius, p.height, p.segments);
    case MeshPrimitive::Cone:
      return cone(p.radius, p.height, p.segments);
    case MeshPrimitive::Capsule:
      // No ring count is passed, so each cap keeps the default of 8 rings whatever `rings` says.
      return capsule(p.radius, p.height, p.segments);
    case MeshPrimitive::Plane:
      return plane(p.size.x, p.size.z);
    case MeshPrimitive::Hull:
      return hull(p.sections, p.bevel);
  }
  // Reached just by a value outside the enumerators; leaving out a default case lets compilers
  // warn about an unhandled one.
  return {};
}

// The strings serve both as the names declareFields accepts and as the word in the fault message,
// so changing one changes what scene files must say.
const char* primitiveName(MeshPrimitive shape) {
  switch (shape) {
    case MeshPrimitive::None:
      return "none";
    case MeshPrimitive::Box:
      return "box";
    case MeshPrimitive::Sphere:
      return "sphere";
    case MeshPrimitive::Cylinder:
      return "cylinder";
    case MeshPrimitive::Cone:
      return "cone";
    case MeshPrimitive::Capsule:
      return "capsule";
    case MeshPrimitive::Plane:
      return "plane";
    case MeshPrimitive::Hull:
      return "hull";
  }
  return "none";
}

void MeshFilter::setPrimitive(MeshPrimitive shape, const PrimitiveParams& params) {
  primitive_ = shape;
  size_ = params.size;
  radius_ = params.radius;
  height_ = params.height;
  segments_ = params.segments;
  rings_ = params.rings;
  sections_ = params.sections;
  bevel_ = params.bevel;
  rebuild();
}

void MeshFilter::onCreate() {
  if (!mesh_ && primitive_ != MeshPrimitive::None) rebuild();
}

void MeshFilter::rebuild() {
  // Dropped first, so that each early return below leaves no mesh rather than the previous shape.
  mesh_.reset();
  if (primitive_ == MeshPrimitive::None) return;
  const PrimitiveParams params = primitiveParams();
  // Checked before the cache is asked: the builders answer a bad size with an empty mesh and no
  // message, and that mesh would then be shared.
  if (const Fault fault = findFault(primitive_, params); fault.field) {
    logError(transform().path() + " MeshFilter." + fault.field + ": expected " + fault.expected + " for a " +
             primitiveName(primitive_) + ", found " + fault.found + "; no mesh is built");
    return;
  }
  mesh_ = sharedPrimitive(primitive_, params);
}

void MeshFilter::declareFields(FieldList<MeshFilter>& f) {
  auto named = [](MeshPrimitive shape) { return std::pair<const char*, MeshPrimitive>{primitiveName(shape), shape}; };
  f.field("primitive", &MeshFilter::primitive_,
          {named(MeshPrimitive::None), named(MeshPrimitive::Box), named(MeshPrimitive::Sphere),
           named(MeshPrimitive::Cylinder), named(MeshPrimitive::Cone), named(MeshPrimitive::Capsule),
           named(MeshPrimitive::Plane), named(MeshPrimitive::Hull)});
  f.field("size", &MeshFilter::size_);
  f.field("radius", &MeshFilter::radius_);
  f.field("height", &MeshFilter::height_);
  f.field("segments", &MeshFilter::segments_);
  f.field("rings", &MeshFilter::rings_);
  f.field("sections", &MeshFilter::sections_);
  f.field("bevel", &MeshFilter::bevel_);
}

}  // namespace tall
