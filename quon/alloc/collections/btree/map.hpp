// Part of quon/alloc/collections/btree.hpp: `BTreeMap<K, V>`, an ordered map.
//
//     BTreeMap<String, u64> counts;
//     for (Str w : Str("to be or not to be").split(" ")) counts.entry(String::from(w)).or_insert(0) += 1;
//     for (auto [word, n] : counts.iter()) println("{}: {}"_f, word, n);
//
// Keys are ordered by `<=>`. A new map allocates nothing. The map is moved,
// never copied.
#pragma once

#include <compare>
#include <type_traits>
#include <utility>

#include "quon/alloc/collections/btree/node.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::alloc::collections::btree {

// A pair seen through an iterator.
template <class KRef, class VRef>
struct Ref {
  KRef key;
  VRef value;
};

// A key and value taken out of the map.
template <class K, class V>
struct KeyValue {
  K key;
  V value;
};

// A leaf edge: the gap before pair `idx` of a leaf.
template <class K, class V>
struct LeafEdge {
  LeafNode<K, V>* node = nullptr;
  usize idx = 0;
};

// The stepping shared by the iterators: the pair after (or before) a leaf
// edge, moving the edge past it. With `Free`, nodes are freed as they are
// left for good.
template <class K, class V, bool Free>
struct Walk {
  using N = Node<K, V>;
  using Leaf = LeafNode<K, V>;
  struct Kv {
    Leaf* node;
    usize idx;
  };

  // Climbs from edge `i` of `n` to the parent edge while `past_end` says
  // the pair sought lies higher up; with `Free`, frees each node left. The
  // number of levels climbed.
  template <class PastEnd>
  static usize climb(Leaf*& n, usize& i, PastEnd past_end) {
    usize height = 0;
    while (past_end(n, i)) {
      Leaf* parent = &n->parent->data;
      i = n->parent_idx;
      if constexpr (Free) N::free(n, height);
      n = parent;
      ++height;
    }
    return height;
  }

  static Kv next(LeafEdge<K, V>& edge) {
    Leaf* n = edge.node;
    usize i = edge.idx;
    usize height = climb(n, i, [](const Leaf* at, usize idx) { return idx >= at->len; });
    if (height == 0) {
      edge = {n, i + 1};
    } else {
      edge = {N::first_leaf(N::edge(n, i + 1), height - 1), 0};
      // A walk in order goes on to the leaf after: start fetching it.
      // Measured hot path.
      if (height == 1 && i + 2 <= n->len) __builtin_prefetch(N::edge(n, i + 2));
    }
    return {n, i};
  }
  static Kv next_back(LeafEdge<K, V>& edge) {
    Leaf* n = edge.node;
    usize i = edge.idx;
    usize height = climb(n, i, [](const Leaf*, usize idx) { return idx == 0; });
    if (height == 0) {
      edge = {n, i - 1};
    } else {
      Leaf* leaf = N::last_leaf(N::edge(n, i - 1), height - 1);
      edge = {leaf, leaf->len};
    }
    return {n, i - 1};
  }
};

// The pairs in ascending order, from both ends; the tree is descended on
// first use of each end.
template <class K, class V, class KRef, class VRef>
class RangeIter : public core::iter::RangeFor<RangeIter<K, V, KRef, VRef>, Ref<KRef, VRef>> {
  using N = Node<K, V>;
  using W = Walk<K, V, false>;

 public:
  using Item = Ref<KRef, VRef>;

  RangeIter(LeafNode<K, V>* root, usize height, usize length)
      : root_(root), height_(height), length_(length) {}

  Option<Item> next() {
    if (length_ == 0) return None;
    --length_;
    if (front_.node == nullptr) front_ = {N::first_leaf(root_, height_), 0};
    return item(W::next(front_));
  }
  Option<Item> next_back() {
    if (length_ == 0) return None;
    --length_;
    if (back_.node == nullptr) {
      LeafNode<K, V>* leaf = N::last_leaf(root_, height_);
      back_ = {leaf, leaf->len};
    }
    return item(W::next_back(back_));
  }
  // The number of pairs not yet returned.
  usize len() const { return length_; }

