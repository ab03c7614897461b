// Part of quon/alloc/collections/btree.hpp: the nodes of the B-tree and the
// operations that move pairs and edges between them.
//
// A node holds up to CAPACITY pairs, keys and values in separate arrays so
// that a search touches only keys. Every node but the root holds at least
// MIN_LEN. Each child knows its parent and which edge of the parent it hangs
// from, so positions climb without a stack. Only the first `len` slots (and,
// in an internal node, `len + 1` edges) are initialised. Pairs move between
// nodes by relocation (`core::mem`), which a panicking move cannot leave
// halfway: it ends the process.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/core/mem.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/core/primitive.hpp"

namespace quon::alloc::collections::btree {

inline constexpr usize B = 6;
inline constexpr usize CAPACITY = 2 * B - 1;
inline constexpr usize MIN_LEN = B - 1;
inline constexpr usize KV_IDX_CENTER = B - 1;
inline constexpr usize EDGE_IDX_LEFT_OF_CENTER = B - 1;
inline constexpr usize EDGE_IDX_RIGHT_OF_CENTER = B;

template <class K, class V>
struct InternalNode;

template <class K, class V>
struct LeafNode {
  // The lengths come first so that a search reads them on the line it
  // already fetches for the first keys.
  InternalNode<K, V>* parent;
  u16 parent_idx;
  u16 len;
  alignas(K) unsigned char key_bytes[CAPACITY * sizeof(K)];
  alignas(V) unsigned char val_bytes[CAPACITY * sizeof(V)];

  K* keys() { return reinterpret_cast<K*>(key_bytes); }
  V* vals() { return reinterpret_cast<V*>(val_bytes); }
  const K* keys() const { return reinterpret_cast<const K*>(key_bytes); }
  const V* vals() const { return reinterpret_cast<const V*>(val_bytes); }
};

template <class K, class V>
struct InternalNode {
  LeafNode<K, V> data;
  LeafNode<K, V>* edges[CAPACITY + 1];
};

// Where an insertion into a full node splits it: the middle pair that goes
// up, and the half and index that take the new pair.
struct SplitPoint {
  usize middle;
  bool into_left;
  usize insert_idx;
};
constexpr SplitPoint splitpoint(usize edge_idx) {
  if (edge_idx < EDGE_IDX_LEFT_OF_CENTER) return {KV_IDX_CENTER - 1, true, edge_idx};
  if (edge_idx == EDGE_IDX_LEFT_OF_CENTER) return {KV_IDX_CENTER, true, edge_idx};
  if (edge_idx == EDGE_IDX_RIGHT_OF_CENTER) return {KV_IDX_CENTER, false, 0};
  return {KV_IDX_CENTER + 1, false, edge_idx - (KV_IDX_CENTER + 1 + 1)};
}

// The node operations. `height` is the number of levels below a node: 0 for
// a leaf.
template <class K, class V>
struct Node {
  using Leaf = LeafNode<K, V>;
  using Internal = InternalNode<K, V>;

  static Leaf* new_leaf() {
    Leaf* n = allocate<Leaf>();
    n->parent = nullptr;
    n->len = 0;
    return n;
  }
  static Internal* new_internal() {
    Internal* n = allocate<Internal>();
    n->data.parent = nullptr;
    n->data.len = 0;
    return n;
  }
  static void free(Leaf* n, usize height) {
    if (height == 0) {
      alloc::dealloc(n, core::alloc::Layout::of<Leaf>());
    } else {
      alloc::dealloc(n, core::alloc::Layout::of<Internal>());
    }
  }

  static Internal* internal(Leaf* n) { return reinterpret_cast<Internal*>(n); }
  static Leaf** edges(Leaf* n) { return internal(n)->edges; }
  static Leaf* edge(const Leaf* n, usize i) {
    return reinterpret_cast<const Internal*>(n)->edges[i];
  }

  // Makes edge `i` of `n` know where it hangs.
  static void correct_parent_link(Leaf* n, usize i) {
    Leaf* child = edges(n)[i];
    child->parent = internal(n);
    child->parent_idx = static_cast<u16>(i);
  }
  static void correct_parent_links(Leaf* n, usize from, usize to) {
    for (usize i = from; i < to; ++i) correct_parent_link(n, i);
  }

  // Moves `count` pairs from `src` at `from` to `dst` at `to`; the ranges
  // may overlap.
  static void move_pairs(Leaf* dst, usize to, Leaf* src, usize from, usize count) {
    core::mem::relocate_n(dst->keys() + to, src->keys() + from, count);
    core::mem::relocate_n(dst->vals() + to, src->vals() + from, count);
  }
  static void move_edges(Leaf* dst, usize to, Leaf* src, usize from, usize count) {
    Leaf** d = edges(dst) + to;
    Leaf** s = edges(src) + from;
    if (d < s) {
      for (usize i = 0; i < count; ++i) d[i] = s[i];
    } else {
      for (usize i = count; i > 0; --i) d[i - 1] = s[i - 1];
    }
  }

  // Moves a pair into `idx` of a node with room, and for an internal node
  // the edge `right` after it. The caller still destroys `key` and `val`.
  static void insert_fit(Leaf* n, usize idx, K& key, V& val, Leaf* right) {
    usize len = n->len;
    move_pairs(n, idx + 1, n, idx, len - idx);
    ::new (static_cast<void*>(n->keys() + idx)) K(::std::move(key));
    ::new (static_cast<void*>(n->vals() + idx)) V(::std::move(val));
    if (right != nullptr) {
      move_edges(n, idx + 2, n, idx + 1, len - idx);
      edges(n)[idx + 1] = right;
      correct_parent_links(n, idx + 1, len + 2);
    }
    n->len = static_cast<u16>(len + 1);
  }

