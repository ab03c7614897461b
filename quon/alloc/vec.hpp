// `Vec<T>`: a growable array on the heap.
//
//     Vec<u64> v;
//     v.push(1);
//     v.push(2);
//     u64 last = v.pop().unwrap();
//     for (u64 x : v) use(x);
//     BoxedSlice<u64> fixed = ::std::move(v).into_boxed_slice();
//
// An empty `Vec` allocates nothing. A `Vec` is moved, never copied: `clone()`
// makes a copy explicitly. A moved-from `Vec` is empty.
#pragma once

#include "quon/core/construct_at.hpp"
#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/boxed/slice.hpp"
#include "quon/alloc/raw_vec.hpp"
#include "quon/alloc/slice.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash/hash.hpp"
#include "quon/core/option.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/view.hpp"

namespace quon::alloc::vec {

using collections::TryReserveError;

template <class T>
class Vec {
 public:
  using Element = T;

  constexpr Vec() = default;
  // Room for exactly `cap` elements. Panics: more than 2^63 - 1 bytes.
  static Vec with_capacity(usize cap) { return Vec(raw_vec::RawVec<T>::with_capacity(cap), 0); }
  // A copy of `items` with exactly their number as capacity.
  static Vec from_slice(Slice<const T> items) {
    Vec v = with_capacity(items.len());
    v.extend_from_slice(items);
    return v;
  }
  // The bytes of `text`, with exactly their number as capacity.
  static Vec from(Str text)
    requires ::std::is_same_v<T, u8>
  {
    return from_slice(text.as_bytes());
  }
  // Takes over the block of `boxed`: capacity = length, no copy.
  static Vec from(boxed::BoxedSlice<T> boxed) {
    Slice<T> raw = ::std::move(boxed).into_raw();
    return from_raw_parts(raw.as_ptr(), raw.len(), raw.len());
  }
  // Safety: the parts must come from `into_raw_parts` of a `Vec<T>`.
  static Vec from_raw_parts(T* ptr, usize len, usize cap) {
    return Vec(raw_vec::RawVec<T>::from_raw_parts(ptr, cap), len);
  }

