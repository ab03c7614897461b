// Part of quon/alloc/collections/btree.hpp: `BTreeSet<T>`, an ordered set,
// the keys of a `BTreeMap` with nothing stored beside them.
//
//     BTreeSet<u64> seen;
//     for (u64 x : {3, 1, 3}) if (!seen.insert(x)) println("{} again"_f, x);
#pragma once

#include <utility>

#include "quon/alloc/collections/btree/map.hpp"

namespace quon::alloc::collections::btree {

// The value of a set's pairs.
struct SetValue {};

template <class T>
class BTreeSet {
  using Map = BTreeMap<T, SetValue>;

 public:
  using Iter = typename Map::Keys;
  // The elements of a consumed set, by value.
  class IntoIter : public core::iter::RangeFor<IntoIter, T> {
   public:
    explicit IntoIter(btree::IntoIter<T, SetValue> inner) : inner_(::std::move(inner)) {}
    Option<T> next() { return key(inner_.next()); }
    Option<T> next_back() { return key(inner_.next_back()); }
    usize len() const { return inner_.len(); }

   private:
    static Option<T> key(Option<KeyValue<T, SetValue>> kv) {
      if (kv.is_none()) return None;
      return Some(::std::move(kv.unwrap_unchecked().key));
    }
    btree::IntoIter<T, SetValue> inner_;
  };

  constexpr BTreeSet() = default;

  usize len() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  template <class Q = T>
  bool contains(const Q& value) const {
    return map_.contains_key(value);
  }
  // Adds `value`: false when an equal element was there already (and is kept).
  bool insert(T value) { return map_.insert(::std::move(value), SetValue{}).is_none(); }
  // Removes the element equal to `value`: whether there was one.
  template <class Q = T>
  bool remove(const Q& value) {
    return map_.remove(value).is_some();
  }
  void clear() { map_.clear(); }

  Iter iter() const { return map_.keys(); }
  IntoIter into_iter() && { return IntoIter(::std::move(map_).into_iter()); }

 private:
  Map map_;
};

}  // namespace quon::alloc::collections::btree

namespace quon::core::fmt {
// A set in ascending order.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::alloc::collections::btree::BTreeSet<T>> {
  static Result fmt(const ::quon::alloc::collections::btree::BTreeSet<T>& set, Formatter& f) {
    DebugSet s = f.debug_set();
    for (const T& x : set.iter()) s.entry(x);
    return s.finish();
  }
};
}  // namespace quon::core::fmt
