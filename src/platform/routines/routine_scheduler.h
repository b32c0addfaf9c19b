// Runs the timed routines of the components: starts them, resumes them in the frame's routine and
// end-of-frame phases, and ends them with their component's object or on request.
#pragma once

#include "platform/core/flat_map.h"
#include "platform/core/handle.h"
#include "platform/routines/routine.h"
#include "platform/routines/wake_heap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tall {

class Clock;
class Component;
class FrameLoop;

// A routine ends, its frame destroyed without being resumed, when:
//  - it is stopped (stop, or stopAll of its component), or
//  - its component is destroyed, or its component's object stops being active in the hierarchy.
//    Disabling only the component does not end it.
// An ended routine is never resumed; its frame is destroyed at the latest in the next routine phase.
// A routine that stops itself (directly or through stopAll) runs on to its next wait and ends there.
// Routines resumed in one phase are resumed in the order they were started.
//
// Liveness reads the component's deactivation count, which rises each time its object stops being
// active in the hierarchy, so a deactivation undone before the next routine phase still ends them.
//
// The locals of an ended routine are destroyed when its frame is; by then the owner may be gone, so
// their destructors must not touch it.
class RoutineScheduler {
 public:
  // Hooks into the loop's routine (AfterTicks) and end-of-frame phases until destroyed.
  explicit RoutineScheduler(FrameLoop& loop);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine at once, before returning, up to its first wait. Returns a default id and runs
  // nothing when the owner's object is not active (nor yet alive); the id of a routine that ended
  // within its first step is returned but no longer running. `owner` must be attached to an object.
  RoutineId start(Component& owner, Routine routine);
  // Ends one routine; an id that names no running routine is ignored.
  void stop(RoutineId id);
  // Ends every routine of `owner`, the calling one included.
  void stopAll(Component& owner);
  bool running(RoutineId id) const;
  // Routines that have started and not ended.
  size_t count() const;

 private:
  friend struct detail::SecondsAwaiter;
  friend struct detail::EndOfFrameAwaiter;
  friend struct detail::ConditionAwaiter;
  friend struct detail::NestedAwaiter;
  friend struct detail::FinalAwaiter;

  static constexpr uint32_t kNone = UINT32_MAX;

  enum class Wait : uint8_t { None, Seconds, NextPhase, Condition, EndOfFrame };

  // One started routine: its outermost frame and the innermost one, which the next resume enters.
  struct Task {
    coro::coroutine_handle<> root;
    coro::coroutine_handle<> leaf;
    uint64_t seq = 0;
    uint32_t generation = 1;
    uint32_t ticket = 0;  // names the current wait; queue entries of older waits are stale
    uint32_t owner = kNone;
    uint32_t prevOfOwner = kNone;
    uint32_t nextOfOwner = kNone;
    Wait wait = Wait::None;
    bool holdsWhen = true;
    bool executing = false;
    bool stopRequested = false;
    bool transfer = false;  // the leaf changed without a wait: resume() enters it at once
    std::function<bool()> condition;
  };

  // The routines of one component, in start order, and what their liveness is measured against.
  struct Owner {
    Component* component = nullptr;
    std::shared_ptr<LifeToken> token;
    uint32_t deactivations = 0;
    uint32_t first = kNone;
    uint32_t last = kNone;
    uint32_t routines = 0;
    bool inUse = false;
  };

  // A routine waiting for the next routine phase (a zero wait or a condition) or for the frame's end.
  struct Queued {
    uint64_t seq;
    uint32_t slot;
    uint32_t ticket;
    int64_t frame;  // frame in which the wait began
  };

  enum class Liveness { Alive, Ended };
  static Liveness liveness(const Owner& owner);
  bool ownerAlive(uint32_t owner);
  uint32_t ownerFor(Component& component);
  void freeOwner(uint32_t owner);
  void endOwner(uint32_t owner);
  void sweepOwners();

  uint32_t allocateTask();
  void endTask(uint32_t slot);
  void resume(uint32_t slot);
  bool conditionHolds(uint32_t slot);
  void runRoutinePhase();
  void runEndOfFramePhase();

  // Called by the awaiters of routine.h when a routine suspends.
  void waitSeconds(uint32_t slot, coro::coroutine_handle<> leaf, float seconds);
  void waitEndOfFrame(uint32_t slot, coro::coroutine_handle<> leaf);
  void waitCondition(uint32_t slot, coro::coroutine_handle<> leaf, std::function<bool()> condition, bool holdsWhen);
  void queueNextPhase(uint32_t slot, Wait wait);
  // Passes control to a nested frame (or back to its outer one) once the running frame has suspended.
  void transferTo(uint32_t slot, coro::coroutine_handle<> leaf) {
    tasks_[slot].leaf = leaf;
    tasks_[slot].transfer = true;
  }

  FrameLoop* loop_;
  Clock* clock_;
  int routineHook_ = 0;
  int endOfFrameHook_ = 0;
  bool destroying_ = false;

  std::vector<Task> tasks_;
  std::vector<uint32_t> freeTasks_;
  std::vector<Owner> owners_;
  std::vector<uint32_t> freeOwners_;
  std::vector<std::pair<uint32_t, uint32_t>> endingScratch_;  // endOwner's list, kept between stops
  FlatMap<const Component*, uint32_t> ownerOf_{256};
  uint64_t nextSeq_ = 0;
  uint32_t nextTicket_ = 0;

  WakeHeap timed_;
  std::vector<Queued> nextPhase_;
  std::vector<Queued> endOfFrame_;
  std::vector<Queued> batch_;  // the phase being run; reused so a frame allocates nothing
};

}  // namespace tall
