// `Hash<T>`: how a value feeds a hasher. A type is hashable when it has a
// specialisation with a static `hash` taking any hasher:
//
//     struct Point { i32 x, y; };
//     template <> struct quon::core::hash::Hash<Point> {
//       template <class H> static void hash(const Point& p, H& state) {
//         hash::hash(p.x, state);
//         hash::hash(p.y, state);
//       }
//     };
//
// Values that compare equal must feed the same bytes. Text and sequences
// feed a terminator or their length first, so that ("ab", "c") and
// ("a", "bc") differ.
#pragma once

#include <concepts>
#include <type_traits>

#include "quon/core/char_/char.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::hash {

template <class T>
struct Hash;

// A hasher takes bytes and integers and finishes into 64 bits; `finish`
// does not consume it, so more can be written after.
template <class H>
concept Hasher = requires(H& h, const H& ch, slice::Slice<const u8> bytes) {
  h.write(bytes);
  h.write_u8(u8{});
  h.write_u16(u16{});
  h.write_u32(u32{});
  h.write_u64(u64{});
  h.write_u128(u128{});
  h.write_usize(usize{});
  { ch.finish() } -> ::std::same_as<u64>;
};

// Makes hashers that all hash alike: a map's keys are hashed by hashers
// from one builder.
template <class S>
concept BuildHasher = requires(const S& s) {
  { s.build_hasher() } -> Hasher;
};

template <class T, class H>
QUON_INLINE void hash(const T& value, H& state) {
  Hash<::std::remove_cvref_t<T>>::hash(value, state);
}

namespace detail {
// Stands for every hasher when asking whether a type is hashable.
struct AnyHasher {
  void write(slice::Slice<const u8>);
  void write_u8(u8);
  void write_u16(u16);
  void write_u32(u32);
  void write_u64(u64);
  void write_u128(u128);
  void write_usize(usize);
  u64 finish() const;
};
}  // namespace detail

template <class T>
concept Hashable = requires(const T& value, detail::AnyHasher& h) { Hash<T>::hash(value, h); };

// One value hashed by a fresh hasher from `builder`.
template <BuildHasher S, class T>
QUON_INLINE u64 hash_one(const S& builder, const T& value) {
  auto state = builder.build_hasher();
  hash::hash(value, state);
  return state.finish();
}

// A lookup by `Q` may stand for a key of type `K`: they compare with `==`
// and hash alike. Specialised for views of owned types (`Str` for `String`).
template <class Q, class K>
inline constexpr bool is_equivalent = ::std::is_same_v<Q, K>;

// Integers feed their native bytes, signed ones as their unsigned twin.
template <class T>
  requires ::std::is_integral_v<T>
struct Hash<T> {
  template <class H>
  QUON_INLINE static void hash(T value, H& state) {
    using U = ::std::make_unsigned_t<::std::conditional_t<::std::is_same_v<T, bool>, u8, T>>;
    U u = static_cast<U>(value);
    if constexpr (sizeof(U) == 1)
      state.write_u8(u);
    else if constexpr (sizeof(U) == 2)
      state.write_u16(u);
    else if constexpr (sizeof(U) == 4)
      state.write_u32(u);
    else
      state.write_u64(u);
  }
};
template <>
struct Hash<u128> {
  template <class H>
  static void hash(u128 value, H& state) {
    state.write_u128(value);
  }
};
template <>
struct Hash<i128> {
  template <class H>
  static void hash(i128 value, H& state) {
    state.write_u128(static_cast<u128>(value));
  }
};
template <>
struct Hash<char_::Char> {
  template <class H>
  static void hash(char_::Char c, H& state) {
    state.write_u32(c.to_u32());
  }
};

// Text feeds its bytes and then 0xFF, a byte no UTF-8 text contains.
template <>
struct Hash<str::Str> {
  template <class H>
  QUON_INLINE static void hash(str::Str s, H& state) {
    state.write(s.as_bytes());
    state.write_u8(0xFF);
  }
};

// A sequence feeds its length, then its elements; integer elements go
// through in one write of their bytes.
template <class T, class H>
void hash_slice(slice::Slice<const T> items, H& state) {
  state.write_usize(items.len());
  if constexpr (::std::is_integral_v<T> && !::std::is_same_v<T, bool>) {
    state.write(slice::Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(items.as_ptr()),
                                                       items.len() * sizeof(T)));
  } else {
    for (usize i = 0; i < items.len(); ++i) hash::hash(items.as_ptr()[i], state);
  }
}
template <class T>
struct Hash<slice::Slice<T>> {
  template <class H>
  static void hash(slice::Slice<T> items, H& state) {
    hash_slice(slice::Slice<const ::std::remove_const_t<T>>(items), state);
  }
};
template <class T>
inline constexpr bool is_equivalent<slice::Slice<T>, slice::Slice<const T>> = true;

}  // namespace quon::core::hash
