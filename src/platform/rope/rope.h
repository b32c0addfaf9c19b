// Particle rope: a chain of particles held at both ends by pins that the game moves each step
// (the neck between the giraffe's body and head), kept at its length and kept out of colliders.
#pragma once

// Method: position-based dynamics in small sub-steps (the "small steps" form of XPBD, with
// zero compliance because a neck must not stretch). It is stable at any stiffness and time
// step and makes a pinned end something we simply place, which is what a head driven by a
// finger needs; velocities come from the change of position over a sub-step, so a contact that
// stops the rope also takes away its speed into the collider.
//
// Length. Gauss-Seidel sweeps leave a long chain visibly stretchy at a few passes, so the
// segment constraints are solved together instead: in a chain each one shares a particle only
// with its two neighbours, so one Newton step is a tridiagonal system, solved exactly in O(n).
// Each particle is also kept within the rope length between it and each pin (a tether), which
// settles the near-taut rope the Newton step alone converges worst on. When the pins are
// farther apart than the rope is long, every segment's rest length is scaled by
// (pin distance / rope length) for that sub-step: the rope becomes an evenly stretched straight
// line between the pins instead of fighting itself.
// The pins move along straight lines across the sub-steps of one step, so a fast head drag
// pulls the rope along instead of teleporting its end.
//
// Collisions are tested on the segments joining neighbouring particles (capsules of the
// particle radius), so a branch thinner than the particle spacing is still caught. Each
// sub-step first moves the rope freely (gravity, damping, length), then sweeps every segment
// from where it started the sub-step to where it got to: conservative advancement on the exact
// segment-to-collider distance finds the first touch, and the plane tangent to the collider
// there becomes the contact: both ends of the segment must stay in front of it. Because that
// plane was taken where the rope first met the collider, a rope that the free move carried
// through a thin branch is put back on the side it came from. Contacts are projected last in
// each pass, so they win over length where both cannot hold (a rope pulled taut around a
// branch stretches around it). A last sweep after the solve stops any segment that would
// still sink into a collider, by pulling its ends back along their paths.
//
// Colliders hold still during a step: a change of pose between steps is a jump.
// Each call of step(dt) is one solver step and raises one collision report: the caller runs it
// once per fixed physics step (or once per frame in a standalone loop), giving the pins' poses
// for the end of that step.

#include "platform/core/math.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tall {

enum class RopeShapeType { kSphere, kBox, kCapsule };

// A collider's shape in its own frame. The capsule's axis is its local y.
struct RopeShape {
  RopeShapeType type = RopeShapeType::kSphere;
  float radius = 0.5f;            // sphere and capsule
  float halfHeight = 0.5f;        // capsule: from its centre to each cap's centre
  Vector3 halfExtents{0.5f};      // box
};
RopeShape ropeSphere(float radius);
RopeShape ropeBox(Vector3 halfExtents);
RopeShape ropeCapsule(float radius, float halfHeight);

// Where a collider is in the world (no scale: bake scale into the shape).
struct RopePose {
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct RopeColliderDef {
  RopeShape shape;
  RopePose pose;
  std::uint64_t userData = 0;  // handed back by colliderUserData(index), e.g. the owning component
  bool enabled = true;
};

inline constexpr int kNoRopeCollider = -1;

struct RopeContact {
  int particle = 0;              // index along the rope, 0 at the start pin
  int other = kNoRopeCollider;   // the collider's index
  // Gap between the rope's surface and the collider's surface when the solver found the
  // contact, before it pushed the rope out: negative when they overlap.
  float distance = 0.0f;
  Vector3 point{0.0f};           // on the collider's surface
  Vector3 normal{0.0f};          // out of the collider, towards the rope
};

class RopeSolver;
struct SegmentProximity;  // the solver's own

// One step's contacts: one per (particle, collider) pair that came within the contact offset
// in any sub-step, the closest one kept, ordered by particle then collider index.
struct RopeCollisionReport {
  const RopeSolver* solver = nullptr;
  std::span<const RopeContact> contacts;  // the solver's own list: copy it to keep it past the next step
  std::uint64_t step = 0;        // 1 for the solver's first step
};
using RopeCollisionHandler = std::function<void(const RopeCollisionReport&)>;

// A collision event's handlers. A report reaches the handlers there were when it began: one
// removed during it still gets it, one added during it waits for the next. No copy is made per
// report, and the handlers stay in place while they run (a deque does not move its elements).
class RopeHandlerList {
 public:
  int add(RopeCollisionHandler handler);  // 0 for an empty handler, which is not added
  void remove(int id);
  void raise(const RopeCollisionReport& report);
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    int id = 0;
    RopeCollisionHandler handler;
    bool removed = false;
  };
  std::deque<Entry> entries_;
  int nextId_ = 1;
  int raising_ = 0;
};

