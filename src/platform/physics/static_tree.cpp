// Static tree build and refit: top-down median split on the longest axis of
// the item centres, up to four items per leaf, children stored side by side
// so that a node's children always come after it (refit walks backwards).
#include "platform/physics/static_tree.h"

#include <algorithm>

namespace engine::physics_detail {
namespace {
constexpr int kLeafSize = 4;
}

void StaticTree::Build(std::vector<Item> items) {
  items_ = std::move(items);
  order_.resize(items_.size());
  // Only order_ is shuffled by the build. items_ stays in place, which keeps the caller's item
  // indices valid.
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
  nodes_.clear();
  if (items_.empty()) return;
  nodes_.reserve(2 * items_.size() / kLeafSize + 2);
  nodes_.push_back({});
  BuildNode(0, 0, int(items_.size()), 0);
}

void StaticTree::BuildNode(int index, int begin, int end, int depth) {
  Bounds box = items_[order_[begin]].box;
  Bounds centres{box.center(), box.center()};
  for (int i = begin; i < end; ++i) {
    const Bounds& b = items_[order_[i]].box;
    box.Encapsulate(b);
    centres.Encapsulate({b.center(), b.center()});
  }
  nodes_[index].box = box;
  // The depth cap keeps the pending nodes of a walk well within the 64-entry stacks of Query and
  // Ray.
  if (end - begin <= kLeafSize || depth >= 40) {
    nodes_[index].first = begin;
    nodes_[index].count = end - begin;
    return;
  }
  Vec3 spread = centres.size();
  int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  int mid = (begin + end) / 2;
  // A partial sort is enough, since only the two halves matter. min + max is twice the centre,
  // which orders the same, and ties fall back to the item index so equal centres split repeatably.
  std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                   [&](int a, int b) {
                     float ca = items_[a].box.min[axis] + items_[a].box.max[axis];
                     float cb = items_[b].box.min[axis] + items_[b].box.max[axis];
                     return ca < cb || (ca == cb && a < b);
                   });
  int left = int(nodes_.size());
  nodes_[index].first = left;
  nodes_[index].count = 0;
  // Both children are added before either recursion, so the right one is always left + 1. Nodes
  // are reached by index because push_back may move the array. Ten items split 5 and 5, then each
  // 2 and 3, making seven nodes.
  nodes_.push_back({});
  nodes_.push_back({});
  BuildNode(left, begin, mid, depth + 1);
  BuildNode(left + 1, mid, end, depth + 1);
}

// Walking backwards finishes both children before their parent reads them. The grouping of items
// is kept, so boxes stay correct but may overlap more after large moves.
void StaticTree::Refit() {
  for (int i = int(nodes_.size()) - 1; i >= 0; --i) {
    Node& n = nodes_[i];
    if (n.count > 0) {
      Bounds box = items_[order_[n.first]].box;
      for (int k = 1; k < n.count; ++k) box.Encapsulate(items_[order_[n.first + k]].box);
      n.box = box;
    } else {
      n.box = nodes_[n.first].box;
      n.box.Encapsulate(nodes_[n.first + 1].box);
    }
  }
}

}  // namespace engine::physics_detail
