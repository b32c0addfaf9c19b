// The routines waiting for a game time, as a min-heap on (time, start order): the routine phase
// looks only at the ones that are due, however many wait far ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tall {

struct WakeEntry {
  double time;   // game time at which the wait ends
  uint64_t seq;  // start order of the routine, so equal times stay in a fixed order
  uint32_t slot;
};

// Knows where each slot sits, so a stopped routine leaves the heap at once instead of lingering
// until its time comes.
class WakeHeap {
 public:
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const WakeEntry& top() const { return entries_.front(); }
  bool contains(uint32_t slot) const { return slot < position_.size() && position_[slot] >= 0; }

  // A slot is in the heap at most once.
  void push(const WakeEntry& entry);
  WakeEntry pop();
  void remove(uint32_t slot);
  // Room for `n` waiting routines in slots below `n` without growing.
  void reserve(size_t n) {
    entries_.reserve(n);
    if (position_.size() < n) position_.resize(n, -1);
  }

 private:
  static bool before(const WakeEntry& a, const WakeEntry& b) {
    return a.time < b.time || (a.time == b.time && a.seq < b.seq);
  }
  void place(size_t index, const WakeEntry& entry);
  void siftUp(size_t index);
  void siftDown(size_t index);
  void removeAt(size_t index);

  std::vector<WakeEntry> entries_;
  std::vector<int32_t> position_;  // by slot; -1 when not in the heap
};

}  // namespace tall
