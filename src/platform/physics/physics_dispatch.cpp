// The step's events, delivered to components. Every event is first turned into handles, while the
// world's ids still name what the step saw; then handlers run, and whatever they switch off,
// destroy or deactivate is checked again before each further call.
#include "platform/physics/physics_system.h"

namespace tall {

namespace {

struct Side {
  Handle<Collider> collider;
  Handle<Rigidbody> body;
};

struct TriggerCall {
  Side trigger, other;
};

struct ContactCall {
  Side a, b;
  Vector3 normal{0.0f};  // from a towards b
  std::vector<ContactPoint> points;
};

// Calls `f` on every live, active component of the collider's object and, when the collider sits
// below its body, of the body's object.
template <class F>
void forEachReceiver(const Side& side, F&& f) {
  Collider* collider = side.collider.get();
  if (!collider) return;
  Rigidbody* body = side.body.get();
  Handle<SceneObject> objects[2] = {Handle<SceneObject>(&collider->object()),
                                    body && &body->object() != &collider->object() ? Handle<SceneObject>(&body->object())
                                                                                  : Handle<SceneObject>()};
  for (const Handle<SceneObject>& handle : objects) {
    SceneObject* object = handle.get();
    if (!object) continue;
    // Handlers may add components to the object: take the list as it is now.
    std::vector<Handle<Component>> receivers;
    receivers.reserve(object->components().size());
    for (const auto& c : object->components()) receivers.emplace_back(c.get());
    for (const Handle<Component>& h : receivers) {
      Component* c = h.get();
      if (c && c->isActiveAndEnabled() && !c->pendingDestroy()) {
        if (!f(*c)) return;
      }
    }
  }
}

void deliverTrigger(const Side& receiver, const Side& other) {
  forEachReceiver(receiver, [&](Component& c) {
    Collider* o = other.collider.get();
    if (!o) return false;
    c.onTriggerEnter(*o);
    return true;
  });
}

void deliverCollision(const Side& receiver, const Side& other, Vector3 normalTowardsReceiver,
                      const std::vector<ContactPoint>& points) {
  Collision collision;
  collision.contacts.reserve(points.size());
  for (const ContactPoint& p : points) collision.contacts.push_back({p.point, normalTowardsReceiver, p.normalImpulse});
  forEachReceiver(receiver, [&](Component& c) {
    Collider* o = other.collider.get();
    if (!o) return false;
    collision.otherCollider = o;
    collision.otherRigidbody = other.body.get();
    collision.other = collision.otherRigidbody ? &collision.otherRigidbody->object() : &o->object();
    collision.otherLayer = collision.other->layer();
    collision.collider = receiver.collider.get();
    c.onCollisionBegin(collision);
    return true;
  });
}

}  // namespace

void PhysicsSystem::deliverEvents() {
  const PhysicsEvents& events = physics_.events();
  if (events.triggerBegin.empty() && events.contactBegin.empty()) return;
  auto sideOf = [this](ShapeId shape) {
    Side side;
    if (const ColliderRecord* r = recordOf(shape)) {
      side.collider = r->component;
      if (r->body >= 0) side.body = bodies_[static_cast<size_t>(r->body)].component;
    }
    return side;
  };
  std::vector<TriggerCall> triggers;
  triggers.reserve(events.triggerBegin.size());
  for (const TriggerEvent& e : events.triggerBegin) triggers.push_back({sideOf(e.triggerShape), sideOf(e.otherShape)});
  std::vector<ContactCall> contacts;
  contacts.reserve(events.contactBegin.size());
  for (const ContactBeginEvent& e : events.contactBegin) {
    contacts.push_back({sideOf(e.shapeA), sideOf(e.shapeB), e.normal,
                        std::vector<ContactPoint>(e.points, e.points + e.pointCount)});
  }

  for (const TriggerCall& t : triggers) {
    deliverTrigger(t.trigger, t.other);
    deliverTrigger(t.other, t.trigger);
  }
  for (const ContactCall& c : contacts) {
    deliverCollision(c.a, c.b, -c.normal, c.points);
    deliverCollision(c.b, c.a, c.normal, c.points);
  }
}

}  // namespace tall