  // Moves the pairs after `middle` (and their edges) into the new node
  // `right` and the middle pair into `key`/`val`.
  static void split(Leaf* n, usize height, usize middle, Leaf* right, K* key, V* val) {
    usize len = n->len;
    usize moved = len - middle - 1;
    core::mem::relocate(key, n->keys() + middle);
    core::mem::relocate(val, n->vals() + middle);
    move_pairs(right, 0, n, middle + 1, moved);
    if (height > 0) {
      move_edges(right, 0, n, middle + 1, moved + 1);
      correct_parent_links(right, 0, moved + 1);
    }
    n->len = static_cast<u16>(middle);
    right->len = static_cast<u16>(moved);
  }

  // Removes pair `idx` of a node into `key`/`val`, closing the gap.
  static void remove_pair(Leaf* n, usize idx, K* key, V* val) {
    usize len = n->len;
    core::mem::relocate(key, n->keys() + idx);
    core::mem::relocate(val, n->vals() + idx);
    move_pairs(n, idx, n, idx + 1, len - idx - 1);
    n->len = static_cast<u16>(len - 1);
  }

  // Merges child `kv_idx + 1` of `parent`, and the parent's pair `kv_idx`,
  // into child `kv_idx`, and frees the right child. `child_height` is the
  // children's height. A position at index i of the right child is at
  // left length + 1 + i of the merged node.
  static void merge(Leaf* parent, usize kv_idx, usize child_height) {
    Leaf* left = edges(parent)[kv_idx];
    Leaf* right = edges(parent)[kv_idx + 1];
    usize left_len = left->len;
    usize right_len = right->len;
    if (left_len + 1 + right_len > CAPACITY)
      core::panicking::assertion::failed<"new_left_len <= CAPACITY">();
    remove_pair(parent, kv_idx, left->keys() + left_len, left->vals() + left_len);
    move_edges(parent, kv_idx + 1, parent, kv_idx + 2, parent->len - kv_idx);
    correct_parent_links(parent, kv_idx + 1, parent->len + 1u);
    move_pairs(left, left_len + 1, right, 0, right_len);
    if (child_height > 0) {
      move_edges(left, left_len + 1, right, 0, right_len + 1);
      correct_parent_links(left, left_len + 1, left_len + 2 + right_len);
    }
    left->len = static_cast<u16>(left_len + 1 + right_len);
    free(right, child_height);
  }

  // Moves `count` pairs from child `kv_idx` of `parent` through the parent's
  // pair `kv_idx` to the front of child `kv_idx + 1`.
  static void bulk_steal_left(Leaf* parent, usize kv_idx, usize count, usize child_height) {
    Leaf* left = edges(parent)[kv_idx];
    Leaf* right = edges(parent)[kv_idx + 1];
    usize old_left = left->len;
    usize old_right = right->len;
    if (old_right + count > CAPACITY || old_left < count)
      core::panicking::assertion::failed<"old_right_len + count <= CAPACITY">();
    move_pairs(right, count, right, 0, old_right);
    move_pairs(right, count - 1, parent, kv_idx, 1);
    move_pairs(right, 0, left, old_left - count + 1, count - 1);
    move_pairs(parent, kv_idx, left, old_left - count, 1);
    if (child_height > 0) {
      move_edges(right, count, right, 0, old_right + 1);
      move_edges(right, 0, left, old_left - count + 1, count);
      correct_parent_links(right, 0, old_right + count + 1);
    }
    left->len = static_cast<u16>(old_left - count);
    right->len = static_cast<u16>(old_right + count);
  }

  // The mirror: `count` pairs from the front of child `kv_idx + 1` to the
  // end of child `kv_idx`.
  static void bulk_steal_right(Leaf* parent, usize kv_idx, usize count, usize child_height) {
    Leaf* left = edges(parent)[kv_idx];
    Leaf* right = edges(parent)[kv_idx + 1];
    usize old_left = left->len;
    usize old_right = right->len;
    if (old_left + count > CAPACITY || old_right < count)
      core::panicking::assertion::failed<"old_left_len + count <= CAPACITY">();
    move_pairs(left, old_left, parent, kv_idx, 1);
    move_pairs(left, old_left + 1, right, 0, count - 1);
    move_pairs(parent, kv_idx, right, count - 1, 1);
    move_pairs(right, 0, right, count, old_right - count);
    if (child_height > 0) {
      move_edges(left, old_left + 1, right, 0, count);
      correct_parent_links(left, old_left + 1, old_left + 1 + count);
      move_edges(right, 0, right, count, old_right - count + 1);
      correct_parent_links(right, 0, old_right - count + 1);
    }
    left->len = static_cast<u16>(old_left + count);
    right->len = static_cast<u16>(old_right - count);
  }

  // The first and last leaf below `n`.
  static Leaf* first_leaf(Leaf* n, usize height) {
    for (; height > 0; --height) n = edges(n)[0];
    return n;
  }
  static Leaf* last_leaf(Leaf* n, usize height) {
    for (; height > 0; --height) n = edges(n)[n->len];
    return n;
  }

 private:
  template <class N>
  static N* allocate() {
    core::alloc::Layout layout = core::alloc::Layout::of<N>();
    N* n = reinterpret_cast<N*>(alloc::alloc(layout));
    if (n == nullptr) alloc::handle_alloc_error(layout);
    return n;
  }
};

}  // namespace quon::alloc::collections::btree
