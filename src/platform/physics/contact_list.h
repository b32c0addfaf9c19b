// The contacts of one shape, by index. Most shapes touch only a few things at once, so the first
// few sit in the shape itself and only a crowd spills onto the heap: a shape that comes into the
// world while a level plays (a collider switched on) costs no allocation.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace tall::physics {

class ContactList {
 public:
  static constexpr size_t kInline = 6;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int operator[](size_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }
  int back() const { return (*this)[size_ - 1]; }

  void push_back(int contact) {
    if (size_ < kInline) {
      inline_[size_] = contact;
    } else {
      spill_.push_back(contact);
    }
    ++size_;
  }
  void pop_back() {
    if (size_ > kInline) spill_.pop_back();
    --size_;
  }
  void clear() {
    spill_.clear();
    size_ = 0;
  }
  // Takes the contact out, the last one moving into its place (order is not kept).
  void eraseUnordered(int contact) {
    for (size_t i = 0; i < size_; ++i) {
      if ((*this)[i] != contact) continue;
      set(i, back());
      pop_back();
      return;
    }
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = int;
    const_iterator(const ContactList* list, size_t i) : list_(list), i_(i) {}
    int operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const ContactList* list_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  void set(size_t i, int contact) {
    if (i < kInline) {
      inline_[i] = contact;
    } else {
      spill_[i - kInline] = contact;
    }
  }

  int inline_[kInline] = {};
  size_t size_ = 0;
  std::vector<int> spill_;
};

}  // namespace tall::physics
