// Moving values between raw slots, for containers and algorithms that keep
// elements in uninitialised storage.
//
//     mem::MaybeUninit<String> from, to;
//     ::new (from.ptr()) String(String::from("a"));
//     mem::relocate(to.ptr(), from.ptr());   // `from` is now uninitialised
//
// A relocation is a move construction followed by destroying the source, or
// a plain copy of the bytes where the type is trivially copyable.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::mem {

// Room for one `T`, constructed and destroyed only by hand.
template <class T>
union MaybeUninit {
  MaybeUninit() {}
  ~MaybeUninit() {}
  T* ptr() { return &value; }
  T value;
};

// Moves `*src` into the uninitialised `dst`; `src` is left uninitialised.
template <class T>
QUON_INLINE void relocate(T* dst, T* src) noexcept {
  if constexpr (::std::is_trivially_copyable_v<T>) {
    __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
  } else {
    ::new (static_cast<void*>(dst)) T(::std::move(*src));
    src->~T();
  }
}

// Moves `n` values from `src` to `dst`; the ranges may overlap.
template <class T>
inline void relocate_n(T* dst, T* src, usize n) noexcept {
  if constexpr (::std::is_trivially_copyable_v<T>) {
    if (n != 0)
      __builtin_memmove(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
  } else if (dst < src) {
    for (usize i = 0; i < n; ++i) relocate(dst + i, src + i);
  } else {
    for (usize i = n; i > 0; --i) relocate(dst + i - 1, src + i - 1);
  }
}

}  // namespace quon::core::mem
