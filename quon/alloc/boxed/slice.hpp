// `BoxedSlice<T>`: a fixed-length span of `T` owned on the heap.
//
//     Vec<u64> vec;
//     vec.push(1);
//     BoxedSlice<u64> s = ::std::move(vec).into_boxed_slice();  // capacity dropped
//     for (u64 x : s) use(x);
//     Vec<u64> back = Vec<u64>::from(::std::move(s));           // no copy
//
// The block holds exactly `len()` elements; an empty one allocates nothing.
// It moves and never copies; `clone()` copies. A moved-from one is empty.
#pragma once

#include "quon/core/construct_at.hpp"
#include <type_traits>
#include <utility>

#include "quon/alloc/raw_vec.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::alloc::boxed {

template <class T>
class BoxedSlice {
 public:
  constexpr BoxedSlice() : ptr_(dangling()), len_(0) {}
  // Safety: `ptr` holds `len` initialised elements in a block of exactly
  // `len` elements from this allocator (dangling when `len` is 0).
  static BoxedSlice from_raw_parts(T* ptr, usize len) { return BoxedSlice(ptr, len); }

  BoxedSlice(BoxedSlice&& other) noexcept : ptr_(other.ptr_), len_(other.len_) { other.forget(); }
  BoxedSlice& operator=(BoxedSlice&& other) {
    if (this != &other) {
      release();
      ptr_ = other.ptr_;
      len_ = other.len_;
      other.forget();
    }
    return *this;
  }
  BoxedSlice(const BoxedSlice&) = delete;
  BoxedSlice& operator=(const BoxedSlice&) = delete;
  ~BoxedSlice() noexcept(::std::is_nothrow_destructible_v<T>) { release(); }

  // An element-wise copy of `items` in a block of exactly their number.
  // Panics: "capacity overflow" above 2^63 - 1 bytes.
  static BoxedSlice from_slice(Slice<const T> items) {
    raw_vec::RawVec<T> block = raw_vec::RawVec<T>::with_capacity(items.len());
    T* out = block.ptr();
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (!items.is_empty()) __builtin_memcpy(out, items.as_ptr(), items.len() * sizeof(T));
    } else {
      for (usize i = 0; i < items.len(); ++i) ::std::construct_at(out + i, items.as_ptr()[i]);
    }
    block.forget();
    return BoxedSlice(out, items.len());
  }
  BoxedSlice clone() const { return from_slice(as_slice()); }

  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  T* as_ptr() const { return ptr_; }
  Slice<const T> as_slice() const { return Slice<const T>::from_raw_parts(ptr_, len_); }
  Slice<T> as_mut_slice() { return Slice<T>::from_raw_parts(ptr_, len_); }
  operator Slice<const T>() const { return as_slice(); }

  T* begin() const { return ptr_; }
  T* end() const { return ptr_ + len_; }
  // Panics: `i >= len()`.
  T& operator[](core::slice::At at) const {
    if (at.index >= len_) core::panicking::panic_bounds_check(at.index, len_, at.loc);
    return ptr_[at.index];
  }

  // Gives up ownership: the block's elements, to be passed to `from_raw_parts`.
  Slice<T> into_raw() && {
    Slice<T> out = Slice<T>::from_raw_parts(ptr_, len_);
    forget();
    return out;
  }

  template <class U>
  bool operator==(const BoxedSlice<U>& other) const {
    return as_slice() == other.as_slice();
  }

 private:
  BoxedSlice(T* ptr, usize len) : ptr_(ptr), len_(len) {}
  static T* dangling() { return reinterpret_cast<T*>(alignof(T)); }
  void forget() {
    ptr_ = dangling();
    len_ = 0;
  }
  void release() {
    if (len_ == 0) return;
    ::std::destroy(ptr_, ptr_ + len_);
    alloc::dealloc(ptr_,
                   core::alloc::Layout::from_size_align_unchecked(len_ * sizeof(T), alignof(T)));
    forget();
  }

  T* ptr_;
  usize len_;
};

}  // namespace quon::alloc::boxed

namespace quon {
using alloc::boxed::BoxedSlice;
}

namespace quon::core::fmt {
// A list of the elements.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::alloc::boxed::BoxedSlice<T>> {
  static Result fmt(const ::quon::alloc::boxed::BoxedSlice<T>& s, Formatter& f) {
    return Debug<Slice<const T>>::fmt(s.as_slice(), f);
  }
};
}  // namespace quon::core::fmt
