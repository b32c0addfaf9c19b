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
  int pointCount = 0;
  ContactPoint points[4];
};

// Calls `f` on every live, active component of the collider's object and, when the collider sits
// below its body, of the body's object.
template <class F>
void forEachReceiver(const Side& side, std::vector<Handle<Component>>& receivers, F&& f) {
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
    receivers.clear();
    for (const auto& c : object->components()) receivers.emplace_back(c.get());
    for (const Handle<Component>& h : receivers) {
      Component* c = h.get();
      if (c && c->isActiveAndEnabled() && !c->pendingDestroy()) {
        if (!f(*c)) return;
      }
    }
  }
}

void deliverTrigger(const Side& receiver, const Side& other, std::vector<Handle<Component>>& receivers) {
  forEachReceiver(receiver, receivers, [&](Component& c) {
    Collider* o = other.collider.get();
    if (!o) return false;
    c.onTriggerEnter(*o);
    return true;
  });
}

void deliverCollision(const Side& receiver, const Side& other, Vector3 normalTowardsReceiver, const ContactCall& call,
                      Collision& collision, std::vector<Handle<Component>>& receivers) {
  // A fresh record each time; its list keeps its room.
  collision.other = nullptr;
  collision.otherCollider = nullptr;
  collision.otherRigidbody = nullptr;
  collision.otherLayer = 0;
  collision.collider = nullptr;
  collision.contacts.clear();
  for (int i = 0; i < call.pointCount; ++i) {
    const ContactPoint& p = call.points[i];
    collision.contacts.push_back({p.point, normalTowardsReceiver, p.normalImpulse});
  }
  forEachReceiver(receiver, receivers, [&](Component& c) {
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

struct PhysicsSystem::DispatchScratch {
  std::vector<TriggerCall> triggers;
  std::vector<ContactCall> contacts;
  std::vector<Handle<Component>> receivers;
  Collision collision;
};

void PhysicsSystem::DispatchScratchDeleter::operator()(DispatchScratch* s) const { delete s; }

PhysicsSystem::DispatchScratch* PhysicsSystem::newDispatchScratch() {
  auto* s = new DispatchScratch;
  s->triggers.reserve(128);
  s->contacts.reserve(128);
  s->receivers.reserve(32);
  s->collision.contacts.reserve(8);
  return s;
}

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
  DispatchScratch& scratch = *dispatch_;
  // Handlers run only once both lists are made, so a handler that steps nothing cannot reach
  // them; they are emptied at the end so that no handle outlives the step's delivery.
  std::vector<TriggerCall>& triggers = scratch.triggers;
  for (const TriggerEvent& e : events.triggerBegin) triggers.push_back({sideOf(e.triggerShape), sideOf(e.otherShape)});
  std::vector<ContactCall>& contacts = scratch.contacts;
  for (const ContactBeginEvent& e : events.contactBegin) {
    ContactCall& call = contacts.emplace_back();
    call.a = sideOf(e.shapeA);
    call.b = sideOf(e.shapeB);
    call.normal = e.normal;
    call.pointCount = e.pointCount;
    for (int i = 0; i < e.pointCount; ++i) call.points[i] = e.points[i];
  }

  for (const TriggerCall& t : triggers) {
    deliverTrigger(t.trigger, t.other, scratch.receivers);
    deliverTrigger(t.other, t.trigger, scratch.receivers);
  }
  for (const ContactCall& c : contacts) {
    deliverCollision(c.a, c.b, -c.normal, c, scratch.collision, scratch.receivers);
    deliverCollision(c.b, c.a, c.normal, c, scratch.collision, scratch.receivers);
  }
  triggers.clear();
  contacts.clear();
  scratch.receivers.clear();
}

}  // namespace tall