 private:
  static Option<Item> item(typename W::Kv kv) {
    return Some(Item{kv.node->keys()[kv.idx], kv.node->vals()[kv.idx]});
  }

  LeafNode<K, V>* root_;
  usize height_;
  usize length_;
  LeafEdge<K, V> front_;
  LeafEdge<K, V> back_;
};

// One side of a pair iterator: keys or values.
template <class I, class Item, bool Keys>
class Projection : public core::iter::RangeFor<Projection<I, Item, Keys>, Item> {
 public:
  explicit Projection(I inner) : inner_(::std::move(inner)) {}
  Option<Item> next() { return pick(inner_.next()); }
  Option<Item> next_back() { return pick(inner_.next_back()); }
  usize len() const { return inner_.len(); }

 private:
  static Option<Item> pick(Option<typename I::Item> r) {
    if (r.is_none()) return None;
    if constexpr (Keys) {
      return Option<Item>(r.unwrap_unchecked().key);
    } else {
      return Option<Item>(r.unwrap_unchecked().value);
    }
  }
  I inner_;
};

template <class K, class V>
class BTreeMap;

// The pairs of a consumed map, by value in ascending order from both ends.
// Nodes are freed once both ends have left them; destroying the iterator
// destroys the pairs not taken.
template <class K, class V>
class IntoIter : public core::iter::RangeFor<IntoIter<K, V>, KeyValue<K, V>> {
  using N = Node<K, V>;
  using W = Walk<K, V, true>;

 public:
  using Item = KeyValue<K, V>;

  IntoIter(IntoIter&& other)
      : root_(other.root_),
        height_(other.height_),
        length_(other.length_),
        front_(other.front_),
        back_(other.back_) {
    other.root_ = nullptr;
    other.length_ = 0;
  }
  IntoIter& operator=(IntoIter&&) = delete;
  ~IntoIter() {
    while (length_ > 0) (void)take(W::next(front_edge()));
    free_spine();
  }

  Option<Item> next() {
    if (length_ == 0) return None;
    return Some(take(W::next(front_edge())));
  }
  Option<Item> next_back() {
    if (length_ == 0) return None;
    if (back_.node == nullptr) {
      LeafNode<K, V>* leaf = N::last_leaf(root_, height_);
      back_ = {leaf, leaf->len};
    }
    return Some(take(W::next_back(back_)));
  }
  usize len() const { return length_; }

 private:
  friend class BTreeMap<K, V>;
  IntoIter(LeafNode<K, V>* root, usize height, usize length)
      : root_(root), height_(height), length_(length) {}

  LeafEdge<K, V>& front_edge() {
    if (front_.node == nullptr) front_ = {N::first_leaf(root_, height_), 0};
    return front_;
  }
  Item take(typename W::Kv kv) {
    --length_;
    K* k = kv.node->keys() + kv.idx;
    V* v = kv.node->vals() + kv.idx;
    Item out{::std::move(*k), ::std::move(*v)};
    k->~K();
    v->~V();
    return out;
  }
  // Frees the nodes still held: the path from the front leaf to the root.
  void free_spine() {
    if (root_ == nullptr) return;
    LeafNode<K, V>* n = front_edge().node;
    for (usize height = 0; n != nullptr; ++height) {
      LeafNode<K, V>* parent = n->parent == nullptr ? nullptr : &n->parent->data;
      N::free(n, height);
      n = parent;
    }
    root_ = nullptr;
  }

  LeafNode<K, V>* root_;
  usize height_;
  usize length_;
  LeafEdge<K, V> front_;
  LeafEdge<K, V> back_;
};

template <class K, class V>
class BTreeMap {
  using N = Node<K, V>;
  using Leaf = LeafNode<K, V>;

 public:
  using Iter = RangeIter<K, V, const K&, const V&>;
  using IterMut = RangeIter<K, V, const K&, V&>;
  using Keys = Projection<Iter, const K&, true>;
  using Values = Projection<Iter, const V&, false>;
  class VacantEntry;
  class OccupiedEntry;
  class Entry;

