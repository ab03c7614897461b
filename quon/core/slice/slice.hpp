// `Slice<T>`: a borrowed span of `T` (pointer and length) with checked access.
//
//     u8 bytes[] = {1, 2, 3};
//     Slice<u8> s = bytes;
//     s[1] = 7;                     // panics when out of bounds
//     Slice<u8> tail = s.slice_from(1);
//
// `Slice<const T>` is a shared view, `Slice<T>` a mutable one; a mutable span
// converts to a shared one. Out-of-range access panics at the caller's line.
#pragma once

#include <type_traits>

#include "quon/core/primitive.hpp"
#include "quon/core/panic/location.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/slice/index.hpp"

namespace quon::core::slice {

// An index that remembers where it was written, so `operator[]` can report it.
struct At {
  usize index;
  Location loc;
  constexpr At(usize i, Location here = {}) : index(i), loc(here) {}
};

template <class T>
class Slice {
 public:
  using Element = T;

  constexpr Slice() : ptr_(dangling()), len_(0) {}
  template <usize N>
  constexpr Slice(T (&array)[N]) : ptr_(array), len_(N) {}
  template <class U>
    requires(::std::is_same_v<const U, T> && !::std::is_same_v<U, T>)
  constexpr Slice(Slice<U> other) : ptr_(other.as_ptr()), len_(other.len()) {}

  // Safety: `ptr[0, len)` must be valid for as long as the span is used.
  static constexpr Slice from_raw_parts(T* ptr, usize len) { return Slice(ptr, len); }

  constexpr T* as_ptr() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }

  // Panics: `i >= len()`.
  constexpr T& operator[](At at) const {
    if (at.index >= len_) panicking::panic_bounds_check(at.index, len_, at.loc);
    return ptr_[at.index];
  }

  // Elements [start, end). Panics: start > end or end > len().
  constexpr Slice slice(usize start, usize end, Location loc = {}) const {
    if (start > end) index::slice_index_order_fail(start, end, loc);
    if (end > len_) index::slice_end_index_len_fail(end, len_, loc);
    return Slice(ptr_ + start, end - start);
  }
  // Elements [start, end]. Panics: end is the largest usize, or as `slice`.
  constexpr Slice slice_inclusive(usize start, usize end, Location loc = {}) const {
    if (end == static_cast<usize>(-1)) index::slice_end_index_overflow_fail(loc);
    return slice(start, end + 1, loc);
  }
  // Panics: start > len().
  constexpr Slice slice_from(usize start, Location loc = {}) const {
    if (start > len_) index::slice_start_index_len_fail(start, len_, loc);
    return Slice(ptr_ + start, len_ - start);
  }
  // Panics: end > len().
  constexpr Slice slice_to(usize end, Location loc = {}) const {
    if (end > len_) index::slice_end_index_len_fail(end, len_, loc);
    return Slice(ptr_, end);
  }

  constexpr T* begin() const { return ptr_; }
  constexpr T* end() const { return ptr_ + len_; }

  // Sorting in place: `sort` orders by `<`, `sort_by` by a three-way
  // `compare(a, b)` such as `a <=> b`, `sort_by_key` by `key(a) < key(b)`.
  // The unstable forms allocate nothing and may reorder equal elements. The
  // stable forms keep equal elements in order with scratch space of half the
  // length, so they are defined with the heap, in quon/alloc/slice.hpp (which
  // the prelude includes). A C array sorts through its view:
  // `Slice(array).sort()`.
  void sort() const;
  template <class F>
  void sort_by(F compare) const;
  template <class F>
  void sort_by_key(F key) const;
  void sort_unstable() const;
  template <class F>
  void sort_unstable_by(F compare) const;
  template <class F>
  void sort_unstable_by_key(F key) const;

  // Element-wise equality; `T` must compare with `==`.
  template <class U>
    requires ::std::is_same_v<::std::remove_const_t<U>, ::std::remove_const_t<T>>
  constexpr bool operator==(Slice<U> other) const {
    if (len_ != other.len()) return false;
    for (usize i = 0; i < len_; ++i)
      if (!(ptr_[i] == other.as_ptr()[i])) return false;
    return true;
  }

 private:
  constexpr Slice(T* ptr, usize len) : ptr_(ptr), len_(len) {}
  // Empty spans point at a non-null, aligned address, as empty buffers do.
  static constexpr T* dangling() {
    if (::std::is_constant_evaluated()) return nullptr;
    return reinterpret_cast<T*>(alignof(T));
  }

  T* ptr_;
  usize len_;
};

template <class T, usize N>
Slice(T (&)[N]) -> Slice<T>;

}  // namespace quon::core::slice

#include "quon/core/slice/sort/unstable.hpp"

namespace quon::core::slice {

template <class T>
void Slice<T>::sort_unstable() const {
  static_assert(!::std::is_const_v<T>, "a shared view cannot be sorted");
  auto is_less = [](const T& a, const T& b) -> bool { return a < b; };
  sort::quicksort(ptr_, len_, is_less);
}
template <class T>
template <class F>
void Slice<T>::sort_unstable_by(F compare) const {
  static_assert(!::std::is_const_v<T>, "a shared view cannot be sorted");
  auto is_less = [&](const T& a, const T& b) -> bool { return compare(a, b) < 0; };
  sort::quicksort(ptr_, len_, is_less);
}
template <class T>
template <class F>
void Slice<T>::sort_unstable_by_key(F key) const {
  static_assert(!::std::is_const_v<T>, "a shared view cannot be sorted");
  auto is_less = [&](const T& a, const T& b) -> bool { return key(a) < key(b); };
  sort::quicksort(ptr_, len_, is_less);
}

}  // namespace quon::core::slice

namespace quon {
using core::slice::Slice;
}
