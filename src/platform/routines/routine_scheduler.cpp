#include "platform/routines/routine_scheduler.h"

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/time/frame_loop.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

namespace tall {

namespace {

// Entries taken from the timed heap count as begun in an earlier frame: their time has come.
constexpr int64_t kEarlierFrame = std::numeric_limits<int64_t>::min();

bool evaluate(const std::function<bool()>& condition) noexcept { return condition(); }

template <class Entry>
void sortByStartOrder(std::vector<Entry>& entries) {
  auto bySeq = [](const Entry& a, const Entry& b) { return a.seq < b.seq; };
  // Routines that waited the same way last frame come back already in order.
  if (!std::is_sorted(entries.begin(), entries.end(), bySeq)) std::sort(entries.begin(), entries.end(), bySeq);
}

}  // namespace

RoutineScheduler::RoutineScheduler(FrameLoop& loop) : loop_(&loop), clock_(&loop.clock()) {
  // Room for a level's routines from the start, so that routines begun while it plays (a branch's
  // check, a delay) do not grow these lists.
  constexpr size_t kRoom = 256;
  tasks_.reserve(kRoom);
  freeTasks_.reserve(kRoom);
  owners_.reserve(kRoom);
  freeOwners_.reserve(kRoom);
  nextPhase_.reserve(kRoom);
  endOfFrame_.reserve(kRoom);
  batch_.reserve(kRoom);
  timed_.reserve(kRoom);
  endingScratch_.reserve(64);
  routineHook_ = loop.addHook(FramePhase::AfterTicks, [this] { runRoutinePhase(); });
  endOfFrameHook_ = loop.addHook(FramePhase::EndOfFrame, [this] { runEndOfFramePhase(); });
}

RoutineScheduler::~RoutineScheduler() {
  loop_->removeHook(routineHook_);
  loop_->removeHook(endOfFrameHook_);
  destroying_ = true;
  for (uint32_t slot = 0; slot < tasks_.size(); ++slot) {
    assert(!tasks_[slot].executing && "a routine destroyed the scheduler that runs it");
    if (tasks_[slot].root) endTask(slot);
  }
}

// --- owners ---------------------------------------------------------------------------------

RoutineScheduler::Liveness RoutineScheduler::liveness(const Owner& owner) {
  if (!owner.token || !owner.token->alive) return Liveness::Ended;
  const Component& c = *owner.component;
  if (!c.object().activeInHierarchy()) return Liveness::Ended;
  // The count rises only when the object leaves the hierarchy's activity, never for the
  // component's own switch, so any rise since the routines began has ended them.
  return c.deactivationCount() == owner.deactivations ? Liveness::Alive : Liveness::Ended;
}

bool RoutineScheduler::ownerAlive(uint32_t owner) {
  Owner& o = owners_[owner];
  return liveness(o) == Liveness::Alive;
}

uint32_t RoutineScheduler::ownerFor(Component& component) {
  if (const uint32_t* found = ownerOf_.find(&component)) {
    const uint32_t existing = *found;
    if (owners_[existing].token == component.lifeToken() && ownerAlive(existing)) return existing;
    // Either a destroyed component at the same address or a deactivation since those routines began:
    // they have ended, and the new routine starts a fresh record.
    endOwner(existing);
    if (const uint32_t* still = ownerOf_.find(&component)) {
      const uint32_t index = *still;
      Owner& left = owners_[index];
      if (left.token == component.lifeToken()) {
        // Only routines that are running right now remain; each ends at its next wait.
        left.deactivations = component.deactivationCount();
        return index;
      }
      ownerOf_.erase(&component);
    }
  }
  uint32_t index;
  if (!freeOwners_.empty()) {
    index = freeOwners_.back();
    freeOwners_.pop_back();
  } else {
    index = static_cast<uint32_t>(owners_.size());
    owners_.emplace_back();
  }
  Owner& o = owners_[index];
  o.component = &component;
  o.token = component.lifeToken();
  o.deactivations = component.deactivationCount();
  o.inUse = true;
  ownerOf_.set(&component, index);
  return index;
}

void RoutineScheduler::freeOwner(uint32_t owner) {
  Owner& o = owners_[owner];
  const uint32_t* mapped = ownerOf_.find(o.component);
  if (mapped && *mapped == owner) ownerOf_.erase(o.component);
  o = Owner{};
  freeOwners_.push_back(owner);
}

void RoutineScheduler::endOwner(uint32_t owner) {
  // Collected first: destroying a frame runs its locals' destructors, which may stop or start routines.
  // The list borrows the kept room; a stop from inside those destructors finds none and makes its own.
  std::vector<std::pair<uint32_t, uint32_t>> slots;
  slots.swap(endingScratch_);
  for (uint32_t s = owners_[owner].first; s != kNone; s = tasks_[s].nextOfOwner) slots.emplace_back(s, tasks_[s].generation);
  for (auto [slot, generation] : slots) {
    if (tasks_[slot].generation == generation && tasks_[slot].root) endTask(slot);
  }
  slots.clear();
  if (slots.capacity() > endingScratch_.capacity()) slots.swap(endingScratch_);
}

void RoutineScheduler::sweepOwners() {
  for (uint32_t i = 0; i < owners_.size(); ++i) {
    if (owners_[i].inUse && !ownerAlive(i)) endOwner(i);
  }
}

// --- tasks ----------------------------------------------------------------------------------

uint32_t RoutineScheduler::allocateTask() {
  if (!freeTasks_.empty()) {
    uint32_t slot = freeTasks_.back();
    freeTasks_.pop_back();
    return slot;
  }
  tasks_.emplace_back();
  return static_cast<uint32_t>(tasks_.size() - 1);
}

RoutineId RoutineScheduler::start(Component& owner, Routine routine) {
  Routine::Handle handle = routine.release();
  if (!handle) return {};
  if (destroying_ || !owner.object().activeInHierarchy()) {
    handle.destroy();
    return {};
  }
  const uint32_t ownerIndex = ownerFor(owner);
  const uint32_t slot = allocateTask();
  Task& t = tasks_[slot];
  t.root = handle;
  t.leaf = handle;
  t.seq = nextSeq_++;
  t.owner = ownerIndex;
  t.wait = Wait::None;
  Owner& o = owners_[ownerIndex];
  t.prevOfOwner = o.last;
  t.nextOfOwner = kNone;
  if (o.last != kNone) {
    tasks_[o.last].nextOfOwner = slot;
  } else {
    o.first = slot;
  }
  o.last = slot;
  ++o.routines;
  handle.promise().scheduler = this;
  handle.promise().slot = slot;
  const RoutineId id{slot, t.generation};
  resume(slot);
  return id;
}

void RoutineScheduler::endTask(uint32_t slot) {
  Task& t = tasks_[slot];
  if (!t.root) return;
  if (t.executing) {
    // Its frame is on the stack; it ends when it next suspends.
    t.stopRequested = true;
    return;
  }
  timed_.remove(slot);
  const uint32_t ownerIndex = t.owner;
  Owner& o = owners_[ownerIndex];
  if (t.prevOfOwner != kNone) {
    tasks_[t.prevOfOwner].nextOfOwner = t.nextOfOwner;
  } else {
    o.first = t.nextOfOwner;
  }
  if (t.nextOfOwner != kNone) {
    tasks_[t.nextOfOwner].prevOfOwner = t.prevOfOwner;
  } else {
    o.last = t.prevOfOwner;
  }
  --o.routines;

  coro::coroutine_handle<> root = t.root;
  std::function<bool()> condition = std::move(t.condition);
  t.condition = nullptr;
  t.root = nullptr;
  t.leaf = nullptr;
  t.owner = kNone;
  t.prevOfOwner = kNone;
  t.nextOfOwner = kNone;
  t.wait = Wait::None;
  t.stopRequested = false;
  if (++t.generation == 0) t.generation = 1;
  freeTasks_.push_back(slot);
  if (o.routines == 0) freeOwner(ownerIndex);
  // Last, with the books already balanced: the frame's destructors may call back into the scheduler.
  root.destroy();
}

void RoutineScheduler::resume(uint32_t slot) {
  Task& t = tasks_[slot];
  t.executing = true;
  t.wait = Wait::None;
  t.condition = nullptr;
  // A frame that awaits a routine, or ends while one awaits it, suspends without a wait and names the
  // frame to go on with; this loop enters it, so nesting never deepens the stack. Stops take effect
  // only at a wait, so the loop does not look at them.
  for (;;) {
    Task& current = tasks_[slot];  // the routine may have started others, so tasks_ may have moved
    current.transfer = false;
    coro::coroutine_handle<> leaf = current.leaf;
    leaf.resume();
    if (!tasks_[slot].transfer) break;
  }
  Task& after = tasks_[slot];
  after.executing = false;
  assert((after.root.done() || after.wait != Wait::None) && "a routine suspended on something the scheduler does not know");
  if (after.root.done() || after.stopRequested || !ownerAlive(after.owner)) endTask(slot);
}

bool RoutineScheduler::conditionHolds(uint32_t slot) {
  Task& t = tasks_[slot];
  if (!t.condition) return true;
  // Taken out while it runs: a condition that starts a routine may move tasks_, and one that stops its
  // own routine must not destroy itself mid-call.
  std::function<bool()> condition = std::move(t.condition);
  t.executing = true;
  const bool value = evaluate(condition);
  Task& after = tasks_[slot];
  after.executing = false;
  if (after.stopRequested || !ownerAlive(after.owner)) {
    endTask(slot);
    return false;
  }
  if (value == after.holdsWhen) return true;
  after.condition = std::move(condition);
  return false;
}

// --- waits ----------------------------------------------------------------------------------

void RoutineScheduler::waitSeconds(uint32_t slot, coro::coroutine_handle<> leaf, float seconds) {
  Task& t = tasks_[slot];
  t.leaf = leaf;
  const double now = clock_->timeExact();
  const double until = now + static_cast<double>(seconds);
  // Also catches NaN, and waits too short to move the time at all.
  if (!(until > now)) {
    queueNextPhase(slot, Wait::NextPhase);
    return;
  }
  t.wait = Wait::Seconds;
  t.ticket = ++nextTicket_;
  timed_.push({until, t.seq, slot});
}

void RoutineScheduler::waitEndOfFrame(uint32_t slot, coro::coroutine_handle<> leaf) {
  Task& t = tasks_[slot];
  t.leaf = leaf;
  t.wait = Wait::EndOfFrame;
  t.ticket = ++nextTicket_;
  endOfFrame_.push_back({t.seq, slot, t.ticket, clock_->frameCount()});
}

void RoutineScheduler::waitCondition(uint32_t slot, coro::coroutine_handle<> leaf, std::function<bool()> condition,
                                     bool holdsWhen) {
  Task& t = tasks_[slot];
  t.leaf = leaf;
  t.condition = std::move(condition);
  t.holdsWhen = holdsWhen;
  queueNextPhase(slot, Wait::Condition);
}

void RoutineScheduler::queueNextPhase(uint32_t slot, Wait wait) {
  Task& t = tasks_[slot];
  t.wait = wait;
  t.ticket = ++nextTicket_;
  nextPhase_.push_back({t.seq, slot, t.ticket, clock_->frameCount()});
}

// --- phases ---------------------------------------------------------------------------------

void RoutineScheduler::runRoutinePhase() {
  sweepOwners();
  const int64_t frame = clock_->frameCount();
  const double now = clock_->timeExact();
  // Waits begun while this phase runs go to the fresh queue, so none resumes in the phase it began in.
  batch_.clear();
  std::swap(batch_, nextPhase_);
  while (!timed_.empty() && timed_.top().time <= now) {
    const WakeEntry e = timed_.pop();
    batch_.push_back({e.seq, e.slot, tasks_[e.slot].ticket, kEarlierFrame});
  }
  sortByStartOrder(batch_);
  for (size_t i = 0; i < batch_.size(); ++i) {
    const Queued q = batch_[i];
    if (q.frame >= frame) {
      // Began earlier in this frame (in a tick, say): first due in the next frame's phase.
      nextPhase_.push_back(q);
      continue;
    }
    const Task& t = tasks_[q.slot];
    if (t.ticket != q.ticket || t.wait == Wait::None || t.wait == Wait::EndOfFrame) continue;
    if (!ownerAlive(t.owner)) {
      endOwner(t.owner);
      continue;
    }
    if (t.wait == Wait::Condition && !conditionHolds(q.slot)) {
      const Task& after = tasks_[q.slot];
      if (after.root && after.ticket == q.ticket) nextPhase_.push_back(q);
      continue;
    }
    resume(q.slot);
  }
}

void RoutineScheduler::runEndOfFramePhase() {
  // No sweep here: the routine phase's sweep already ends waiting routines within a frame, and each
  // one resumed below is checked first.
  batch_.clear();
  std::swap(batch_, endOfFrame_);
  sortByStartOrder(batch_);
  for (size_t i = 0; i < batch_.size(); ++i) {
    const Queued q = batch_[i];
    const Task& t = tasks_[q.slot];
    if (t.ticket != q.ticket || t.wait != Wait::EndOfFrame) continue;
    if (!ownerAlive(t.owner)) {
      endOwner(t.owner);
      continue;
    }
    resume(q.slot);
  }
}

// --- queries and stops ----------------------------------------------------------------------

void RoutineScheduler::stop(RoutineId id) {
  if (!id || id.slot >= tasks_.size()) return;
  if (tasks_[id.slot].generation == id.generation && tasks_[id.slot].root) endTask(id.slot);
}

void RoutineScheduler::stopAll(Component& owner) {
  if (const uint32_t* index = ownerOf_.find(&owner)) endOwner(*index);
}

bool RoutineScheduler::running(RoutineId id) const {
  if (!id || id.slot >= tasks_.size()) return false;
  const Task& t = tasks_[id.slot];
  return t.generation == id.generation && t.root && !t.stopRequested && liveness(owners_[t.owner]) != Liveness::Ended;
}

size_t RoutineScheduler::count() const {
  size_t n = 0;
  for (const Task& t : tasks_) {
    if (t.root && !t.stopRequested && liveness(owners_[t.owner]) != Liveness::Ended) ++n;
  }
  return n;
}

}  // namespace tall