  Vec(Vec&& other) noexcept : buf_(::std::move(other.buf_)), len_(other.len_) { other.len_ = 0; }
  Vec& operator=(Vec&& other) {
    if (this != &other) {
      clear();
      buf_ = ::std::move(other.buf_);
      len_ = other.len_;
      other.len_ = 0;
    }
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  // Always inline: an out-of-line call in a cleanup path would keep the
  // vector in memory, costing every push in a loop a store and a load.
  // Elements whose destructor may panic make the vector's destructor throwing too.
  QUON_INLINE ~Vec() noexcept(::std::is_nothrow_destructible_v<T>) { clear(); }

  // An element-wise copy with capacity equal to the length.
  Vec clone() const { return from_slice(as_slice()); }

  usize len() const { return len_; }
  usize capacity() const { return buf_.capacity(); }
  bool is_empty() const { return len_ == 0; }
  T* as_ptr() const { return buf_.ptr(); }
  Slice<const T> as_slice() const { return Slice<const T>::from_raw_parts(buf_.ptr(), len_); }
  Slice<T> as_mut_slice() { return Slice<T>::from_raw_parts(buf_.ptr(), len_); }
  operator Slice<const T>() const { return as_slice(); }

  T* begin() { return buf_.ptr(); }
  T* end() { return buf_.ptr() + len_; }
  const T* begin() const { return buf_.ptr(); }
  const T* end() const { return buf_.ptr() + len_; }

  // Panics: `i >= len()`.
  T& operator[](core::slice::At at) {
    if (at.index >= len_) core::panicking::panic_bounds_check(at.index, len_, at.loc);
    return buf_.ptr()[at.index];
  }
  const T& operator[](core::slice::At at) const {
    if (at.index >= len_) core::panicking::panic_bounds_check(at.index, len_, at.loc);
    return buf_.ptr()[at.index];
  }
  Option<T&> get(usize i) {
    if (i >= len_) return None;
    return Option<T&>(buf_.ptr()[i]);
  }
  Option<const T&> get(usize i) const {
    if (i >= len_) return None;
    return Option<const T&>(buf_.ptr()[i]);
  }
  Option<T&> last() {
    if (len_ == 0) return None;
    return Option<T&>(buf_.ptr()[len_ - 1]);
  }

  QUON_INLINE void push(T value) {
    buf_.reserve_for_push(len_);
    ::new (end_ptr()) T(::std::move(value));
    ++len_;
  }
  Option<T> pop() {
    if (len_ == 0) return None;
    --len_;
    T* p = end_ptr();
    Option<T> out = Some(::std::move(*p));
    p->~T();
    return out;
  }

  // Room for at least `additional` more (amortised growth). Panics: capacity
  // overflow; allocation failure goes to the allocation-error handler.
  void reserve(usize additional) { buf_.reserve(len_, additional); }
  // Room for exactly `additional` more.
  void reserve_exact(usize additional) { buf_.reserve_exact(len_, additional); }
  // As `reserve`, but failure is returned and leaves the vector unchanged.
  Result<void, TryReserveError> try_reserve(usize additional) {
    return buf_.try_reserve(len_, additional);
  }
  Result<void, TryReserveError> try_reserve_exact(usize additional) {
    return buf_.try_reserve_exact(len_, additional);
  }
  // Capacity down to the length (0 frees the block). Allocation failure goes
  // to the allocation-error handler.
  void shrink_to_fit() { buf_.shrink_to_fit(len_); }
  // The elements in a block of exactly their number (shrunk as by
  // `shrink_to_fit`).
  boxed::BoxedSlice<T> into_boxed_slice() && {
    shrink_to_fit();
    RawParts parts = ::std::move(*this).into_raw_parts();
    return boxed::BoxedSlice<T>::from_raw_parts(parts.ptr, parts.len);
  }

  // Moves elements [i, len) up and puts `value` at `i`.
  // Panics: i > len(), with "insertion index (is {i}) should be <= len (is {len})".
  void insert(usize i, T value) {
    if (i > len_) insert_index_fail(i, len_);
    buf_.reserve(len_, 1);
    T* p = buf_.ptr();
    shift_up(p + i, len_ - i);
    ::new (p + i) T(::std::move(value));
    ++len_;
  }
  // Removes and returns element `i`, moving the tail down.
  // Panics: i >= len(), with "removal index (is {i}) should be < len (is {len})"
  // at the caller's location.
  T remove(usize i, Location loc = {}) {
    if (i >= len_) remove_index_fail(i, len_, loc);
    T* p = buf_.ptr();
    T out(::std::move(p[i]));
    shift_down(p + i, len_ - i - 1);
    --len_;
    return out;
  }
  // Removes element `i`, replacing it with the last element.
  // Panics: i >= len(), with "swap_remove index (is {i}) should be < len (is {len})".
  T swap_remove(usize i) {
    if (i >= len_) swap_remove_index_fail(i, len_);
    T* p = buf_.ptr();
    T out(::std::move(p[i]));
    if (i != len_ - 1) {
      p[i].~T();
      ::new (p + i) T(::std::move(p[len_ - 1]));
    }
    p[len_ - 1].~T();
    --len_;
    return out;
  }
  // Elements [at, len) in a new vector; this keeps [0, at).
  // Panics: at > len(), with "`at` split index (is {at}) should be <= len (is {len})".
  Vec split_off(usize at) {
    if (at > len_) split_off_index_fail(at, len_);
    Vec tail = with_capacity(len_ - at);
    T* p = buf_.ptr();
    for (usize k = at; k < len_; ++k) {
      ::new (tail.end_ptr()) T(::std::move(p[k]));
      ++tail.len_;
      p[k].~T();
    }
    len_ = at;
    return tail;
  }

  // Drops elements from `len` on, in order.
  void truncate(usize len) {
    if (len >= len_) return;
    usize old = len_;
    len_ = len;
    ::std::destroy(buf_.ptr() + len, buf_.ptr() + old);
  }
  void clear() { truncate(0); }

  // Appends copies of `items`, which may lie in this vector itself.
  void extend_from_slice(Slice<const T> items) {
    const T* src = items.as_ptr();
    usize n = items.len();
    if (capacity() - len_ < n) {
      // Growth moves the block; a source inside it moves with it.
      auto at = reinterpret_cast<usize>(src) - reinterpret_cast<usize>(buf_.ptr());
      bool inside = at < len_ * sizeof(T);
      buf_.reserve(len_, n);
      if (inside) src = reinterpret_cast<const T*>(reinterpret_cast<const u8*>(buf_.ptr()) + at);
    }
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (n != 0) __builtin_memcpy(end_ptr(), src, n * sizeof(T));
      len_ += n;
    } else {
      for (usize k = 0; k < n; ++k) {
        ::std::construct_at(end_ptr(), src[k]);
        ++len_;
      }
    }
  }

