// Contacts: which pairs may touch, pair finding from the tree, manifold updates and the begin/end
// bookkeeping behind the contact and trigger events.
#include "platform/physics/manifold.h"
#include "platform/physics/solver.h"

#include <algorithm>

namespace tall::physics {

namespace {

uint64_t pairKey(int a, int b) {
  uint64_t lo = static_cast<uint64_t>(std::min(a, b));
  uint64_t hi = static_cast<uint64_t>(std::max(a, b));
  return (lo << 32) | hi;
}

void createContact(World& w, int a, int b) {
  // One order per pair of shape types, so the narrowphase has one function per pair.
  if (w.shapes[a].geometry.type > w.shapes[b].geometry.type ||
      (w.shapes[a].geometry.type == w.shapes[b].geometry.type && a > b)) {
    std::swap(a, b);
  }
  int ci;
  if (!w.freeContacts.empty()) {
    ci = w.freeContacts.back();
    w.freeContacts.pop_back();
  } else {
    ci = static_cast<int>(w.contacts.size());
    w.contacts.emplace_back();
  }
  Contact& c = w.contacts[ci];
  c = Contact{};
  c.alive = true;
  c.shapeA = a;
  c.shapeB = b;
  c.sensor = w.shapes[a].trigger || w.shapes[b].trigger;
  c.key = pairKey(a, b);
  w.contactByPair.set(c.key, ci);
  w.shapes[a].contacts.push_back(ci);
  w.shapes[b].contacts.push_back(ci);
}

void pushTriggerEvent(World& w, const Contact& c, std::vector<TriggerEvent>& list) {
  bool aIsTrigger = w.shapes[c.shapeA].trigger;
  int trigger = aIsTrigger ? c.shapeA : c.shapeB;
  int other = aIsTrigger ? c.shapeB : c.shapeA;
  list.push_back({shapeIdOf(w, trigger), shapeIdOf(w, other)});
}

float contactMargin(const World& w, const Shape& a, const Shape& b, float dt) {
  const Body& ba = w.bodies[a.body];
  const Body& bb = w.bodies[b.body];
  Vector3 va = ba.kinematic ? ba.kinematicV : ba.v;
  Vector3 vb = bb.kinematic ? bb.kinematicV : bb.v;
  float wa = glm::length(ba.kinematic ? ba.kinematicW : ba.w);
  float wb = glm::length(bb.kinematic ? bb.kinematicW : bb.w);
  float reachA = glm::length(a.world.center - ba.com) + a.boundingRadius;
  float reachB = glm::length(b.world.center - bb.com) + b.boundingRadius;
  // Everything the pair can close in one step: the solver then lets it close exactly that much.
  return kSpeculativeDistance + dt * (glm::length(va - vb) + wa * reachA + wb * reachB);
}

bool boundsStillOverlap(const World& w, const Contact& c) {
  return overlaps(w.tree.fatBounds(w.shapes[c.shapeA].proxy), w.tree.fatBounds(w.shapes[c.shapeB].proxy));
}

}  // namespace

bool shouldCollide(const World& w, int sa, int sb) {
  const Shape& a = w.shapes[sa];
  const Shape& b = w.shapes[sb];
  if (a.body == b.body || !a.enabled || !b.enabled) return false;
  const Body& ba = w.bodies[a.body];
  const Body& bb = w.bodies[b.body];
  if (!ba.detectCollisions || !bb.detectCollisions) return false;
  if ((w.layerMasks[a.layer] & layerBit(b.layer)) == 0) return false;
  if (a.trigger || b.trigger) return a.body != kStaticBody || b.body != kStaticBody;
  if (ba.kinematic && bb.kinematic) return false;  // the static world counts as kinematic
  return !jointConnects(w, a.body, b.body);
}

void updatePairs(World& w) {
  if (w.movedProxies.empty()) return;
  // Scratch kept between steps (steps never nest).
  std::vector<int>& moved = w.movedScratch;
  std::vector<uint64_t>& pairs = w.pairScratch;
  moved.swap(w.movedProxies);
  w.movedProxies.clear();
  pairs.clear();
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  for (int s : moved) {
    const Shape& shape = w.shapes[s];
    if (!shape.alive || shape.proxy < 0) continue;
    w.tree.query(w.tree.fatBounds(shape.proxy), [&](int proxy) {
      int other = w.tree.userData(proxy);
      if (other == s) return;
      // A pair of two moved shapes is found from both sides: keep it once.
      if (other < s && std::binary_search(moved.begin(), moved.end(), other)) return;
      pairs.push_back(pairKey(s, other));
    });
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (uint64_t key : pairs) {
    if (w.contactByPair.contains(key)) continue;
    int a = static_cast<int>(key >> 32);
    int b = static_cast<int>(key & 0xffffffffu);
    if (shouldCollide(w, a, b)) createContact(w, a, b);
  }
}

void destroyContact(World& w, int ci, bool report) {
  Contact& c = w.contacts[ci];
  if (c.touching) {
    if (report) {
      if (c.sensor) {
        pushTriggerEvent(w, c, w.events.triggerEnd);
      } else {
        w.events.contactEnd.push_back({shapeIdOf(w, c.shapeA), shapeIdOf(w, c.shapeB)});
      }
    } else if (!c.sensor) {
      // Whatever rested on this contact must notice that it is gone.
      wakeBody(w, w.shapes[c.shapeA].body);
      wakeBody(w, w.shapes[c.shapeB].body);
    }
  }
  w.shapes[c.shapeA].contacts.eraseUnordered(ci);
  w.shapes[c.shapeB].contacts.eraseUnordered(ci);
  w.contactByPair.erase(c.key);
  c.alive = false;
  w.freeContacts.push_back(ci);
}

void updateContacts(World& w, float dt) {
  for (int ci = 0; ci < static_cast<int>(w.contacts.size()); ++ci) {
    Contact& c = w.contacts[ci];
    if (!c.alive || c.sensor) continue;
    c.updated = false;
    if (!boundsStillOverlap(w, c)) {
      destroyContact(w, ci, true);
      continue;
    }
    const Shape& a = w.shapes[c.shapeA];
    const Shape& b = w.shapes[c.shapeB];
    bool active = isAwakeDynamic(w, a.body) || isAwakeDynamic(w, b.body) || isMovingKinematic(w, a.body) ||
                  isMovingKinematic(w, b.body) || a.movedByUser || b.movedByUser;
    if (!active) continue;  // a resting pair keeps its manifold while it sleeps

    float margin = contactMargin(w, a, b, dt);
    c.updated = true;
    // Most pairs in a pile are neighbours whose bounds are not even within the margin: they keep
    // an empty manifold, and a whole one need not be built and copied for them.
    if (!overlaps(expanded(a.bounds, margin), b.bounds)) {
      c.manifold.normal = Manifold{}.normal;
      c.manifold.pointCount = 0;
      continue;
    }
    Manifold m;
    collideShapes(a.world, b.world, margin, m);
    const Body& ba = w.bodies[a.body];
    const Body& bb = w.bodies[b.body];
    Quaternion qa = glm::conjugate(ba.rotation);
    Quaternion qb = glm::conjugate(bb.rotation);
    for (int i = 0; i < m.pointCount; ++i) {
      ManifoldPoint& p = m.points[i];
      p.localAnchorA = qa * (p.point - ba.com);
      p.localAnchorB = qb * (p.point - bb.com);
      for (int j = 0; j < c.manifold.pointCount; ++j) {
        const ManifoldPoint& old = c.manifold.points[j];
        if (old.id == p.id) {
          p.normalImpulse = old.normalImpulse;
          p.frictionImpulse = old.frictionImpulse;
          break;
        }
      }
    }
    c.manifold = m;
  }
}

void wakeConnectedBodies(World& w) {
  auto drives = [&](int body) { return isAwakeDynamic(w, body) || isMovingKinematic(w, body); };
  auto wake = [&](int body) {
    if (!w.bodies[body].awake) wakeBody(w, body);  // an awake body keeps its sleep timer
  };
  for (const Contact& c : w.contacts) {
    if (!c.alive || c.sensor || c.manifold.pointCount == 0) continue;
    int a = w.shapes[c.shapeA].body;
    int b = w.shapes[c.shapeB].body;
    // A shape that appeared or was moved into a resting body wakes it as well.
    bool placed = c.updated && !c.touching;
    if (drives(b) || placed) wake(a);
    if (drives(a) || placed) wake(b);
  }
  for (const Joint& j : w.joints) {
    if (!j.alive) continue;
    if (drives(j.bodyB)) wake(j.bodyA);
    if (drives(j.bodyA)) wake(j.bodyB);
  }
}

void reportContactTouches(World& w) {
  for (Contact& c : w.contacts) {
    if (!c.alive || c.sensor || !c.updated) continue;
    bool touching = false;
    for (int i = 0; i < c.manifold.pointCount; ++i) {
      const ManifoldPoint& p = c.manifold.points[i];
      if (p.separation <= kLinearSlop || p.maxNormalImpulse > 0.0f) touching = true;
    }
    if (touching && !c.touching) {
      const Body& ba = w.bodies[w.shapes[c.shapeA].body];
      const Body& bb = w.bodies[w.shapes[c.shapeB].body];
      ContactBeginEvent e;
      e.shapeA = shapeIdOf(w, c.shapeA);
      e.shapeB = shapeIdOf(w, c.shapeB);
      e.normal = c.manifold.normal;
      e.pointCount = c.manifold.pointCount;
      for (int i = 0; i < c.manifold.pointCount; ++i) {
        const ManifoldPoint& p = c.manifold.points[i];
        // Where the two bodies meet after the step, not where the point was found before it.
        Vector3 onA = ba.com + ba.rotation * p.localAnchorA;
        Vector3 onB = bb.com + bb.rotation * p.localAnchorB;
        e.points[i] = {0.5f * (onA + onB), p.maxNormalImpulse};
      }
      w.events.contactBegin.push_back(e);
    } else if (!touching && c.touching) {
      w.events.contactEnd.push_back({shapeIdOf(w, c.shapeA), shapeIdOf(w, c.shapeB)});
    }
    c.touching = touching;
  }
}

void updateSensors(World& w) {
  for (int ci = 0; ci < static_cast<int>(w.contacts.size()); ++ci) {
    Contact& c = w.contacts[ci];
    if (!c.alive || !c.sensor) continue;
    if (!boundsStillOverlap(w, c)) {
      destroyContact(w, ci, true);
      continue;
    }
    Manifold m;
    collideShapes(w.shapes[c.shapeA].world, w.shapes[c.shapeB].world, 0.0f, m);
    bool overlapping = m.pointCount > 0;
    if (overlapping && !c.touching) pushTriggerEvent(w, c, w.events.triggerBegin);
    if (!overlapping && c.touching) pushTriggerEvent(w, c, w.events.triggerEnd);
    c.touching = overlapping;
  }
}

}  // namespace tall::physics
