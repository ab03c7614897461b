// Part of quon/std/collections/hash/map.hpp.
//
// `HashMap<K, V, S = RandomState>`: keys to values in an open-addressing
// table (alloc/collections/hash_table.hpp), hashed by hashers from `S`.
//
//     HashMap<String, u32> counts;
//     counts.entry(String::from("apple")).or_insert(0) += 1;
//     Option<const u32&> n = counts.get(Str("apple"));
//     for (auto [word, count] : counts) println("{}: {}"_f, word, count);
//
// Keys are `Hash` (core/hash/hash.hpp) and compare with `==`. Lookups take
// the key type or a view that hashes like it (`Str` for `String`). The
// order of iteration is the table's and changes from run to run. An
// iterator or a reference into the map is invalid after the map changes.
// A `Hash`, `==` or a callback that panics leaves the map valid.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/alloc/collections/hash_table.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/collections/hash/map/random_state.hpp"

namespace quon::std::collections::hash::map {

using ::quon::alloc::collections::TryReserveError;

// A key lookup by `Q` for keys of type `K`.
template <class Q, class K>
concept KeyLike =
    core::hash::Hashable<Q> && core::hash::is_equivalent<::std::remove_cvref_t<Q>, K> &&
    requires(const K& k, const Q& q) {
      { k == q } -> ::std::convertible_to<bool>;
    };

// Where a range-for over a map ends.
struct IterEnd {};

// One element as iteration shows it.
template <class K, class V>
struct KeyValue {
  const K& key;
  V& value;
};

// Copies by `clone()` where a type has one, else by its copy constructor.
template <class T>
T clone_value(const T& v) {
  if constexpr (requires {
                  { v.clone() } -> ::std::same_as<T>;
                })
    return v.clone();
  else
    return T(v);
}

template <class K, class V, class S = RandomState>
class HashMap {
  struct Bucket {
    K key;
    [[no_unique_address]] V value;  // no room for a set's empty values
  };
  using Table = ::quon::alloc::collections::hash_table::RawTable<Bucket>;

 public:
  template <class VV>
  class Iterator;
  using Iter = Iterator<const V>;
  using IterMut = Iterator<V>;
  class Entry;

  HashMap() : hash_builder_() {}
  explicit HashMap(S hash_builder) : hash_builder_(::std::move(hash_builder)) {}
  static HashMap with_capacity(usize cap) { return HashMap(Table::with_capacity(cap), S()); }
  static HashMap with_capacity_and_hasher(usize cap, S hash_builder) {
    return HashMap(Table::with_capacity(cap), ::std::move(hash_builder));
  }

  HashMap(HashMap&&) = default;
  HashMap& operator=(HashMap&&) = default;
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  // Copies keys, values and hasher builder (the copy hashes alike).
  HashMap clone() const {
    return HashMap(table_.clone_with([](const Bucket& b) {
      return Bucket{clone_value(b.key), clone_value(b.value)};
    }),
                   hash_builder_);
  }

  usize len() const { return table_.len(); }
  bool is_empty() const { return table_.len() == 0; }
  // How many elements fit before the map allocates again.
  usize capacity() const { return table_.capacity(); }
  const S& hasher() const { return hash_builder_; }

  template <KeyLike<K> Q>
  Option<const V&> get(const Q& key) const {
    Option<usize> i = find(key);
    if (i.is_none()) return None;
    return Option<const V&>(table_.at(i.unwrap_unchecked()).value);
  }
  template <KeyLike<K> Q>
  Option<V&> get_mut(const Q& key) {
    Option<usize> i = find(key);
    if (i.is_none()) return None;
    return Option<V&>(table_.at(i.unwrap_unchecked()).value);
  }
  template <KeyLike<K> Q>
  Option<KeyValue<K, const V>> get_key_value(const Q& key) const {
    Option<usize> i = find(key);
    if (i.is_none()) return None;
    const Bucket& b = table_.at(i.unwrap_unchecked());
    return Some(KeyValue<K, const V>{b.key, b.value});
  }
  template <KeyLike<K> Q>
  bool contains_key(const Q& key) const {
    return find(key).is_some();
  }