  constexpr BTreeMap() = default;
  BTreeMap(BTreeMap&& other) : root_(other.root_), height_(other.height_), length_(other.length_) {
    other.root_ = nullptr;
    other.height_ = other.length_ = 0;
  }
  BTreeMap& operator=(BTreeMap&& other) {
    if (this != &other) {
      BTreeMap old(::std::move(*this));
      root_ = other.root_;
      height_ = other.height_;
      length_ = other.length_;
      other.root_ = nullptr;
      other.height_ = other.length_ = 0;
    }
    return *this;
  }
  BTreeMap(const BTreeMap&) = delete;
  BTreeMap& operator=(const BTreeMap&) = delete;
  ~BTreeMap() {
    if (root_ != nullptr) (void)::std::move(*this).into_iter();
  }

  usize len() const { return length_; }
  bool is_empty() const { return length_ == 0; }

  // The value of `key`, which may be of any type that compares with `K`.
  template <class Q = K>
  Option<const V&> get(const Q& key) const {
    Found f = search(key);
    if (!f.found) return None;
    return Option<const V&>(f.node->vals()[f.idx]);
  }
  template <class Q = K>
  Option<V&> get_mut(const Q& key) {
    Found f = search(key);
    if (!f.found) return None;
    return Option<V&>(f.node->vals()[f.idx]);
  }
  template <class Q = K>
  bool contains_key(const Q& key) const {
    return search(key).found;
  }

  // Inserts the pair; for a key already present replaces the value and
  // returns the old one, keeping the stored key (the new one is dropped).
  Option<V> insert(K key, V value) {
    Found f = search(key);
    if (f.found) {
      V& slot = f.node->vals()[f.idx];
      Option<V> old = Some(::std::move(slot));
      slot = ::std::move(value);
      return old;
    }
    insert_at(f, key, value);
    return None;
  }

  // Removes `key`: its value, if it was present.
  template <class Q = K>
  Option<V> remove(const Q& key) {
    Option<KeyValue<K, V>> kv = remove_entry(key);
    if (kv.is_none()) return None;
    return Some(::std::move(kv.unwrap_unchecked().value));
  }
  template <class Q = K>
  Option<KeyValue<K, V>> remove_entry(const Q& key) {
    Found f = search(key);
    if (!f.found) return None;
    return Some(remove_kv(f.node, f.height, f.idx));
  }

  // The place of `key`: occupied by a pair or vacant.
  Entry entry(K key);

  // Destroys every pair and frees every node.
  void clear() { BTreeMap old(::std::move(*this)); }

  Iter iter() const { return Iter(root_, height_, length_); }
  IterMut iter_mut() { return IterMut(root_, height_, length_); }
  Keys keys() const { return Keys(iter()); }
  Values values() const { return Values(iter()); }
  // The pairs by value; the map is left empty.
  IntoIter<K, V> into_iter() && {
    IntoIter<K, V> it(root_, height_, length_);
    root_ = nullptr;
    height_ = length_ = 0;
    return it;
  }

  // Calls `f(depth, keys)` for every node, parents before their children,
  // children left to right; for tests of the shape.
  template <class F>
  void visit_nodes(F&& f) const {
    if (root_ != nullptr) visit(root_, height_, 0, f);
  }
  // The parent links, lengths and depths of every node, and the order of
  // the keys; panics on the first fault. For tests.
  void check_invariants() const;

 private:
  struct Found {
    Leaf* node;
    usize height;
    usize idx;
    bool found;
  };

  // Scans each node's keys upwards: equal is found, less stops at that edge.
  template <class Q>
  Found search(const Q& key) const {
    Leaf* n = root_;
    if (n == nullptr) return {nullptr, 0, 0, false};
    for (usize height = height_;; --height) {
      usize len = n->len;
      const K* keys = n->keys();
      if (height > 0) {
        // The child pointer lies lines away from the keys: fetch it while
        // the keys are scanned. Measured hot path.
        const char* e = reinterpret_cast<const char*>(N::internal(n)->edges);
        __builtin_prefetch(e);
        __builtin_prefetch(e + 64);
      }
      usize i = 0;
      if constexpr (::std::is_integral_v<K> && ::std::is_same_v<Q, K>) {
        // The same stopping index without a branch per key: measured hot path.
        for (usize j = 0; j < len; ++j) i += keys[j] < key;
        if (i < len && keys[i] == key) return {n, height, i, true};
      } else {
        for (; i < len; ++i) {
          auto c = key <=> keys[i];
          if (c > 0) continue;
          if (c == 0) return {n, height, i, true};
          break;
        }
      }
      if (height == 0) return {n, 0, i, false};
      n = N::edge(n, i);
    }
  }

