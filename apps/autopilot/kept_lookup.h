// A lookup of the components of one type in the world's active hierarchy, in hierarchy order,
// kept between frames: gathered again only under the roots whose subtrees changed since.
#pragma once

#include "platform/core/world.h"

#include <optional>
#include <vector>

namespace tall {

// Entry: what is kept of each component found; `make(T&, root)` returns it, or nothing to leave the
// component out. Only what stays put while the component's root subtree does belongs in an entry.
template <class T, class Entry>
class KeptLookup {
 public:
  template <class Make>
  std::vector<Entry>& get(const World& world, Make&& make) {
    if (valid_ && world_ == &world && version_ == world.hierarchyRevision()) return entries_;
    spare_.clear();
    spareBlocks_.clear();
    size_t hint = 0;
    for (const Transform* root : world.roots()) {
      const Block* old = nullptr;
      if (valid_ && world_ == &world) {
        // Roots mostly keep their order: look where the last one was found first.
        for (size_t n = 0; n < blocks_.size() && !old; ++n) {
          const Block& b = blocks_[(hint + n) % blocks_.size()];
          if (b.root == root) {
            old = &b;
            hint = (hint + n + 1) % blocks_.size();
          }
        }
      }
      Block block{root, world.rootVersion(*root), spare_.size(), 0};
      if (old && old->stamp == block.stamp) {
        spare_.insert(spare_.end(), entries_.begin() + static_cast<std::ptrdiff_t>(old->first),
                      entries_.begin() + static_cast<std::ptrdiff_t>(old->first + old->count));
      } else {
        for (T* t : root->object().template getComponentsInChildren<T>(false)) {
          if (std::optional<Entry> e = make(*t, root->object())) spare_.push_back(*e);
        }
      }
      block.count = spare_.size() - block.first;
      spareBlocks_.push_back(block);
    }
    entries_.swap(spare_);
    blocks_.swap(spareBlocks_);
    world_ = &world;
    version_ = world.hierarchyRevision();
    valid_ = true;
    return entries_;
  }

 private:
  struct Block {
    const Transform* root;
    uint64_t stamp;
    size_t first, count;
  };
  const World* world_ = nullptr;
  uint64_t version_ = 0;
  bool valid_ = false;
  std::vector<Entry> entries_, spare_;
  std::vector<Block> blocks_, spareBlocks_;
};

}  // namespace tall