struct RopeSettings {
  int particleCount = 30;        // at least 2; both ends are pinned
  float restLength = 3.0f;       // metres, whole rope
  float particleRadius = 0.05f;  // the rope's thickness is twice this
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  float damping = 0.5f;          // 1/s: velocity decays as exp(-damping * t)
  int substeps = 8;
  int iterations = 2;            // constraint passes per sub-step
  float contactOffset = 0.02f;   // near misses closer than this are reported, with a positive distance
};

// Empty when the settings are usable; otherwise one line naming the field, the value it got
// and what it expects.
std::string validateRopeSettings(const RopeSettings& settings);
// The same for a collider's shape and pose.
std::string validateRopeCollider(const RopeShape& shape, const RopePose& pose);

class RopeSolver {
 public:
  // Lays the rope straight from `start` to `end`; nullopt (and *error set) for bad settings.
  static std::optional<RopeSolver> create(const RopeSettings& settings, Vector3 start, Vector3 end,
                                          std::string* error = nullptr);

  // One solver step of `dt` seconds, the pins moving from their last poses to these ones.
  // Raises the collision event once, even with no contacts. Refuses (returns false, changes
  // nothing, raises nothing) a dt that is not positive and finite, a pin that is not finite,
  // or a call made from inside a collision handler.
  bool step(float dt, Vector3 startPin, Vector3 endPin);

  // Lays the rope straight and still from a to b (evenly spaced, even if that is not its rest
  // length) and moves the pins there. Refuses (false) points that are not finite.
  bool resetToLine(Vector3 a, Vector3 b);

  std::span<const Vector3> positions() const { return positions_; }
  int particleCount() const { return static_cast<int>(positions_.size()); }
  float particleRadius() const { return settings_.particleRadius; }
  float restLength() const { return settings_.restLength; }
  // Sum of the segment lengths now.
  float currentLength() const;
  Vector3 startPin() const { return pinStart_; }
  Vector3 endPin() const { return pinEnd_; }
  const RopeSettings& settings() const { return settings_; }
  // Both refuse (return false, keep the old value) what validateRopeSettings would refuse.
  bool setGravity(Vector3 gravity);
  bool setDamping(float damping);

  // Colliders. Indices are never reused, so an index from an old report cannot name a newer
  // collider. addCollider returns kNoRopeCollider (and sets *error) for a bad shape or pose.
  int addCollider(const RopeColliderDef& def, std::string* error = nullptr);
  // False when the index names no collider (already removed, or never added).
  bool removeCollider(int index);
  bool setColliderPose(int index, const RopePose& pose, std::string* error = nullptr);
  bool setColliderShape(int index, const RopeShape& shape, std::string* error = nullptr);
  bool setColliderEnabled(int index, bool enabled);
  // The collider's definition as it is now; nullptr once removed.
  const RopeColliderDef* collider(int index) const;
  // The index-to-collider map: the user data given at creation; nullopt once removed.
  std::optional<std::uint64_t> colliderUserData(int index) const;
  int colliderCount() const { return static_cast<int>(colliders_.size()); }

  // Collision event. The handler list is copied for each raise: a handler removed during a
  // report still runs in that report; one added during it runs from the next report on.
  // Returns the subscription's id (never 0; 0 for an empty handler, which is not added).
  int subscribeCollision(RopeCollisionHandler handler);
  void unsubscribeCollision(int subscription);
  // The contacts of the last step (the list the last report carried).
  std::span<const RopeContact> lastContacts() const { return contacts_; }
  std::uint64_t stepCount() const { return stepCount_; }