  // Maps `key` to `value`; the value it replaced, if any. A key already
  // present is kept and the new one dropped.
  Option<V> insert(K key, V value) {
    u64 hash = make_hash(key);
    auto probe = table_.find_or_prepare_insert(hash, equals(key), rehasher());
    if (probe.found) return Some(::std::exchange(table_.at(probe.index).value, ::std::move(value)));
    table_.insert_at(probe.index, hash, Bucket{::std::move(key), ::std::move(value)});
    return None;
  }

  template <KeyLike<K> Q>
  Option<V> remove(const Q& key) {
    Option<usize> i = find(key);
    if (i.is_none()) return None;
    return Some(::std::move(table_.take(i.unwrap_unchecked()).value));
  }
  template <KeyLike<K> Q>
  Option<::std::pair<K, V>> remove_entry(const Q& key) {
    Option<usize> i = find(key);
    if (i.is_none()) return None;
    Bucket b = table_.take(i.unwrap_unchecked());
    return Some(::std::pair<K, V>(::std::move(b.key), ::std::move(b.value)));
  }

  // The place of `key`, occupied or vacant, for updating in one lookup.
  Entry entry(K key) {
    u64 hash = make_hash(key);
    auto probe = table_.find_or_prepare_insert(hash, equals(key), rehasher());
    return Entry(*this, ::std::move(key), hash, probe.index, probe.found);
  }

  // Room for `additional` more without allocating. Panics: "capacity
  // overflow"; allocation failure goes to the allocation-error handler.
  void reserve(usize additional) { table_.reserve(additional, rehasher()); }
  Result<void, TryReserveError> try_reserve(usize additional) {
    return table_.try_reserve(additional, rehasher());
  }
  void shrink_to_fit() { table_.shrink_to(0, rehasher()); }
  void shrink_to(usize min_capacity) { table_.shrink_to(min_capacity, rehasher()); }
  void clear() { table_.clear(); }

  // Keeps the pairs for which `keep(key, value)` holds.
  template <class F>
  void retain(F&& keep) {
    table_.retain([&](Bucket& b) { return keep(const_cast<const K&>(b.key), b.value); });
  }

  Iter iter() const { return Iter(table_); }
  IterMut iter_mut() { return IterMut(table_); }
  typename Iter::Cursor begin() const { return iter().begin(); }
  typename IterMut::Cursor begin() { return iter_mut().begin(); }
  IterEnd end() const { return {}; }

  // The same keys, each with an equal value.
  bool operator==(const HashMap& other) const
    requires requires(const V& v) {
      { v == v } -> ::std::convertible_to<bool>;
    }
  {
    if (len() != other.len()) return false;
    for (auto [k, v] : *this) {
      Option<const V&> w = other.get(k);
      if (w.is_none() || !(v == w.unwrap_unchecked())) return false;
    }
    return true;
  }

  // The pairs in table order; `next()` and range-for.
  template <class VV>
  class Iterator {
   public:
    using Item = KeyValue<K, VV>;
    Option<Item> next() {
      Option<usize> i = raw_.next();
      if (i.is_none()) return None;
      return Some(item(i.unwrap_unchecked()));
    }
    usize len() const { return raw_.len(); }

    class Cursor {
     public:
      Item operator*() const { return iter_.item(index_); }
      Cursor& operator++() {
        advance();
        return *this;
      }
      bool operator==(IterEnd) const { return done_; }

     private:
      friend class Iterator;
      explicit Cursor(Iterator iter) : iter_(iter) { advance(); }
      void advance() {
        Option<usize> i = iter_.raw_.next();
        done_ = i.is_none();
        if (!done_) index_ = i.unwrap_unchecked();
      }
      Iterator iter_;
      usize index_ = 0;
      bool done_ = false;
    };
    Cursor begin() const { return Cursor(*this); }
    IterEnd end() const { return {}; }

