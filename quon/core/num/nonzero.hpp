// Integers known not to be zero: `NonZero<T>` and the names `NonZeroU8` ...
// `NonZeroI128`, `NonZeroUsize`, `NonZeroIsize`.
//
//     Option<NonZeroU32> n = NonZeroU32::try_new(5);   // Some; try_new(0) is None
//     u32 v = n.unwrap().get();
#pragma once

#include <compare>

#include "quon/core/fmt.hpp"
#include "quon/core/num/int_traits.hpp"
#include "quon/core/option.hpp"

namespace quon::core::num {

template <PrimitiveInt T>
class NonZero {
 public:
  using Value = T;

  // `Some` for a non-zero `value`, else `None`.
  static constexpr Option<NonZero> try_new(T value) {
    if (value == 0) return None;
    return Some(NonZero(value));
  }
  // Safety: `value` must not be zero.
  static constexpr NonZero new_unchecked(T value) { return NonZero(value); }

  constexpr T get() const { return value_; }
  constexpr auto operator<=>(const NonZero&) const = default;

 private:
  constexpr explicit NonZero(T value) : value_(value) {}

  T value_;
};

using NonZeroU8 = NonZero<u8>;
using NonZeroU16 = NonZero<u16>;
using NonZeroU32 = NonZero<u32>;
using NonZeroU64 = NonZero<u64>;
using NonZeroU128 = NonZero<u128>;
using NonZeroUsize = NonZero<usize>;
using NonZeroI8 = NonZero<i8>;
using NonZeroI16 = NonZero<i16>;
using NonZeroI32 = NonZero<i32>;
using NonZeroI64 = NonZero<i64>;
using NonZeroI128 = NonZero<i128>;
using NonZeroIsize = NonZero<isize>;

}  // namespace quon::core::num

namespace quon::core::fmt {
// Display and Debug print the integer.
template <class T>
struct Display<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) {
    return Display<T>::fmt(n.get(), f);
  }
};
template <class T>
struct Debug<core::num::NonZero<T>> {
  static Result fmt(const core::num::NonZero<T>& n, Formatter& f) {
    return Debug<T>::fmt(n.get(), f);
  }
};
}  // namespace quon::core::fmt
