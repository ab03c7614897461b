// `HashSet<T, S = RandomState>`: distinct values in the same table as
// `HashMap`, keyed the same way.
//
//     HashSet<u64> seen;
//     if (seen.insert(id)) first_time(id);
//     for (u64 x : seen) use(x);
#pragma once

#include <utility>

#include "quon/alloc/collections/hash_table.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash.hpp"
#include "quon/std/collections/hash/map.hpp"

namespace quon::std::collections::hash::set {

using map::KeyLike;
using map::RandomState;

template <class T, class S = RandomState>
class HashSet {
  using Table = ::quon::alloc::collections::hash_table::RawTable<T>;

 public:
  HashSet() : hash_builder_() {}
  explicit HashSet(S hash_builder) : hash_builder_(::std::move(hash_builder)) {}
  static HashSet with_capacity(usize cap) { return HashSet(Table::with_capacity(cap), S()); }
  static HashSet with_capacity_and_hasher(usize cap, S hash_builder) {
    return HashSet(Table::with_capacity(cap), ::std::move(hash_builder));
  }

  HashSet(HashSet&&) = default;
  HashSet& operator=(HashSet&&) = default;
  HashSet(const HashSet&) = delete;
  HashSet& operator=(const HashSet&) = delete;

  HashSet clone() const {
    return HashSet(table_.clone_with([](const T& v) { return map::clone_value(v); }),
                   hash_builder_);
  }

  usize len() const { return table_.len(); }
  bool is_empty() const { return table_.len() == 0; }
  usize capacity() const { return table_.capacity(); }
  const S& hasher() const { return hash_builder_; }

  template <KeyLike<T> Q>
  bool contains(const Q& value) const {
    return find(value).is_some();
  }
  // The stored value equal to `value`.
  template <KeyLike<T> Q>
  Option<const T&> get(const Q& value) const {
    Option<usize> i = find(value);
    if (i.is_none()) return None;
    return Option<const T&>(table_.at(i.unwrap_unchecked()));
  }

  // Adds `value`; false (and `value` dropped) when an equal one is there.
  bool insert(T value) {
    u64 hash = make_hash(value);
    auto probe = table_.find_or_prepare_insert(hash, equals(value), rehasher());
    if (probe.found) return false;
    table_.insert_at(probe.index, hash, ::std::move(value));
    return true;
  }
  template <KeyLike<T> Q>
  bool remove(const Q& value) {
    Option<usize> i = find(value);
    if (i.is_none()) return false;
    table_.erase(i.unwrap_unchecked());
    return true;
  }
  // Removes and returns the stored value equal to `value`.
  template <KeyLike<T> Q>
  Option<T> take(const Q& value) {
    Option<usize> i = find(value);
    if (i.is_none()) return None;
    return Some(table_.take(i.unwrap_unchecked()));
  }

  void reserve(usize additional) { table_.reserve(additional, rehasher()); }
  Result<void, map::TryReserveError> try_reserve(usize additional) {
    return table_.try_reserve(additional, rehasher());
  }
  void shrink_to_fit() { table_.shrink_to(0, rehasher()); }
  void clear() { table_.clear(); }
  template <class F>
  void retain(F&& keep) {
    table_.retain([&](T& v) { return keep(const_cast<const T&>(v)); });
  }

  bool operator==(const HashSet& other) const {
    if (len() != other.len()) return false;
    for (const T& v : *this)
      if (!other.contains(v)) return false;
    return true;
  }

  // The values in table order; `next()` and range-for.
  class Iter {
   public:
    Option<const T&> next() {
      Option<usize> i = raw_.next();
      if (i.is_none()) return None;
      return Option<const T&>(table_->at(i.unwrap_unchecked()));
    }
    usize len() const { return raw_.len(); }

    struct End {};
    class Cursor {
     public:
      const T& operator*() const { return *item_; }
      Cursor& operator++() {
        advance();
        return *this;
      }
      bool operator==(End) const { return item_ == nullptr; }

     private:
      friend class Iter;
      explicit Cursor(Iter iter) : iter_(iter) { advance(); }
      void advance() {
        Option<const T&> v = iter_.next();
        item_ = v.is_some() ? &v.unwrap_unchecked() : nullptr;
      }
      Iter iter_;
      const T* item_ = nullptr;
    };
    Cursor begin() const { return Cursor(*this); }
    End end() const { return {}; }

   private:
    friend class HashSet;
    explicit Iter(const Table& table) : table_(&table), raw_(table.iter()) {}
    const Table* table_;
    typename Table::Iter raw_;
  };
  Iter iter() const { return Iter(table_); }
  typename Iter::Cursor begin() const { return iter().begin(); }
  typename Iter::End end() const { return {}; }

 private:
  HashSet(Table table, S hash_builder)
      : table_(::std::move(table)), hash_builder_(::std::move(hash_builder)) {}

  template <class Q>
  QUON_INLINE u64 make_hash(const Q& value) const {
    return core::hash::hash_one(hash_builder_, value);
  }
  template <class Q>
  Option<usize> find(const Q& value) const {
    return table_.find(make_hash(value), equals(value));
  }
  template <class Q>
  static auto equals(const Q& value) {
    return [&value](const T& v) { return v == value; };
  }
  auto rehasher() const {
    return [this](const T& v) { return make_hash(v); };
  }

  Table table_;
  [[no_unique_address]] S hash_builder_;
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
