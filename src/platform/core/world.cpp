/*
 * Owns the scene's objects and drives their components through creation, activation, ticking and
 * destruction. Activation first settles the flags of a subtree, then runs the created hooks, then
 * the enable hooks; enabling also puts a component in the tick lists and queues its first frame. A
 * component ticks only after runFirstFrames has started it. Destroy requests just mark and queue,
 * and flushDestroyed runs the closing hooks and frees the memory. Since hooks can call back into
 * the world, the loops around them use handles, indices and flags set beforehand. Structural
 * changes take a fresh revision number.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace tall {

namespace {

// One list of a scratch pool, empty, for as long as it is in scope.
template <class T>
class Scratch {
 public:
  // Takes the list at the current depth, so nested uses get separate lists. They must be released
  // in reverse order, which scoping ensures. Each vector is held by pointer and stays put when the
  // pool itself grows.
  explicit Scratch(ScratchPool<T>& pool) : pool_(&pool) {
    if (pool.depth == pool.lists.size()) pool.lists.push_back(std::make_unique<std::vector<T>>());
    list_ = pool.lists[pool.depth++].get();
    list_->clear();
  }
  ~Scratch() {
    // Drops the contents but keeps the capacity for the next user at this depth.
    list_->clear();
    --pool_->depth;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::vector<T>& operator*() { return *list_; }
  std::vector<T>* operator->() { return list_; }

 private:
  ScratchPool<T>* pool_;
  std::vector<T>* list_;
};

// Revisions come from one count for every world, so no two worlds ever show the same one.
std::atomic<uint64_t> gLastRevision{0};
// The first revision is 1, so a stamp still at its initial 0 matches none. Relaxed order is enough
// because only uniqueness matters, not the order of other memory accesses.
uint64_t nextRevision() { return gLastRevision.fetch_add(1, std::memory_order_relaxed) + 1; }

// Lists parents before their children; freeObjectTree walks the result backwards and depends on
// that.
void collectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
  out.push_back(&root);
  for (Transform* c : root.transform().children()) collectSubtree(c->object(), out);
}

}  // namespace

World::World() : hierarchyRevision_(nextRevision()) {
  // Room for the components that come to life together when a level's content wakes: their first
  // frames wait in this list.
  pendingFirstFrame_.reserve(1024);
}

// Clearing here lets the closing hooks run while the world's members still exist.
World::~World() { clear(); }

void World::hierarchyChanged() { hierarchyRevision_ = nextRevision(); }

// Links the object but leaves it not alive, so components and children can be added without
// running hooks until bringToLife.
SceneObject& World::createObject(std::string name, Transform* parent) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *object;
  // Must equal the object's position in objects_, since freeObjectTree finds it by this index.
  ref.ownerIndex_ = objects_.size();
  hierarchyChanged();
  objects_.push_back(std::move(object));
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->children_.push_back(&ref.transform_);
  } else {
    roots_.push_back(&ref.transform_);
  }
  hierarchyChanged(ref.transform_);
  return ref;
}

SceneObject& World::spawnObject(std::string name, Transform* parent) {
  SceneObject& object = createObject(std::move(name), parent);
  bringToLife(object);
  return object;
}

void World::bringToLife(SceneObject& root) { bringToLife(std::vector<SceneObject*>{&root}); }

// Gathers the waking objects of all roots before running hooks, so components under different
// roots can find one another in their created hooks.
void World::bringToLife(const std::vector<SceneObject*>& roots) {
  for (SceneObject* root : roots) hierarchyChanged(root->transform_);
  Scratch woken(objectScratch_);
  for (SceneObject* root : roots) {
    Scratch subtree(objectScratch_);
    collectSubtree(*root, *subtree);
    // A new subtree starts inactive in the hierarchy; activation computes the real state.
    for (SceneObject* o : *subtree) {
      o->alive_ = true;
      o->activeInHierarchy_ = false;
    }
    Transform* parent = root->transform_.parent_;
    // Under an inactive parent the subtree is alive but stays asleep until an ancestor's
    // activation reaches it.
    if (!parent || parent->object().activeInHierarchy_) collectWaking(*root, *woken);
  }
  createAndEnable(*woken);
}

void World::refreshActive(SceneObject& object) {
  if (!object.alive_) return;
  Transform* parent = object.transform_.parent_;
  bool parentActive = parent ? parent->object().activeInHierarchy_ : true;
  bool shouldBeActive = parentActive && object.activeSelf_;
  // With no change in the effective state no hooks run, for example when an object is switched on
  // under an inactive parent.
  if (shouldBeActive == object.activeInHierarchy_) return;
  if (shouldBeActive) {
    activateSubtree(object);
  } else {
    deactivateSubtree(object);
  }
}

void World::activateSubtree(SceneObject& root) {
  Scratch woken(objectScratch_);
  collectWaking(root, *woken);
  createAndEnable(*woken);
}

void World::collectWaking(SceneObject& root, std::vector<SceneObject*>& woken) {
  hierarchyChanged(root.transform_);
  // Depth first: an inactive object keeps its whole subtree inactive.
  Scratch stack(objectScratch_);
  stack->push_back(&root);
  while (!stack->empty()) {
    SceneObject* o = stack->back();
    stack->pop_back();
    // An object already active is skipped together with its subtree, so it is not woken twice.
    if (!o->alive_ || !o->activeSelf_ || o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = true;
    woken.push_back(o);
    const auto& kids = o->transform_.children_;
    // Pushed in reverse so that the first child is popped first and its whole branch precedes the
    // second child.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack->push_back(&(*it)->object());
  }
}

void World::createAndEnable(const std::vector<SceneObject*>& objects) {
  // Every component of the subtree is created before any becomes active, so created hooks can
  // look their peers up while nothing has subscribed to anything yet.
  Scratch handles(objectHandleScratch_);
  // Handles rather than pointers, because a hook may lead to an object being freed; each is looked
  // up again after a hook.
  handles->assign(objects.begin(), objects.end());
  for (auto& h : *handles) {
    SceneObject* o = h.get();
    // Walked by index with the size read afresh, as a hook may attach components and move the
    // vector's storage.
    for (size_t i = 0; o && i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // If a hook deactivates the object, its remaining components are left uncreated until it
      // next becomes active.
      if (c.created_ || c.pendingDestroy_ || !o->activeInHierarchy_) continue;
      // Set before the hook so a nested activation cannot create the component a second time.
      c.created_ = true;
      ++wokenCount_;
      c.onCreate();
      o = h.get();
    }
  }
  for (auto& h : *handles) {
    SceneObject* o = h.get();
    for (size_t i = 0; o && i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.created_ && c.enabled_ && !c.registered_ && o->activeInHierarchy_) enableComponent(c);
      o = h.get();
    }
  }
}

// Lowers the flags of the whole subtree before the first disable hook, so hooks see every object
// in it as inactive.
void World::deactivateSubtree(SceneObject& root) {
  hierarchyChanged(root.transform_);
  Scratch subtree(objectScratch_);
  collectSubtree(root, *subtree);
  Scratch leaving(objectScratch_);
  for (SceneObject* o : *subtree) {
    if (!o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = false;
    leaving->push_back(o);
  }
  for (SceneObject* o : *leaving) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // Counted for disabled components as well, not just for those leaving the frame.
      ++c.deactivations_;
      if (c.registered_) disableComponent(c);
    }
  }
}

void World::enableComponent(Component& c) {
  if (c.pendingDestroy_ || c.object_->pendingDestroy_) return;
  // Set before the hooks run, so a nested enable request finds the component already registered.
  c.registered_ = true;
  ++activeCount_;
  hierarchyChanged(c.object_->transform_);
  if (c.tickHooks_ & kFrameTick) ticks_.add(c, c.tickIndex_);
  if (c.tickHooks_ & kLateTick) lateTicks_.add(c, c.lateTickIndex_);
  // One entry at most: a component switched off and on before its first frame is still queued from
  // the first time.
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    ++wokenCount_;
    pendingFirstFrame_.push_back(&c);
  }
  // Subscriptions are in place before onEnable and, in disableComponent, are dropped after
  // onDisable, so both hooks run with them active.
  c.onSubscriptions(true);
  c.onEnable();
}

void World::disableComponent(Component& c) {
  c.registered_ = false;
  --activeCount_;
  hierarchyChanged(c.object_->transform_);
  // Harmless for a component without this tick, whose index is negative.
  ticks_.remove(c.tickIndex_);
  lateTicks_.remove(c.lateTickIndex_);
  c.onDisable();
  c.onSubscriptions(false);
}

void World::onComponentAdded(Component& c) {
  hierarchyChanged(c.object_->transform_);
  SceneObject& o = *c.object_;
  // Otherwise the hooks wait for createAndEnable, when the object wakes.
  if (!o.alive_ || !o.activeInHierarchy_) return;
  c.created_ = true;
  ++wokenCount_;
  c.onCreate();
  // Checked again because onCreate may have disabled or destroyed the component, deactivated its
  // object or already enabled it.
  if (c.enabled_ && !c.registered_ && o.activeInHierarchy_ && !c.pendingDestroy_) enableComponent(c);
}

void World::onComponentEnabledChanged(Component& c) {
  SceneObject& o = *c.object_;
  if (!o.alive_ || !o.activeInHierarchy_ || !c.created_) return;
  if (c.enabled_ && !c.registered_) {
    enableComponent(c);
  } else if (!c.enabled_ && c.registered_) {
    disableComponent(c);
  }
}

// Only marks and queues, so references to the objects stay valid until the flush. Marking
// descendants turns later destroy calls on them into no-ops.
void World::destroy(SceneObject& object) {
  if (object.pendingDestroy_) return;
  hierarchyChanged(object.transform_);
  Scratch subtree(objectScratch_);
  collectSubtree(object, *subtree);
  for (SceneObject* o : *subtree) {
    o->pendingDestroy_ = true;
    for (auto& c : o->components_) c->pendingDestroy_ = true;
  }
  destroyQueue_.emplace_back(&object);
}

void World::destroy(Component& component) {
  if (component.pendingDestroy_) return;
  hierarchyChanged(component.object_->transform_);
  component.pendingDestroy_ = true;
  componentDestroyQueue_.emplace_back(&component);
}

void World::runFirstFrames() {
  // Components that become active inside a first-frame hook get theirs in the same pass.
  for (size_t i = 0; i < pendingFirstFrame_.size(); ++i) {
    Component* c = pendingFirstFrame_[i];
    if (!c) continue;
    // The slot and the queued flag are cleared before the hook. A component found disabled here is
    // not started, and is queued again when it is next enabled.
    pendingFirstFrame_[i] = nullptr;
    c->startQueued_ = false;
    if (c->registered_ && !c->started_ && !c->pendingDestroy_) {
      c->started_ = true;
      c->onFirstFrame();
    }
  }
  pendingFirstFrame_.clear();
}

void World::tick() {
  // Components that become active during the ticks wait for their first frame; they tick next
  // frame. The list may grow while it is walked, so it is indexed afresh each time.
  const size_t n = ticks_.slots.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = ticks_.slots[i];
    // A slot is null once its component has left the list, which may happen during this very walk.
    if (c && c->started_ && !c->pendingDestroy_) c->onTick();
  }
}

void World::lateTick() {
  const size_t n = lateTicks_.slots.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = lateTicks_.slots[i];
    if (c && c->started_ && !c->pendingDestroy_) c->onLateTick();
  }
}

void World::TickList::add(Component& c, int32_t& index) {
  index = static_cast<int32_t>(slots.size());
  slots.push_back(&c);
}

// Empties the slot instead of erasing it, so other components keep their indices and a walk in
// progress skips nobody.
void World::TickList::remove(int32_t& index) {
  if (index < 0) return;
  slots[static_cast<size_t>(index)] = nullptr;
  ++holes;
  index = -1;
}

// Closes the gaps in order and rewrites the indices: [A, null, B] becomes [A, B], with B now at 1.
// A list being walked must not be compacted.
void World::TickList::compact(int32_t Component::*index) {
  size_t out = 0;
  for (Component* c : slots) {
    if (!c) continue;
    c->*index = static_cast<int32_t>(out);
    slots[out++] = c;
  }
  slots.resize(out);
  holes = 0;
}

// Must not be called from within tick or lateTick, since it may shorten the lists they are
// walking.
void World::flushDestroyed() {
  // Hooks run here may ask for more destroys; they are handled in the same flush.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Taking the queue away first lets hooks add new requests without disturbing this loop; the
    // outer loop picks them up.
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& h : components) {
      if (Component* c = h.get()) destroyComponentNow(*c);
    }
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& h : objects) {
      if (SceneObject* o = h.get()) destroyNow(*o);
    }
  }
  for (auto [list, index] : {std::pair{&ticks_, &Component::tickIndex_}, std::pair{&lateTicks_, &Component::lateTickIndex_}}) {
    // Compacts above 64 holes when they exceed a quarter of the slots: 100 holes in 300 slots
    // qualify, 100 in 500 do not.
    if (list->holes > 64 && list->holes * 4 > list->slots.size()) list->compact(index);
  }
}

void World::destroyComponentNow(Component& c) {
  hierarchyChanged(c.object_->transform_);
  SceneObject& o = *c.object_;
  if (c.registered_) disableComponent(c);
  if (c.created_) c.onDestroy();
  // The queue holds plain pointers, so the entry is blanked before the component is freed.
  if (c.startQueued_) std::replace(pendingFirstFrame_.begin(), pendingFirstFrame_.end(), &c, static_cast<Component*>(nullptr));
  // Searched for only now, because the hooks above may have changed the component list.
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
}

void World::destroyNow(SceneObject& object) {
  Handle<SceneObject> handle(&object);
  if (object.activeInHierarchy_) deactivateSubtree(object);
  // The disable hooks may have freed the object, so it is not touched again without this check.
  if (!handle) return;
  Scratch created(componentHandleScratch_);
  {
    Scratch subtree(objectScratch_);
    collectSubtree(object, *subtree);
    for (SceneObject* o : *subtree) {
      for (auto& c : o->components_) {
        // Only components that had onCreate get onDestroy. They are collected up front because
        // these hooks may alter the tree.
        if (c->created_) created->emplace_back(c.get());
      }
    }
  }
  for (auto& h : *created) {
    if (Component* c = h.get()) c->onDestroy();
  }
  if (!handle) return;
  freeObjectTree(object);
}

// Calls no component hooks; it unlinks the subtree, drops what the world still holds on its
// components and frees the objects.
void World::freeObjectTree(SceneObject& object) {
  hierarchyChanged(object.transform_);
  object.transform_.detachFromParent();
  Scratch subtree(objectScratch_);
  collectSubtree(object, *subtree);
  for (SceneObject* o : *subtree) {
    for (auto& c : o->components_) {
      if (c->startQueued_) {
        std::replace(pendingFirstFrame_.begin(), pendingFirstFrame_.end(), c.get(), static_cast<Component*>(nullptr));
      }
      if (c->registered_) {
        c->registered_ = false;
        --activeCount_;
      }
      ticks_.remove(c->tickIndex_);
      lateTicks_.remove(c->lateTickIndex_);
    }
  }
  // Children are freed before their parents so no transform ever points at a freed parent.
  for (auto it = subtree->rbegin(); it != subtree->rend(); ++it) {
    SceneObject* o = *it;
    size_t index = o->ownerIndex_;
    assert(objects_[index].get() == o);
    // Swaps the last object into the gap to avoid shifting the rest: freeing index 2 of 5 moves
    // object 4 to 2 and updates its ownerIndex_.
    if (index != objects_.size() - 1) {
      std::swap(objects_[index], objects_.back());
      objects_[index]->ownerIndex_ = index;
    }
    objects_.pop_back();
  }
}

void World::clear() {
  hierarchyChanged();
  // Everything leaves the frame first (hub handlers unsubscribe), then everything is destroyed.
  std::vector<Handle<SceneObject>> rootHandles(roots_.size());
  for (size_t i = 0; i < roots_.size(); ++i) rootHandles[i] = Handle<SceneObject>(&roots_[i]->object());
  for (auto& h : rootHandles) {
    if (SceneObject* o = h.get(); o && o->activeInHierarchy_) deactivateSubtree(*o);
  }
  std::vector<Handle<Component>> created;
  for (auto& o : objects_) {
    o->pendingDestroy_ = true;
    for (auto& c : o->components_) {
      c->pendingDestroy_ = true;
      if (c->created_) created.emplace_back(c.get());
    }
  }
  for (auto& h : created) {
    if (Component* c = h.get()) c->onDestroy();
  }
  // Free children before parents.
  while (!roots_.empty()) freeObjectTree(roots_.back()->object());
  objects_.clear();
  hierarchyChanged();
  activeCount_ = 0;
  ticks_ = {};
  lateTicks_ = {};
  pendingFirstFrame_.clear();
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
}

// A negative index, or one past the last root, appends.
void World::addRoot(Transform& t, int index) {
  hierarchyChanged(t);
  if (index < 0 || index >= static_cast<int>(roots_.size())) {
    roots_.push_back(&t);
  } else {
    roots_.insert(roots_.begin() + index, &t);
  }
}

// Stamps the root above t with the new revision, so a change in one tree can be told from changes
// elsewhere. Call it while t is still linked to the tree concerned.
void World::hierarchyChanged(const Transform& t) {
  hierarchyChanged();
  const Transform* root = &t;
  while (root->parent_) root = root->parent_;
  const_cast<Transform*>(root)->subtreeStamp_ = hierarchyRevision_;
}

void World::removeRoot(Transform& t) {
  hierarchyChanged();
  auto it = std::find(roots_.begin(), roots_.end(), &t);
  if (it != roots_.end()) roots_.erase(it);
}

// Returns the first match in hierarchy order. An inactive object, or one awaiting destruction,
// hides its whole subtree.
SceneObject* World::findWithTag(std::string_view tag) const {
  std::vector<Transform*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    SceneObject& o = t->object();
    if (!o.activeInHierarchy() || o.pendingDestroy()) continue;
    if (o.compareTag(tag)) return &o;
    const auto& kids = t->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

// Inactive objects are found too. If several roots share the first name, each is tried until the
// rest of the path matches.
SceneObject* World::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (Transform* root : roots_) {
    if (root->object().name() != first) continue;
    if (slash == std::string_view::npos) return &root->object();
    if (Transform* t = root->find(path.substr(slash + 1))) return &t->object();
  }
  return nullptr;
}

}  // namespace tall
