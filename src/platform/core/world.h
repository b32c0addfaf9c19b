// The live scene: owns every scene object, runs the component lifecycle and the frame phases
// that touch components (first frames, ticks, late ticks, end-of-frame destroys).
#pragma once

#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tall {

// Lists for walking subtrees, kept between uses so that activating, deactivating and destroying
// objects while the game runs settles into no allocation; one list per level of nesting (a hook run
// on one subtree may activate another).
template <class T>
struct ScratchPool {
  std::vector<std::unique_ptr<std::vector<T>>> lists;
  size_t depth = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new object with no hooks run yet: add its components and children, then bringToLife().
  SceneObject& createObject(std::string name, Transform* parent = nullptr);
  // A new object, alive at once (its hooks run as components are added).
  SceneObject& spawnObject(std::string name, Transform* parent = nullptr);
  // Makes a built subtree alive: runs created for every component of its active objects,
  // then became-active for the enabled ones. First frames follow before their next tick.
  void bringToLife(SceneObject& root);
  // The same for several roots at once (a loaded scene): every component of every root is
  // created before any of them becomes active.
  void bringToLife(const std::vector<SceneObject*>& roots);

  // Destroy requests take effect at the end of the frame (flushDestroyed).
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // Destroys every object now, with their hooks (a scene being replaced).
  void clear();

  const std::vector<Transform*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }
  size_t activeComponentCount() const { return activeCount_; }
  // Counts components coming to life (their created hook) and becoming active for the first time
  // (their first frame queued) since the world began: content instantiated or first woken.
  uint64_t componentsWoken() const { return wokenCount_; }
  // The hierarchy revision (below) when something under this root (itself included) last changed as above:
  // a lookup under one root holds while this stays the same, whatever happens under the others.
  uint64_t rootVersion(const Transform& root) const { return root.subtreeStamp_; }
  // Active components whose class overrides the frame tick, or the late tick: the only ones the
  // tick phases visit.
  size_t tickingComponentCount() const { return ticks_.size(); }
  size_t lateTickingComponentCount() const { return lateTicks_.size(); }
  // Changes whenever the set or order of live components may have changed: a component added,
  // switched on or off (with its object or on its own), marked for destruction or destroyed, an
  // object created, marked, freed or moved in the hierarchy. A cache of what the hierarchy holds (the frame gather's lists of
  // renderers) stays valid, with every pointer in it, for as long as this stays the same. No two
  // worlds of the process share a value, so a world made where another was is told apart.
  uint64_t hierarchyRevision() const { return hierarchyRevision_; }

  // Scene lookups over the objects that are active in the hierarchy, in hierarchy order.
  // A component counts whether or not it is enabled (a controller looks its peers up while
  // the scene is still being created, before any component has become active).
  template <class T>
  T* findFirstActive() const;
  template <class T>
  std::vector<T*> findAllActive() const;
  // First active object with this tag.
  SceneObject* findWithTag(std::string_view tag) const;
  // An object by its path of names from a root, "Giraffe/Neck/Head".
  SceneObject* find(std::string_view path) const;

  LayerTable& layers() { return layers_; }
  const LayerTable& layers() const { return layers_; }

  // Frame phases, called by the frame loop in this order.
  void runFirstFrames();
  void tick();
  void lateTick();
  void flushDestroyed();

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Component;

  void refreshActive(SceneObject& object);
  void hierarchyChanged();
  void activateSubtree(SceneObject& root);
  void collectWaking(SceneObject& root, std::vector<SceneObject*>& woken);
  void deactivateSubtree(SceneObject& root);
  void createAndEnable(const std::vector<SceneObject*>& objects);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void onComponentAdded(Component& c);
  void onComponentEnabledChanged(Component& c);
  void destroyNow(SceneObject& object);
  void destroyComponentNow(Component& c);
  void freeObjectTree(SceneObject& object);
  // A tick list keeps the order in which its components became active; a component that leaves
  // leaves a hole, closed up at the end of a frame once holes are many.
  struct TickList {
    std::vector<Component*> slots;
    size_t holes = 0;
    size_t size() const { return slots.size() - holes; }
    void add(Component& c, int32_t& index);
    void remove(int32_t& index);
    void compact(int32_t Component::*index);
  };
  void addRoot(Transform& t, int index = -1);
  void removeRoot(Transform& t);
  // A change under the root of `t`: a new revision, stamped on that root.
  void hierarchyChanged(const Transform& t);

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Transform*> roots_;
  size_t activeCount_ = 0;
  uint64_t wokenCount_ = 0;
  uint64_t hierarchyRevision_;
  TickList ticks_;
  TickList lateTicks_;
  std::vector<Component*> pendingFirstFrame_;
  std::vector<Handle<SceneObject>> destroyQueue_;
  std::vector<Handle<Component>> componentDestroyQueue_;
  LayerTable layers_;
  ScratchPool<SceneObject*> objectScratch_;
  ScratchPool<Handle<SceneObject>> objectHandleScratch_;
  ScratchPool<Handle<Component>> componentHandleScratch_;
};

template <class T>
T* World::findFirstActive() const {
  for (Transform* root : roots_) {
    if (T* t = root->object().getComponentInChildren<T>(false)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::findAllActive() const {
  std::vector<T*> out;
  for (Transform* root : roots_) {
    for (T* t : root->object().getComponentsInChildren<T>(false)) out.push_back(t);
  }
  return out;
}

}  // namespace tall
