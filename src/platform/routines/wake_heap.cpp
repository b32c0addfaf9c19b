/*
 * Keeps a binary heap in an array in step with a slot-to-index table. Pushed entries sift up from
 * the end; pop and remove share removeAt, which fills the gap with the last entry and restores the
 * order.
 */
#include "platform/routines/wake_heap.h"

#include <cassert>

namespace tall {

void WakeHeap::place(size_t index, const WakeEntry& entry) {
  entries_[index] = entry;
  position_[entry.slot] = static_cast<int32_t>(index);
}

// Shifts later parents down and writes the moving entry once at the end; from index 5 it compares
// with indices 2, then 0.
void WakeHeap::siftUp(size_t index) {
  WakeEntry moving = entries_[index];
  while (index > 0) {
    size_t parent = (index - 1) / 2;
    if (!before(moving, entries_[parent])) break;
    place(index, entries_[parent]);
    index = parent;
  }
  place(index, moving);
}

void WakeHeap::siftDown(size_t index) {
  WakeEntry moving = entries_[index];
  const size_t n = entries_.size();
  while (true) {
    size_t child = 2 * index + 1;
    if (child >= n) break;
    if (child + 1 < n && before(entries_[child + 1], entries_[child])) ++child;
    if (!before(entries_[child], moving)) break;
    place(index, entries_[child]);
    index = child;
  }
  place(index, moving);
}

void WakeHeap::push(const WakeEntry& entry) {
  if (entry.slot >= position_.size()) position_.resize(entry.slot + 1, -1);
  assert(position_[entry.slot] < 0 && "a routine waits for one time at once");
  entries_.push_back(entry);
  position_[entry.slot] = static_cast<int32_t>(entries_.size() - 1);
  siftUp(entries_.size() - 1);
}

WakeEntry WakeHeap::pop() {
  // Copied first because removeAt overwrites the front; the heap must not be empty.
  WakeEntry first = entries_.front();
  removeAt(0);
  return first;
}

void WakeHeap::remove(uint32_t slot) {
  if (contains(slot)) removeAt(static_cast<size_t>(position_[slot]));
}

void WakeHeap::removeAt(size_t index) {
  position_[entries_[index].slot] = -1;
  WakeEntry last = entries_.back();
  entries_.pop_back();
  // The removed entry was itself the last, so placing it would write past the end and mark its
  // slot as waiting again.
  if (index == entries_.size()) return;
  place(index, last);
  // The moved entry may belong above or below its new place.
  if (index > 0 && before(last, entries_[(index - 1) / 2])) {
    // With times 1, 10, 2, 11, 12, 3, removing 11 puts 3 under 10, so it must rise.
    siftUp(index);
  } else {
    siftDown(index);
  }
}

}  // namespace tall
