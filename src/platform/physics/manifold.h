// Narrowphase: the contact manifold of two placed shapes, one function per pair of shape types.
// Every function fills normal (from its first shape towards its second), points (world, halfway
// between the surfaces), separations (negative when overlapping) and feature ids, and keeps only
// points closer than `margin`: contacts are speculative, so shapes about to meet have points too.
#pragma once

#include "platform/physics/world.h"

namespace tall::physics {

void collideShapes(const WorldShape& a, const WorldShape& b, float margin, Manifold& m);

void collideSpheres(const WorldShape& a, const WorldShape& b, float margin, Manifold& m);
void collideBoxSphere(const WorldShape& box, const WorldShape& sphere, float margin, Manifold& m);
void collideCapsuleSphere(const WorldShape& capsule, const WorldShape& sphere, float margin, Manifold& m);
void collideCapsules(const WorldShape& a, const WorldShape& b, float margin, Manifold& m);
void collideBoxCapsule(const WorldShape& box, const WorldShape& capsule, float margin, Manifold& m);
void collideBoxes(const WorldShape& a, const WorldShape& b, float margin, Manifold& m);

// Writes one point of a manifold from the surface point on the second shape and the separation.
inline void addManifoldPoint(Manifold& m, Vector3 surfaceOnB, float separation, uint32_t id) {
  ManifoldPoint& p = m.points[m.pointCount++];
  p = ManifoldPoint{};
  // Halfway between the surfaces: B's surface lies `separation` beyond A's along the normal.
  p.point = surfaceOnB - m.normal * (0.5f * separation);
  p.separation = separation;
  p.id = id;
}

// Keeps at most four of `count` candidate points: the deepest, the farthest from it, and the two that
// span the largest area on either side, so a face contact keeps its corners.
int reduceToFour(const Vector3* points, const float* separations, int count, Vector3 normal, int* keep);

}  // namespace tall::physics