  // Inserts at the leaf edge of a failed search, moving from `key` and
  // `value`: the place of the value.
  V* insert_at(Found f, K& key, V& value) {
    ++length_;
    if (root_ == nullptr) {
      root_ = N::new_leaf();
      height_ = 0;
      f = {root_, 0, 0, false};
    }
    return insert_recursing(f.node, f.idx, key, value);
  }

  V* insert_recursing(Leaf* node, usize idx, K& key, V& value) {
    if (node->len < CAPACITY) {
      N::insert_fit(node, idx, key, value, nullptr);
      return node->vals() + idx;
    }
    // The middle pair of each split, on its way up.
    struct Up {
      core::mem::MaybeUninit<K> key;
      core::mem::MaybeUninit<V> val;
      ~Up() {
        key.value.~K();
        val.value.~V();
      }
    } up;
    SplitPoint sp = splitpoint(idx);
    Leaf* right = N::new_leaf();
    N::split(node, 0, sp.middle, right, up.key.ptr(), up.val.ptr());
    Leaf* target = sp.into_left ? node : right;
    N::insert_fit(target, sp.insert_idx, key, value, nullptr);
    V* result = target->vals() + sp.insert_idx;

    Leaf* left = node;
    for (usize height = 1;; ++height) {
      if (left->parent == nullptr) {
        // The split reached the root: the tree grows a level.
        typename N::Internal* root = N::new_internal();
        Leaf* r = &root->data;
        root->edges[0] = left;
        N::correct_parent_link(r, 0);
        N::insert_fit(r, 0, up.key.value, up.val.value, right);
        root_ = r;
        ++height_;
        return result;
      }
      Leaf* parent = &left->parent->data;
      usize edge_idx = left->parent_idx;
      if (parent->len < CAPACITY) {
        N::insert_fit(parent, edge_idx, up.key.value, up.val.value, right);
        return result;
      }
      SplitPoint psp = splitpoint(edge_idx);
      Leaf* parent_right = &N::new_internal()->data;
      Up next;
      N::split(parent, height, psp.middle, parent_right, next.key.ptr(), next.val.ptr());
      N::insert_fit(psp.into_left ? parent : parent_right, psp.insert_idx, up.key.value,
                    up.val.value, right);
      up.key.value = ::std::move(next.key.value);
      up.val.value = ::std::move(next.val.value);
      left = parent;
      right = parent_right;
    }
  }

  // Removes the pair at (node, height, idx). A pair in an internal node is
  // replaced by its in-order predecessor, taken from a leaf.
  KeyValue<K, V> remove_kv(Leaf* node, usize height, usize idx) {
    core::mem::MaybeUninit<K> key;
    core::mem::MaybeUninit<V> val;
    bool emptied_root = false;
    if (height == 0) {
      remove_leaf_kv(node, idx, key.ptr(), val.ptr(), emptied_root);
    } else {
      Leaf* leaf = N::last_leaf(N::edge(node, idx), height - 1);
      core::mem::MaybeUninit<K> pred_key;
      core::mem::MaybeUninit<V> pred_val;
      LeafEdge<K, V> pos =
          remove_leaf_kv(leaf, leaf->len - 1u, pred_key.ptr(), pred_val.ptr(), emptied_root);
      // The pair to remove is the next one after `pos`; rebalancing may have
      // moved it.
      Leaf* n = pos.node;
      usize i = pos.idx;
      while (i >= n->len) {
        i = n->parent_idx;
        n = &n->parent->data;
      }
      core::mem::relocate(key.ptr(), n->keys() + i);
      core::mem::relocate(val.ptr(), n->vals() + i);
      core::mem::relocate(n->keys() + i, pred_key.ptr());
      core::mem::relocate(n->vals() + i, pred_val.ptr());
    }
    --length_;
    if (emptied_root) pop_internal_level();
    KeyValue<K, V> out{::std::move(key.value), ::std::move(val.value)};
    key.value.~K();
    val.value.~V();
    return out;
  }

