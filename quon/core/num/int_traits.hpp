// The primitive integer types u8 ... u128, i8 ... i128 (usize and isize are
// u64 and i64) and facts about them that also hold for the 128-bit types,
// which the C++ library's traits leave out in standard mode.
#pragma once

#include <limits>
#include <type_traits>

#include "quon/core/primitive.hpp"

namespace quon::core::num {

template <class T>
concept PrimitiveInt =
    ::std::is_same_v<T, u8> || ::std::is_same_v<T, u16> || ::std::is_same_v<T, u32> ||
    ::std::is_same_v<T, u64> || ::std::is_same_v<T, u128> || ::std::is_same_v<T, i8> ||
    ::std::is_same_v<T, i16> || ::std::is_same_v<T, i32> || ::std::is_same_v<T, i64> ||
    ::std::is_same_v<T, i128>;

template <PrimitiveInt T>
inline constexpr bool IS_SIGNED = static_cast<T>(-1) < static_cast<T>(0);

// The unsigned type of the same width.
template <PrimitiveInt T>
using Unsigned = ::std::conditional_t<
    sizeof(T) == 1, u8,
    ::std::conditional_t<sizeof(T) == 2, u16,
                         ::std::conditional_t<sizeof(T) == 4, u32,
                                              ::std::conditional_t<sizeof(T) == 8, u64, u128>>>>;

template <PrimitiveInt T>
inline constexpr T MIN = ::std::numeric_limits<T>::min();
template <PrimitiveInt T>
inline constexpr T MAX = ::std::numeric_limits<T>::max();

}  // namespace quon::core::num
