// The fixed-width integer names used throughout the library.
//
//     quon::u64 n = 42;  quon::usize len = Str("four").len();
//
// They are brought into `quon` itself so every layer and every program can
// write `u8` ... `u128`, `i8` ... `i128`, `usize` and `isize`.
#pragma once

#include "quon/config.hpp"

#include <cstddef>
#include <cstdint>

namespace quon::core::primitive {

using u8 = ::std::uint8_t;
using u16 = ::std::uint16_t;
using u32 = ::std::uint32_t;
using u64 = ::std::uint64_t;
__extension__ using u128 = unsigned __int128;
using i8 = ::std::int8_t;
using i16 = ::std::int16_t;
using i32 = ::std::int32_t;
using i64 = ::std::int64_t;
__extension__ using i128 = __int128;
using usize = ::std::size_t;
using isize = ::std::ptrdiff_t;

static_assert(sizeof(usize) == 8 && sizeof(isize) == 8, "a 64-bit target is required");

// The largest size any allocation may have: sizes must fit a signed word.
inline constexpr usize ISIZE_MAX = static_cast<usize>(INT64_MAX);

}  // namespace quon::core::primitive

namespace quon {
using namespace core::primitive;
}