  // Removes pair `idx` of a leaf and restores the minimum length: the leaf
  // edge where the pair was, after any merge or steal.
  LeafEdge<K, V> remove_leaf_kv(Leaf* leaf, usize idx, K* key, V* val, bool& emptied_root) {
    N::remove_pair(leaf, idx, key, val);
    LeafEdge<K, V> pos{leaf, idx};
    if (leaf->len >= MIN_LEN || leaf->parent == nullptr) return pos;
    Leaf* parent = &leaf->parent->data;
    usize pidx = leaf->parent_idx;
    if (pidx > 0) {
      Leaf* left = N::edge(parent, pidx - 1);
      if (left->len + 1u + leaf->len <= CAPACITY) {
        pos = {left, left->len + 1u + idx};
        N::merge(parent, pidx - 1, 0);
      } else {
        N::bulk_steal_left(parent, pidx - 1, 1, 0);
        ++pos.idx;
        return pos;
      }
    } else {
      Leaf* right = N::edge(parent, 1);
      if (leaf->len + 1u + right->len <= CAPACITY) {
        N::merge(parent, 0, 0);
      } else {
        N::bulk_steal_right(parent, 0, 1, 0);
        return pos;
      }
    }
    fix_ancestors(parent, 1, emptied_root);
    return pos;
  }

  // After a merge below `n`: merges or steals up the tree while nodes are
  // short of pairs.
  void fix_ancestors(Leaf* n, usize height, bool& emptied_root) {
    for (;; ++height) {
      if (n->len >= MIN_LEN) return;
      if (n->parent == nullptr) {
        emptied_root = n->len == 0;
        return;
      }
      Leaf* parent = &n->parent->data;
      usize pidx = n->parent_idx;
      usize kv_idx = pidx > 0 ? pidx - 1 : 0;
      Leaf* left = N::edge(parent, kv_idx);
      Leaf* right = N::edge(parent, kv_idx + 1);
      if (left->len + 1u + right->len <= CAPACITY) {
        N::merge(parent, kv_idx, height);
        n = parent;
        continue;
      }
      usize count = MIN_LEN - n->len;
      if (pidx > 0) {
        N::bulk_steal_left(parent, kv_idx, count, height);
      } else {
        N::bulk_steal_right(parent, kv_idx, count, height);
      }
      return;
    }
  }

  void pop_internal_level() {
    Leaf* old = root_;
    root_ = N::edge(old, 0);
    root_->parent = nullptr;
    --height_;
    N::free(old, 1);
  }

  template <class F>
  static void visit(const Leaf* n, usize height, usize depth, F& f) {
    f(depth, Slice<const K>::from_raw_parts(n->keys(), n->len));
    if (height > 0)
      for (usize i = 0; i <= n->len; ++i) visit(N::edge(n, i), height - 1, depth + 1, f);
  }

  Leaf* root_ = nullptr;
  usize height_ = 0;
  usize length_ = 0;
};

// A key not in the map, with the place it would go.
template <class K, class V>
class BTreeMap<K, V>::VacantEntry {
 public:
  const K& key() const { return key_; }
  K into_key() && { return ::std::move(key_); }
  // Inserts the pair: the inserted value.
  V& insert(V value) && { return *map_->insert_at(place_, key_, value); }

 private:
  friend class BTreeMap;
  VacantEntry(BTreeMap* map, K&& key, Found place)
      : map_(map), key_(::std::move(key)), place_(place) {}
  BTreeMap* map_;
  K key_;
  Found place_;
};

// A pair in the map.
template <class K, class V>
class BTreeMap<K, V>::OccupiedEntry {
 public:
  const K& key() const { return place_.node->keys()[place_.idx]; }
  V& get() const { return place_.node->vals()[place_.idx]; }
  // Replaces the value: the old one.
  V insert(V value) {
    V old = ::std::move(get());
    get() = ::std::move(value);
    return old;
  }
  KeyValue<K, V> remove_entry() && {
    return map_->remove_kv(place_.node, place_.height, place_.idx);
  }
  V remove() && { return ::std::move(*this).remove_entry().value; }

