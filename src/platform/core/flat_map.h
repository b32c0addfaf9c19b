// A hash map from a number or pointer to a small value, stored in one array (open addressing):
// once it has grown to its working size, inserting and erasing never touch the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tall {

template <class Key, class Value>
class FlatMap {
  static_assert(std::is_integral_v<Key> || std::is_pointer_v<Key>, "keys are numbers or pointers");

 public:
  explicit FlatMap(size_t capacity = 16) { rehash(capacity); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Value* find(Key key) {
    const size_t i = locate(key);
    return i == kMissing ? nullptr : &slots_[i].value;
  }
  const Value* find(Key key) const { return const_cast<FlatMap*>(this)->find(key); }
  bool contains(Key key) const { return locate(key) != kMissing; }

  // Inserts the key or sets the value of the one there.
  void set(Key key, Value value) {
    if (Value* v = find(key)) {
      *v = value;
      return;
    }
    if ((size_ + 1) * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
    size_t i = home(key);
    while (slots_[i].full) i = (i + 1) & mask_;
    slots_[i] = {key, value, true};
    ++size_;
  }

  bool erase(Key key) {
    size_t i = locate(key);
    if (i == kMissing) return false;
    // Backward shift: the keys after it that probed past it move up, so no probe ever has to
    // step over a hole (and erasing leaves nothing behind that would need a rehash).
    for (size_t j = (i + 1) & mask_; slots_[j].full; j = (j + 1) & mask_) {
      const size_t h = home(slots_[j].key);
      const bool staysPut = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (staysPut) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i].full = false;
    --size_;
    return true;
  }

  void clear() {
    for (Slot& s : slots_) s.full = false;
    size_ = 0;
  }

  // Room for `n` keys without growing.
  void reserve(size_t n) {
    if (n * 4 > slots_.size() * 3) rehash(n * 4 / 3 + 1);
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool full = false;
  };
  static constexpr size_t kMissing = ~size_t{0};

  size_t home(Key key) const {
    uint64_t x;
    if constexpr (std::is_pointer_v<Key>) {
      x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    } else {
      x = static_cast<uint64_t>(key);
    }
    // The finaliser of splitmix64: nearby keys (pointers a few bytes apart, packed pairs of
    // indices) land far apart.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<size_t>(x) & mask_;
  }

  size_t locate(Key key) const {
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.full) return kMissing;
      if (s.key == key) return i;
    }
  }

  void rehash(size_t atLeast) {
    size_t n = 16;
    while (n < atLeast) n *= 2;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    size_ = 0;
    for (const Slot& s : old) {
      if (s.full) set(s.key, s.value);
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace tall
