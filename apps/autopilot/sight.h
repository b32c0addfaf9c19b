// What the autopilot sees of the level in one frame: the giraffe's head and neck, where the run is
// heading, and every collider a player could see ahead, taken through the engine's scene queries.
#pragma once

#include "kept_lookup.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tall {

class Engine;
class ParticleRope;
class RopeCollider;
class SceneObject;
class World;

// A collider as the autopilot sees it: its box in the world, axis-aligned.
struct SeenBox {
  Vector3 min{0.0f}, max{0.0f};
  const SceneObject* object = nullptr;  // the collider's object: its name, tag and layer
  int layer = 0;
  bool trigger = false;
  // Whether the neck can touch it (it carries a rope collider), not only the head.
  bool neckCanTouch = false;
  // World units per second over the last frame (a bird's load); zero for one not seen then.
  Vector3 velocity{0.0f};
  // The kinds of component its object carries that the rules tell things apart by (SeenKind).
  uint8_t kinds = 0;

  bool carries(uint8_t kind) const { return (kinds & kind) != 0; }
};

// Component types the rules look for on a collider's object, by their registered type names (the
// autopilot sees the game only through the engine).
enum SeenKind : uint8_t { kSeenFruit = 1, kSeenBeeHive = 2, kSeenBirdCollision = 4, kSeenEnemyController = 8 };

// A place in the plane across the run: (across, up), world units.
using PlanePoint = Vector2;

struct Sight {
  bool hasHead = false;
  Vector3 head{0.0f};
  float headRadius = 0.0f;
  // The neck's lowest point, where it leaves the body; the head when no neck is seen.
  Vector3 neckBase{0.0f};
  float neckRadius = 0.0f;
  // Unit, horizontal: the way the head is going (taken from its motion; -x before it moves, as
  // levels run).
  Vector3 runDirection{-1.0f, 0.0f, 0.0f};
  // Unit, horizontal, to the right of the run: up x runDirection.
  Vector3 across{0.0f, 0.0f, 1.0f};
  // World units per second along the run, never below 0.
  float speed = 0.0f;
  // The giraffe as a whole (its topmost object): its motion gives the run's direction and speed.
  Vector3 body{0.0f};
  // Every active, enabled collider outside the giraffe.
  std::vector<SeenBox> colliders;
  // The colliders on the layer "Enemy" that hang on the giraffe (lions that got hold of it).
  std::vector<SeenBox> riders;
  const Engine* engine = nullptr;

  float along(Vector3 p) const { return glm::dot(p, runDirection); }
  PlanePoint plane(Vector3 p) const { return {glm::dot(p, across), p.y}; }
  // The layer's index by name, -1 when the project has none of that name.
  int layer(std::string_view name) const;

  // The colliders on one layer, in the order of `colliders`, as pointers.
  class LayerView {
   public:
    class iterator {
     public:
      using value_type = const SeenBox*;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const SeenBox* at, const SeenBox* end, int layer) : at_(at), end_(end), layer_(layer) { skip(); }
      const SeenBox* operator*() const { return at_; }
      iterator& operator++() {
        ++at_;
        skip();
        return *this;
      }
      iterator operator++(int) {
        iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const iterator& other) const { return at_ == other.at_; }

     private:
      void skip() {
        while (at_ != end_ && at_->layer != layer_) ++at_;
      }
      const SeenBox* at_ = nullptr;
      const SeenBox* end_ = nullptr;
      int layer_ = 0;
    };
    LayerView(const std::vector<SeenBox>& boxes, int layer) : boxes_(&boxes), layer_(layer) {}
    iterator begin() const { return {boxes_->data(), boxes_->data() + boxes_->size(), layer_}; }
    iterator end() const {
      const SeenBox* e = boxes_->data() + boxes_->size();
      return {e, e, layer_};
    }

   private:
    const std::vector<SeenBox>* boxes_;
    int layer_;
  };
  LayerView onLayer(int layer) const { return LayerView(colliders, layer); }
};

// What looking keeps from one frame to the next: the colliders in the world, gathered again only
// under the roots whose hierarchy changed, and each one's box while it and its pose stay the same.
class SightCache {
 public:
  // An active, enabled collider, with what of it stays put while its root's hierarchy does.
  struct Entry {
    const Collider* collider = nullptr;
    const SceneObject* root = nullptr;  // its topmost object
    const RopeCollider* rope = nullptr;
    uint8_t kinds = 0;
    // Its box in the world as last taken, for the pose and shape it was taken at.
    bool boxTaken = false;
    uint32_t poseVersion = 0;
    ShapeGeometry shape;
    Vector3 min{0.0f}, max{0.0f};
  };
  // In hierarchy order.
  std::vector<Entry>& entries(const World& world);
  // The ropes in the giraffe's hierarchy, in hierarchy order.
  const std::vector<const ParticleRope*>& ropes(const SceneObject& giraffe);

 private:
  KeptLookup<Collider, Entry> colliders_;
  const SceneObject* ropesOf_ = nullptr;
  uint64_t ropesVersion_ = 0;
  bool ropesValid_ = false;
  std::vector<const ParticleRope*> ropes_;
};

// Looks at the world now into `out` (whose lists are reused). `previous` (the last frame's sight)
// gives the run's direction and speed, and the colliders' velocities.
void lookAround(const Engine& engine, const Sight* previous, float dt, SightCache& cache, Sight& out);
// The same without a cache kept between frames.
Sight lookAround(const Engine& engine, const Sight* previous, float dt);

}  // namespace tall