 private:
  friend class BTreeMap;
  OccupiedEntry(BTreeMap* map, Found place) : map_(map), place_(place) {}
  BTreeMap* map_;
  Found place_;
};

// Either form.
template <class K, class V>
class BTreeMap<K, V>::Entry {
 public:
  Entry(VacantEntry e) : occupied_(false) { ::new (&vacant_) VacantEntry(::std::move(e)); }
  Entry(OccupiedEntry e) : occupied_(true) { ::new (&occ_) OccupiedEntry(::std::move(e)); }
  Entry(Entry&& o) : occupied_(o.occupied_) {
    if (occupied_) {
      ::new (&occ_) OccupiedEntry(::std::move(o.occ_));
    } else {
      ::new (&vacant_) VacantEntry(::std::move(o.vacant_));
    }
  }
  Entry& operator=(Entry&&) = delete;
  ~Entry() {
    if (occupied_) {
      occ_.~OccupiedEntry();
    } else {
      vacant_.~VacantEntry();
    }
  }

  bool is_occupied() const { return occupied_; }
  // The form held. Panics: the entry has the other form.
  OccupiedEntry& occupied(Location loc = {}) {
    if (!occupied_) core::panicking::panic("called `Entry::occupied()` on a vacant entry", loc);
    return occ_;
  }
  VacantEntry& vacant(Location loc = {}) {
    if (occupied_) core::panicking::panic("called `Entry::vacant()` on an occupied entry", loc);
    return vacant_;
  }
  const K& key() const { return occupied_ ? occ_.key() : vacant_.key(); }

  // The value, inserting `value` first when vacant.
  V& or_insert(V value) && {
    if (occupied_) return occ_.get();
    return ::std::move(vacant_).insert(::std::move(value));
  }
  template <class F>
  V& or_insert_with(F make) && {
    if (occupied_) return occ_.get();
    return ::std::move(vacant_).insert(make());
  }
  // Runs `f` on the value when occupied.
  template <class F>
  Entry and_modify(F f) && {
    if (occupied_) f(occ_.get());
    return ::std::move(*this);
  }

 private:
  bool occupied_;
  union {
    VacantEntry vacant_;
    OccupiedEntry occ_;
  };
};

template <class K, class V>
typename BTreeMap<K, V>::Entry BTreeMap<K, V>::entry(K key) {
  Found f = search(key);
  if (f.found) return OccupiedEntry(this, f);
  return VacantEntry(this, ::std::move(key), f);
}

template <class K, class V>
void BTreeMap<K, V>::check_invariants() const {
  auto fail = [](Str what) { core::panicking::panic(what, Location{}); };
  if (root_ == nullptr) {
    if (length_ != 0) fail("a map without a root has pairs");
    return;
  }
  if (root_->parent != nullptr) fail("the root has a parent");
  usize count = 0;
  const K* previous = nullptr;
  auto walk = [&](auto& self, const Leaf* n, usize height) -> void {
    if (n != root_ && (n->len < MIN_LEN || n->len > CAPACITY))
      fail("a node's length is out of range");
    if (n == root_ && height > 0 && n->len == 0) fail("an internal root is empty");
    for (usize i = 0; i <= n->len; ++i) {
      if (height > 0) {
        const Leaf* child = N::edge(n, i);
        if (&child->parent->data != n || child->parent_idx != i) fail("a parent link is wrong");
        self(self, child, height - 1);
      }
      if (i < n->len) {
        if (previous != nullptr && !(*previous < n->keys()[i])) fail("keys are out of order");
        previous = n->keys() + i;
        ++count;
      }
    }
  };
  walk(walk, root_, height_);
  if (count != length_) fail("the length is wrong");
}

}  // namespace quon::alloc::collections::btree

namespace quon::core::fmt {
// A map in ascending key order.
template <class K, class V>
  requires Implements<Debug, K> && Implements<Debug, V>
struct Debug<::quon::alloc::collections::btree::BTreeMap<K, V>> {
  static Result fmt(const ::quon::alloc::collections::btree::BTreeMap<K, V>& map, Formatter& f) {
    DebugMap m = f.debug_map();
    for (auto [k, v] : map.iter()) m.entry(k, v);
    return m.finish();
  }
};
}  // namespace quon::core::fmt