  // Sorts the elements in place, as `Slice::sort` and its forms do.
  void sort() { as_mut_slice().sort(); }
  template <class F>
  void sort_by(F compare) {
    as_mut_slice().sort_by(::std::move(compare));
  }
  template <class F>
  void sort_by_key(F key) {
    as_mut_slice().sort_by_key(::std::move(key));
  }
  void sort_unstable() { as_mut_slice().sort_unstable(); }
  template <class F>
  void sort_unstable_by(F compare) {
    as_mut_slice().sort_unstable_by(::std::move(compare));
  }
  template <class F>
  void sort_unstable_by_key(F key) {
    as_mut_slice().sort_unstable_by_key(::std::move(key));
  }

  // Safety: `len` <= capacity and elements [0, len) initialised.
  void set_len(usize len) { len_ = len; }
  // Spare capacity after the elements.
  T* end_ptr() { return buf_.ptr() + len_; }

  // Gives up ownership: (pointer, length, capacity).
  struct RawParts {
    T* ptr;
    usize len;
    usize cap;
  };
  RawParts into_raw_parts() && {
    RawParts parts{buf_.ptr(), len_, buf_.capacity()};
    buf_.forget();
    len_ = 0;
    return parts;
  }

  template <class U>
  bool operator==(const Vec<U>& other) const {
    return as_slice() == other.as_slice();
  }
  template <class U>
  bool operator==(Slice<U> other) const {
    return as_slice() == other;
  }

 private:
  Vec(raw_vec::RawVec<T> buf, usize len) : buf_(::std::move(buf)), len_(len) {}

  // Move `count` elements starting at `p` one slot up (into spare capacity).
  static void shift_up(T* p, usize count) {
    if constexpr (::std::is_trivially_copyable_v<T>) {
      __builtin_memmove(p + 1, p, count * sizeof(T));
    } else {
      for (usize k = count; k > 0; --k) {
        ::new (p + k) T(::std::move(p[k - 1]));
        p[k - 1].~T();
      }
    }
  }
  // Move `count` elements starting at `p + 1` one slot down over the moved-out `p`.
  static void shift_down(T* p, usize count) {
    if constexpr (::std::is_trivially_copyable_v<T>) {
      __builtin_memmove(p, p + 1, count * sizeof(T));
    } else {
      p->~T();
      for (usize k = 0; k < count; ++k) {
        ::new (p + k) T(::std::move(p[k + 1]));
        p[k + 1].~T();
      }
    }
  }

  // The index panics; insert, swap_remove and split_off report this file.
  [[noreturn]] static void insert_index_fail(usize i, usize len) {
    core::panicking::panic_fmt(
        format_args("insertion index (is {}) should be <= len (is {})"_f, i, len), Location{});
  }
  [[noreturn]] static void remove_index_fail(usize i, usize len, Location loc) {
    core::panicking::panic_fmt(
        format_args("removal index (is {}) should be < len (is {})"_f, i, len), loc);
  }
  [[noreturn]] static void swap_remove_index_fail(usize i, usize len) {
    core::panicking::panic_fmt(
        format_args("swap_remove index (is {}) should be < len (is {})"_f, i, len), Location{});
  }
  [[noreturn]] static void split_off_index_fail(usize at, usize len) {
    core::panicking::panic_fmt(
        format_args("`at` split index (is {}) should be <= len (is {})"_f, at, len), Location{});
  }

  raw_vec::RawVec<T> buf_;
  usize len_ = 0;
};

}  // namespace quon::alloc::vec

namespace quon {
using alloc::vec::Vec;
}

namespace quon::core::fmt {
// A list of the elements.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::alloc::vec::Vec<T>> {
  static Result fmt(const ::quon::alloc::vec::Vec<T>& v, Formatter& f) {
    return Debug<Slice<const T>>::fmt(v.as_slice(), f);
  }
};
}  // namespace quon::core::fmt

namespace quon::core::hash {
// As its elements' slice, so that a slice finds a `Vec` key.
template <class T>
struct Hash<::quon::alloc::vec::Vec<T>> {
  template <class H>
  static void hash(const ::quon::alloc::vec::Vec<T>& v, H& state) {
    hash_slice(v.as_slice(), state);
  }
};
template <class T>
inline constexpr bool is_equivalent<Slice<const T>, ::quon::alloc::vec::Vec<T>> = true;
}  // namespace quon::core::hash
