// A bounding-volume tree over the static colliders (internal to physics).
//
// Courses are a few hundred boxes that rarely move, so the tree is rebuilt
// only when the set of static colliders changes, and refitted in place when
// some of them move. Leaves name colliders by their registry slot.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/geometry.h"

namespace engine::physics_detail {

class StaticTree {
 public:
  struct Item {
    Bounds box;
    uint32_t slot;
  };

  /// Replaces the contents. Items keep their index for SetItemBox.
  void Build(std::vector<Item> items);
  /// Changes the box of item `index`; call Refit once after a batch.
  void SetItemBox(size_t index, const Bounds& box) { items_[index].box = box; }
  void Refit();

  /// Calls visit(slot) for every item whose box meets `box`.
  template <class F>
  void Query(const Bounds& box, F&& visit) const {
    if (nodes_.empty()) return;
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& n = nodes_[stack[--top]];
      if (!n.box.Intersects(box)) continue;
      if (n.count > 0) {
        for (int i = 0; i < n.count; ++i) {
          const Item& item = items_[order_[n.first + i]];
          if (item.box.Intersects(box)) visit(item.slot);
        }
      } else if (top + 2 <= 64) {
        stack[top++] = n.first + 1;  // right child
        stack[top++] = n.first;      // left child first
      }
    }
  }

  /// Calls visit(slot) for every item whose box the ray may meet; `visit`
  /// returns the (possibly shortened) ray length.
  template <class F>
  void Ray(Vec3 origin, Vec3 invDir, float maxT, F&& visit) const;

 private:
  struct Node {
    Bounds box;
    int first = 0;  // leaf: first index into order_; inner: index of left child
    int count = 0;  // > 0 for a leaf
  };
  void BuildNode(int index, int begin, int end, int depth);

  std::vector<Item> items_;
  std::vector<int> order_;  // item indices, grouped by leaf
  std::vector<Node> nodes_;
};

template <class F>
void StaticTree::Ray(Vec3 origin, Vec3 invDir, float maxT, F&& visit) const {
  if (nodes_.empty()) return;
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (!RayHitsBounds(n.box, origin, invDir, maxT)) continue;
    if (n.count > 0) {
      for (int i = 0; i < n.count; ++i) {
        const Item& item = items_[order_[n.first + i]];
        if (RayHitsBounds(item.box, origin, invDir, maxT)) maxT = visit(item.slot);
      }
    } else if (top + 2 <= 64) {
      stack[top++] = n.first + 1;
      stack[top++] = n.first;
    }
  }
}

}  // namespace engine::physics_detail
