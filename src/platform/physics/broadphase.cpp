/*
 * Keeps axis-aligned boxes in a binary tree whose leaves are the proxies and whose inner nodes
 * bound their two children. Nodes live in one array and refer to each other by index, with unused
 * ones chained into a free list. Creating, moving and destroying a proxy all come down to
 * inserting or removing a leaf, after which refitUpwards walks to the root, rebalancing and
 * recomputing heights and bounds. A leaf keeps its index throughout, so a proxy id stays valid
 * until it is destroyed.
 */
#include "platform/physics/broadphase.h"

#include <cassert>

namespace tall::physics {

int DynamicTree::allocateNode() {
  if (freeList_ < 0) {
    nodes_.push_back(Node{});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int id = freeList_;
  // A free node's parent field holds the next free index, so it must be read before the node is
  // reset.
  freeList_ = nodes_[id].parent;
  nodes_[id] = Node{};
  return id;
}

void DynamicTree::freeNode(int id) {
  nodes_[id].parent = freeList_;
  // Height -1 marks a free node; leaves have 0 and inner nodes at least 1.
  nodes_[id].height = -1;
  nodes_[id].child1 = nodes_[id].child2 = -1;
  freeList_ = id;
}

int DynamicTree::createProxy(const Aabb& fatBounds, int userData) {
  int id = allocateNode();
  nodes_[id].bounds = fatBounds;
  nodes_[id].userData = userData;
  nodes_[id].height = 0;
  insertLeaf(id);
  return id;
}

void DynamicTree::destroyProxy(int proxy) {
  assert(proxy >= 0 && proxy < static_cast<int>(nodes_.size()) && nodes_[proxy].isLeaf());
  removeLeaf(proxy);
  freeNode(proxy);
}

// Removal frees the leaf's parent and insertion takes a node back from the free list, so a move
// never grows the array.
void DynamicTree::moveProxy(int proxy, const Aabb& fatBounds) {
  removeLeaf(proxy);
  nodes_[proxy].bounds = fatBounds;
  insertLeaf(proxy);
}

void DynamicTree::insertLeaf(int leaf) {
  if (root_ < 0) {
    root_ = leaf;
    nodes_[leaf].parent = -1;
    return;
  }

  // Walk down to the sibling that makes the tree's total surface area grow least.
  const Aabb leafBounds = nodes_[leaf].bounds;
  int index = root_;
  while (!nodes_[index].isLeaf()) {
    const Node& n = nodes_[index];
    float area = halfArea(n.bounds);
    float combinedArea = halfArea(unite(n.bounds, leafBounds));
    // Cost of pairing the leaf with this whole subtree. Going deeper instead still enlarges this
    // node, and the inheritance term charges for that. With area 10 and combined area 12, stopping
    // costs 24 and descending starts at 4.
    float cost = 2.0f * combinedArea;
    float inheritance = 2.0f * (combinedArea - area);
    auto descendCost = [&](int child) {
      const Node& c = nodes_[child];
      float merged = halfArea(unite(leafBounds, c.bounds));
      // A leaf child would need a new parent of the merged size; an inner child is only charged
      // for its growth.
      return (c.isLeaf() ? merged : merged - halfArea(c.bounds)) + inheritance;
    };
    float cost1 = descendCost(n.child1);
    float cost2 = descendCost(n.child2);
    if (cost < cost1 && cost < cost2) break;
    index = cost1 < cost2 ? n.child1 : n.child2;
  }

  int sibling = index;
  int oldParent = nodes_[sibling].parent;
  // This can reallocate nodes_, so only indices and the copied leafBounds are carried across it,
  // no references.
  int newParent = allocateNode();
  nodes_[newParent].parent = oldParent;
  nodes_[newParent].bounds = unite(leafBounds, nodes_[sibling].bounds);
  nodes_[newParent].height = nodes_[sibling].height + 1;
  nodes_[newParent].child1 = sibling;
  nodes_[newParent].child2 = leaf;
  nodes_[sibling].parent = newParent;
  nodes_[leaf].parent = newParent;
  if (oldParent >= 0) {
    if (nodes_[oldParent].child1 == sibling) {
      nodes_[oldParent].child1 = newParent;
    } else {
      nodes_[oldParent].child2 = newParent;
    }
  } else {
    root_ = newParent;
  }
  refitUpwards(nodes_[leaf].parent);
}

// Unlinks a leaf by letting its sibling take the parent's place, then frees the parent. The leaf's
// own node is not freed: moveProxy inserts it again, destroyProxy releases it.
void DynamicTree::removeLeaf(int leaf) {
  if (leaf == root_) {
    root_ = -1;
    return;
  }
  int parent = nodes_[leaf].parent;
  int grandParent = nodes_[parent].parent;
  int sibling = nodes_[parent].child1 == leaf ? nodes_[parent].child2 : nodes_[parent].child1;
  if (grandParent >= 0) {
    if (nodes_[grandParent].child1 == parent) {
      nodes_[grandParent].child1 = sibling;
    } else {
      nodes_[grandParent].child2 = sibling;
    }
    nodes_[sibling].parent = grandParent;
    freeNode(parent);
    refitUpwards(grandParent);
  } else {
    root_ = sibling;
    nodes_[sibling].parent = -1;
    freeNode(parent);
  }
}

void DynamicTree::refitUpwards(int index) {
  while (index >= 0) {
    // Balancing may put another node on top of this subtree, so the refit continues from the
    // returned index.
    index = balance(index);
    Node& n = nodes_[index];
    n.height = 1 + std::max(nodes_[n.child1].height, nodes_[n.child2].height);
    n.bounds = unite(nodes_[n.child1].bounds, nodes_[n.child2].bounds);
    index = n.parent;
  }
}

// One rotation when a subtree leans by more than one level; returns the subtree's new root.
int DynamicTree::balance(int iA) {
  // A node of height 1 has two leaves and cannot lean.
  if (nodes_[iA].isLeaf() || nodes_[iA].height < 2) return iA;
  int iB = nodes_[iA].child1;
  int iC = nodes_[iA].child2;
  int lean = nodes_[iC].height - nodes_[iB].height;

  auto replaceChild = [&](int parent, int oldChild, int newChild) {
    if (parent < 0) {
      root_ = newChild;
    } else if (nodes_[parent].child1 == oldChild) {
      nodes_[parent].child1 = newChild;
    } else {
      nodes_[parent].child2 = newChild;
    }
  };

  if (lean > 1) {  // raise C
    int iF = nodes_[iC].child1;
    int iG = nodes_[iC].child2;
    nodes_[iC].child1 = iA;
    nodes_[iC].parent = nodes_[iA].parent;
    nodes_[iA].parent = iC;
    replaceChild(nodes_[iC].parent, iA, iC);
    // The taller grandchild stays high and the shorter goes to A. With B at height 0 and C's
    // children at 1 and 0, A becomes 1 and C 2, where the subtree stood 3 high.
    int keep = nodes_[iF].height > nodes_[iG].height ? iF : iG;
    int give = keep == iF ? iG : iF;
    nodes_[iC].child2 = keep;
    nodes_[iA].child2 = give;
    nodes_[give].parent = iA;
    // A is now below C, so its bounds and height must be computed first.
    nodes_[iA].bounds = unite(nodes_[iB].bounds, nodes_[give].bounds);
    nodes_[iC].bounds = unite(nodes_[iA].bounds, nodes_[keep].bounds);
    nodes_[iA].height = 1 + std::max(nodes_[iB].height, nodes_[give].height);
    nodes_[iC].height = 1 + std::max(nodes_[iA].height, nodes_[keep].height);
    return iC;
  }
  // Mirror image of the case above: A takes B's shorter child in the slot B left.
  if (lean < -1) {  // raise B
    int iD = nodes_[iB].child1;
    int iE = nodes_[iB].child2;
    nodes_[iB].child1 = iA;
    nodes_[iB].parent = nodes_[iA].parent;
    nodes_[iA].parent = iB;
    replaceChild(nodes_[iB].parent, iA, iB);
    int keep = nodes_[iD].height > nodes_[iE].height ? iD : iE;
    int give = keep == iD ? iE : iD;
    nodes_[iB].child2 = keep;
    nodes_[iA].child1 = give;
    nodes_[give].parent = iA;
    nodes_[iA].bounds = unite(nodes_[iC].bounds, nodes_[give].bounds);
    nodes_[iB].bounds = unite(nodes_[iA].bounds, nodes_[keep].bounds);
    nodes_[iA].height = 1 + std::max(nodes_[iC].height, nodes_[give].height);
    nodes_[iB].height = 1 + std::max(nodes_[iA].height, nodes_[keep].height);
    return iB;
  }
  return iA;
}

}  // namespace tall::physics