   private:
    friend class HashMap;
    explicit Iterator(const Table& table) : table_(&table), raw_(table.iter()) {}
    Item item(usize i) const {
      Bucket& b = table_->at(i);
      return Item{b.key, b.value};
    }
    const Table* table_;
    typename Table::Iter raw_;
  };

  // An occupied or vacant place in the map, made by `entry`. Room for a
  // vacant one's insertion is already reserved.
  class Entry {
   public:
    bool is_occupied() const { return occupied_; }
    const K& key() const { return occupied_ ? bucket().key : key_.as_ref().unwrap_unchecked(); }

    // The value, inserting `value` first when vacant.
    V& or_insert(V value) {
      if (!occupied_) put(::std::move(value));
      return bucket().value;
    }
    // The value, inserting `make()` first when vacant.
    template <class F>
    V& or_insert_with(F&& make) {
      if (!occupied_) put(::std::forward<F>(make)());
      return bucket().value;
    }
    // The value, inserting `make(key)` first when vacant.
    template <class F>
    V& or_insert_with_key(F&& make) {
      if (!occupied_) put(::std::forward<F>(make)(key_.as_ref().unwrap_unchecked()));
      return bucket().value;
    }
    V& or_default() {
      return or_insert_with([] { return V(); });
    }
    // Runs `f(value)` when occupied.
    template <class F>
    Entry&& and_modify(F&& f) && {
      if (occupied_) ::std::forward<F>(f)(bucket().value);
      return ::std::move(*this);
    }
    // The value when occupied.
    Option<V&> get() {
      if (!occupied_) return None;
      return Option<V&>(bucket().value);
    }
    // Sets the value, occupied or not; the value it replaced, if any.
    Option<V> insert(V value) {
      if (occupied_) return Some(::std::exchange(bucket().value, ::std::move(value)));
      put(::std::move(value));
      return None;
    }
    // Takes the pair out when occupied; the entry is vacant after.
    Option<V> remove() {
      if (!occupied_) return None;
      Bucket b = map_->table_.take(index_);
      occupied_ = false;
      key_ = Some(::std::move(b.key));
      return Some(::std::move(b.value));
    }

   private:
    friend class HashMap;
    Entry(HashMap& map, K key, u64 hash, usize index, bool occupied)
        : map_(&map), hash_(hash), index_(index), occupied_(occupied) {
      if (!occupied) key_ = Some(::std::move(key));
    }
    Bucket& bucket() const { return map_->table_.at(index_); }
    void put(V value) {
      map_->table_.insert_at(index_, hash_,
                             Bucket{key_.take().unwrap_unchecked(), ::std::move(value)});
      occupied_ = true;
    }

    HashMap* map_;
    Option<K> key_;  // a vacant entry's key
    u64 hash_;
    usize index_;
    bool occupied_;
  };

 private:
  HashMap(Table table, S hash_builder)
      : table_(::std::move(table)), hash_builder_(::std::move(hash_builder)) {}

  template <class Q>
  QUON_INLINE u64 make_hash(const Q& key) const {
    return core::hash::hash_one(hash_builder_, key);
  }
  template <class Q>
  QUON_INLINE Option<usize> find(const Q& key) const {
    return table_.find(make_hash(key), equals(key));
  }
  template <class Q>
  static auto equals(const Q& key) {
    return [&key](const Bucket& b) { return b.key == key; };
  }
  auto rehasher() const {
    return [this](const Bucket& b) { return make_hash(b.key); };
  }

  Table table_;
  [[no_unique_address]] S hash_builder_;
};

}  // namespace quon::std::collections::hash::map

namespace quon::core::fmt {
// A map: {k: v, ...}, in iteration order.
template <class K, class V, class S>
struct Debug<::quon::std::collections::hash::map::HashMap<K, V, S>> {
  static Result fmt(const ::quon::std::collections::hash::map::HashMap<K, V, S>& m, Formatter& f) {
    DebugMap d = f.debug_map();
    for (auto [k, v] : m) d.entry(k, v);
    return d.finish();
  }
};
}  // namespace quon::core::fmt
