// `HashSet<T, S = RandomState>`: distinct values, kept as the keys of a
// `HashMap` whose values take no room.
//
//     HashSet<u64> seen;
//     for (u64 id : {7, 3, 7}) if (seen.insert(id)) use(id);   // the first time only
//     for (u64 x : seen) use(x);
#pragma once

#include <utility>

#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/std/collections/hash/map.hpp"

namespace quon::std::collections::hash::set {

using map::KeyLike;
using map::RandomState;

template <class T, class S = RandomState>
class HashSet {
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  using Map = map::HashMap<T, Nothing, S>;

 public:
  HashSet() = default;
  explicit HashSet(S hash_builder) : map_(::std::move(hash_builder)) {}
  static HashSet with_capacity(usize cap) { return HashSet(Map::with_capacity(cap)); }
  static HashSet with_capacity_and_hasher(usize cap, S hash_builder) {
    return HashSet(Map::with_capacity_and_hasher(cap, ::std::move(hash_builder)));
  }

  HashSet clone() const { return HashSet(map_.clone()); }

  usize len() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  usize capacity() const { return map_.capacity(); }
  const S& hasher() const { return map_.hasher(); }

  template <KeyLike<T> Q>
  bool contains(const Q& value) const {
    return map_.contains_key(value);
  }
  // The stored value equal to `value`.
  template <KeyLike<T> Q>
  Option<const T&> get(const Q& value) const {
    auto kv = map_.get_key_value(value);
    if (kv.is_none()) return None;
    return Option<const T&>(kv.unwrap_unchecked().key);
  }

  // Adds `value`; false (and `value` dropped) when an equal one is there.
  bool insert(T value) { return map_.insert(::std::move(value), Nothing{}).is_none(); }
  template <KeyLike<T> Q>
  bool remove(const Q& value) {
    return map_.remove(value).is_some();
  }
  // Removes and returns the stored value equal to `value`.
  template <KeyLike<T> Q>
  Option<T> take(const Q& value) {
    auto pair = map_.remove_entry(value);
    if (pair.is_none()) return None;
    return Some(::std::move(::std::move(pair).unwrap_unchecked().first));
  }

  void reserve(usize additional) { map_.reserve(additional); }
  Result<void, map::TryReserveError> try_reserve(usize additional) {
    return map_.try_reserve(additional);
  }
  void shrink_to_fit() { map_.shrink_to_fit(); }
  void clear() { map_.clear(); }
  template <class F>
  void retain(F&& keep) {
    map_.retain([&](const T& v, Nothing&) { return keep(v); });
  }

  bool operator==(const HashSet& other) const { return map_ == other.map_; }

  // The values in table order; `next()` and range-for.
  class Iter {
   public:
    Option<const T&> next() {
      auto kv = inner_.next();
      if (kv.is_none()) return None;
      return Option<const T&>(kv.unwrap_unchecked().key);
    }
    usize len() const { return inner_.len(); }

    class Cursor {
     public:
      const T& operator*() const { return (*inner_).key; }
      Cursor& operator++() {
        ++inner_;
        return *this;
      }
      bool operator==(map::IterEnd end) const { return inner_ == end; }

     private:
      friend class Iter;
      explicit Cursor(typename Map::Iter::Cursor inner) : inner_(inner) {}
      typename Map::Iter::Cursor inner_;
    };
    Cursor begin() const { return Cursor(inner_.begin()); }
    map::IterEnd end() const { return {}; }

   private:
    friend class HashSet;
    explicit Iter(typename Map::Iter inner) : inner_(inner) {}
    typename Map::Iter inner_;
  };
  Iter iter() const { return Iter(map_.iter()); }
  typename Iter::Cursor begin() const { return iter().begin(); }
  map::IterEnd end() const { return {}; }

 private:
  explicit HashSet(Map map) : map_(::std::move(map)) {}
  Map map_;
};

}  // namespace quon::std::collections::hash::set

namespace quon::core::fmt {
// A set: {a, b, ...}, in iteration order.
template <class T, class S>
struct Debug<::quon::std::collections::hash::set::HashSet<T, S>> {
  static Result fmt(const ::quon::std::collections::hash::set::HashSet<T, S>& s, Formatter& f) {
    DebugSet d = f.debug_set();
    for (const T& v : s) d.entry(v);
    return d.finish();
  }
};
}  // namespace quon::core::fmt