 private:
  struct Collider {
    int index = kNoRopeCollider;
    RopeColliderDef def;
    Vector3 boundsMin{0.0f};  // world box around the shape
    Vector3 boundsMax{0.0f};
    float boundingRadius = 0.0f;  // of a sphere round the pose's position holding the shape
  };
  // What one sub-step knows about one (segment, collider) pair, valid while the stamps equal
  // substepId_ (so nothing has to be cleared between sub-steps).
  struct PairState {
    std::uint64_t knownAt = 0;     // the fields below are worked out
    std::uint64_t touchingAt = 0;  // the pair has a contact
    std::uint64_t sphereAt = 0;    // sphereGap is worked out
    std::uint64_t clearAt = 0;     // the segment swept to (clearA, clearB) touched nothing
    float sphereGap = 0.0f;        // from the segment at the start to the collider's bounding sphere
    Vector3 clearA{0.0f};
    Vector3 clearB{0.0f};
    // The segment at the sub-step's start against the collider (as in SegmentProximity).
    float distance = 0.0f;
    float t = 0.0f;
    Vector3 normal{0.0f};
    Vector3 point{0.0f};
  };
  // A segment that touched a collider in the current sub-step: it stays on the outer side of
  // the plane tangent to the collider where they first touched.
  struct ContactConstraint {
    int segment = 0;
    int collider = 0;      // position in colliders_
    Vector3 normal{0.0f};
    Vector3 point{0.0f};   // on the collider's surface
  };

  RopeSolver() = default;
  void substep(float h, Vector3 startPin, Vector3 endPin);
  void solveLength(float segmentLength);
  void solveTethers(float segmentLength, Vector3 startPin, Vector3 endPin);
  // Sweeps the pairs that have no contact yet from the sub-step's start to now and adds one
  // for each new touch (returns how many); near misses go into the report only when asked.
  int findContacts(bool reportNearMisses);
  void sweepBounds();
  // Calls f(segment) for each segment whose swept box meets the box lo..hi, in segment order;
  // whole blocks of segments far from it are passed over at once.
  template <class F>
  void forSegmentsNear(Vector3 lo, Vector3 hi, F&& f) const;
  // The pair's proximity at the sub-step's start, if its distance is under `reach`.
  bool startProximity(size_t collider, int segment, float reach, SegmentProximity& out);
  void solveContacts();
  const Vector3* rememberedNormal(int segment, int colliderIndex) const;
  void rememberContacts();
  void guardAgainstCrossing();
  void raiseCollision();
  static void updateBounds(Collider& c);
  Collider* findCollider(int index);
  const Collider* findCollider(int index) const;

  RopeSettings settings_;
  std::vector<Vector3> positions_;
  std::vector<Vector3> previous_;  // at the start of the current sub-step
  std::vector<Vector3> velocities_;
  // Scratch of the length solve, one entry per segment.
  std::vector<Vector3> normals_;
  std::vector<float> diagonal_;
  std::vector<float> upper_;
  std::vector<float> lambdas_;
  Vector3 pinStart_{0.0f};
  Vector3 pinEnd_{0.0f};

  std::vector<Collider> colliders_;  // ascending index
  int nextColliderIndex_ = 0;
  std::vector<ContactConstraint> constraints_;
  // The last sub-step's contacts: which side of each collider each segment touched from.
  struct RememberedContact {
    int segment = 0;
    int collider = kNoRopeCollider;  // the collider's index
    Vector3 normal{0.0f};
  };
  std::vector<RememberedContact> remembered_;
  std::vector<PairState> pairs_;  // segment-major, one per (segment, collider)
  std::vector<Vector3> sweptLo_;   // each segment's box over its move this sub-step
  std::vector<Vector3> sweptHi_;
  std::vector<Vector3> blockLo_;   // the box around each block of kSegmentBlock segments' boxes
  std::vector<Vector3> blockHi_;
  Vector3 ropeLo_{0.0f};
  Vector3 ropeHi_{0.0f};
  std::uint64_t substepId_ = 0;
  // Scratch of the crossing guard: where the solve put each particle, and how far along its
  // move from the sub-step's start the guard lets it go.
  std::vector<Vector3> solved_;
  std::vector<float> progress_;
  std::vector<RopeContact> found_;     // every sub-step's contacts of the current step
  std::vector<RopeContact> contacts_;  // the last step's report

  RopeHandlerList handlers_;
  bool raising_ = false;
  std::uint64_t stepCount_ = 0;
};

}  // namespace tall
