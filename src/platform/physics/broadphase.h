// Dynamic bounding-volume tree over the shapes' enlarged bounds: pair finding and query culling.
#pragma once

#include "platform/physics/geometry.h"

#include <vector>

namespace tall::physics {

class DynamicTree {
 public:
  // The walk's stack has room for a deep tree from the start: a query never grows it mid-level.
  DynamicTree() {
    nodes_.reserve(2048);
    stack_.reserve(256);
  }

  int createProxy(const Aabb& fatBounds, int userData);
  void destroyProxy(int proxy);
  // Replaces the proxy's bounds (the caller has found that the old ones no longer contain the shape).
  void moveProxy(int proxy, const Aabb& fatBounds);
  const Aabb& fatBounds(int proxy) const { return nodes_[proxy].bounds; }
  int userData(int proxy) const { return nodes_[proxy].userData; }

  // Calls visit(proxy) for every proxy whose bounds overlap `bounds`.
  template <class Visit>
  void query(const Aabb& bounds, Visit&& visit) const {
    if (root_ < 0) return;
    stack_.clear();
    stack_.push_back(root_);
    while (!stack_.empty()) {
      int id = stack_.back();
      stack_.pop_back();
      const Node& n = nodes_[id];
      if (!overlaps(n.bounds, bounds)) continue;
      if (n.isLeaf()) {
        visit(id);
      } else {
        stack_.push_back(n.child1);
        stack_.push_back(n.child2);
      }
    }
  }

  // Calls visit(proxy, maxT) for proxies the ray may hit before maxT (direction need not be unit;
  // distances are in units of direction). visit returns the new maxT: the nearest hit so far.
  template <class Visit>
  void rayCast(Vector3 origin, Vector3 direction, float maxT, Visit&& visit) const {
    if (root_ < 0) return;
    Vector3 inv(1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z);
    stack_.clear();
    stack_.push_back(root_);
    while (!stack_.empty()) {
      int id = stack_.back();
      stack_.pop_back();
      const Node& n = nodes_[id];
      if (rayAabb(origin, inv, maxT, n.bounds) < 0.0f) continue;
      if (n.isLeaf()) {
        maxT = visit(id, maxT);
      } else {
        stack_.push_back(n.child1);
        stack_.push_back(n.child2);
      }
    }
  }

 private:
  struct Node {
    Aabb bounds;
    int parent = -1;  // next free node while on the free list
    int child1 = -1;
    int child2 = -1;
    int height = 0;  // leaf 0, free -1
    int userData = -1;
    bool isLeaf() const { return child1 < 0; }
  };

  int allocateNode();
  void freeNode(int id);
  void insertLeaf(int leaf);
  void removeLeaf(int leaf);
  int balance(int a);
  void refitUpwards(int index);

  std::vector<Node> nodes_;
  int root_ = -1;
  int freeList_ = -1;
  mutable std::vector<int> stack_;
};

}  // namespace tall::physics
