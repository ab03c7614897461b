// Fixed-size big integers for exact float formatting: `Big32x40` holds up to
// 1280 bits in 40 little-endian 32-bit digits, which covers every value the
// Dragon strategy meets. Nothing allocates; copies are explicit (`clone`).
//
//     Big32x40 x = Big32x40::from_u64(1ull << 54);
//     x.mul_pow5(20).mul_small(3);     // x = 3 * 5^20 * 2^54
//     u32 r = x.div_rem_small(7);
//
// Exceeding the capacity is an index panic.
#pragma once

#include <bit>
#include <compare>
#include <concepts>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::num::bignum {

template <class D>
concept Digit = ::std::same_as<D, u8> || ::std::same_as<D, u16> || ::std::same_as<D, u32>;

// The double-width type of a digit.
template <Digit D>
using Wide =
    ::std::conditional_t<sizeof(D) == 1, u16, ::std::conditional_t<sizeof(D) == 2, u32, u64>>;

template <Digit D>
struct MulAdd {
  D carry;
  D low;
  constexpr bool operator==(const MulAdd&) const = default;
};
template <Digit D>
struct DivRem {
  D quotient;
  D remainder;
  constexpr bool operator==(const DivRem&) const = default;
};

// a * b + c + carry, split into its high (carry out) and low digits.
template <Digit D>
constexpr MulAdd<D> full_mul_add(D a, D b, D c, D carry) {
  Wide<D> v = Wide<D>(Wide<D>(a) * b) + c + carry;
  return {static_cast<D>(v >> (8 * sizeof(D))), static_cast<D>(v)};
}

// (borrow * 2^W + a) / b and its remainder; `borrow` must be below `b`.
// Panics: `b` is zero ("attempt to divide by zero").
template <Digit D>
constexpr DivRem<D> full_div_rem(D a, D b, D borrow, Location loc = {}) {
  if (b == 0) panicking::panic("attempt to divide by zero", loc);
  Wide<D> lhs = static_cast<Wide<D>>((Wide<D>(borrow) << (8 * sizeof(D))) | a);
  return {static_cast<D>(lhs / b), static_cast<D>(lhs % b)};
}

template <Digit D, usize N>
class Bignum {
 public:
  static constexpr usize BITS = 8 * sizeof(D);

  // Zero.
  constexpr Bignum() = default;
  // Copies are explicit (`clone`); moving copies the digits anyway.
  constexpr Bignum(Bignum&&) = default;
  constexpr Bignum& operator=(Bignum&&) = default;

  static constexpr Bignum from_small(D v) {
    Bignum x;
    x.base_[0] = v;
    x.size_ = 1;
    return x;
  }
  // Panics: `v` needs more than N digits.
  static constexpr Bignum from_u64(u64 v, Location loc = {}) {
    Bignum x;
    while (v > 0) {
      x.at(x.size_, loc) = static_cast<D>(v);
      v = BITS >= 64 ? 0 : v >> BITS;
      ++x.size_;
    }
    return x;
  }

  constexpr Bignum clone() const { return *this; }

  // The digits in use, least significant first.
  constexpr Slice<const D> digits() const { return Slice<const D>::from_raw_parts(base_, size_); }
  constexpr usize size() const { return size_; }

  // Panics: `i` is at or beyond the capacity.
  constexpr u8 get_bit(usize i, Location loc = {}) const {
    return static_cast<u8>((at(i / BITS, loc) >> (i % BITS)) & 1);
  }
  constexpr bool is_zero() const {
    for (usize i = 0; i < size_; ++i)
      if (base_[i] != 0) return false;
    return true;
  }
  // Bits up to the highest set one; 0 for zero.
  constexpr usize bit_length() const {
    for (usize i = size_; i-- > 0;)
      if (base_[i] != 0) return i * BITS + static_cast<usize>(::std::bit_width(base_[i]));
    return 0;
  }

  constexpr Bignum& add(const Bignum& other, Location loc = {}) {
    usize sz = max(size_, other.size_);
    bool carry = false;
    for (usize i = 0; i < sz; ++i) {
      Wide<D> v = Wide<D>(base_[i]) + other.base_[i] + carry;
      base_[i] = static_cast<D>(v);
      carry = v >> BITS;
    }
    if (carry) at(sz++, loc) = 1;
    size_ = sz;
    return *this;
  }
  constexpr Bignum& add_small(D other, Location loc = {}) {
    Wide<D> v = Wide<D>(base_[0]) + other;
    base_[0] = static_cast<D>(v);
    usize i = 1;
    for (bool carry = v >> BITS; carry; ++i) {
      D& d = at(i, loc);
      d = static_cast<D>(d + 1);
      carry = d == 0;
    }
    if (i > size_) size_ = i;
    return *this;
  }
  // Panics: `other` is greater ("assertion failed: noborrow").
  constexpr Bignum& sub(const Bignum& other, Location loc = {}) {
    usize sz = max(size_, other.size_);
    bool noborrow = true;
    for (usize i = 0; i < sz; ++i) {
      Wide<D> v = Wide<D>(base_[i]) + static_cast<D>(~other.base_[i]) + noborrow;
      base_[i] = static_cast<D>(v);
      noborrow = v >> BITS;
    }
    if (!noborrow) panicking::assertion::failed<"noborrow">(loc);
    size_ = sz;
    return *this;
  }
  constexpr Bignum& mul_small(D other, Location loc = {}) {
    usize sz = size_;
    D carry = 0;
    for (usize i = 0; i < sz; ++i) {
      MulAdd<D> r = full_mul_add<D>(base_[i], other, 0, carry);
      base_[i] = r.low;
      carry = r.carry;
    }
    if (carry > 0) at(sz++, loc) = carry;
    size_ = sz;
    return *this;
  }
  // Panics: `bits` is N * BITS or more ("assertion failed: digits < N").
  constexpr Bignum& mul_pow2(usize bits, Location loc = {}) {
    usize digits = bits / BITS;
    bits %= BITS;
    if (digits >= N) panicking::panic(DIGITS_ASSERTION, loc);
    if (size_ == 0) return *this;
    for (usize i = size_; i-- > 0;) at(i + digits, loc) = base_[i];
    for (usize i = 0; i < digits; ++i) base_[i] = 0;
    usize sz = size_ + digits;
    if (bits > 0) {
      usize last = sz;
      D overflow = static_cast<D>(base_[last - 1] >> (BITS - bits));
      if (overflow > 0) at(sz++, loc) = overflow;
      for (usize i = last - 1; i > digits; --i)
        base_[i] = static_cast<D>((base_[i] << bits) | (base_[i - 1] >> (BITS - bits)));
      base_[digits] = static_cast<D>(base_[digits] << bits);
    }
    size_ = sz;
    return *this;
  }
  constexpr Bignum& mul_pow5(usize e, Location loc = {}) {
    // The largest power of five that fits a digit.
    constexpr usize SMALL_E = BITS == 8 ? 3 : BITS == 16 ? 6 : 13;
    constexpr D SMALL_POWER = BITS == 8 ? 125 : BITS == 16 ? 15625 : D(1220703125);
    for (; e >= SMALL_E; e -= SMALL_E) mul_small(SMALL_POWER, loc);
    D rest = 1;
    for (usize i = 0; i < e; ++i) rest = static_cast<D>(rest * 5);
    return mul_small(rest, loc);
  }
  // Schoolbook product with `other`, little-endian digits.
  constexpr Bignum& mul_digits(Slice<const D> other, Location loc = {}) {
    Bignum ret;
    ret.size_ = size_ < other.len() ? mul_inner(ret, digits(), other, loc)
                                    : mul_inner(ret, other, digits(), loc);
    *this = static_cast<Bignum&&>(ret);
    return *this;
  }
  // Divides in place; returns the remainder. Panics: `other` is zero
  // ("assertion failed: other > 0").
  constexpr D div_rem_small(D other, Location loc = {}) {
    if (other == 0) panicking::assertion::failed<"other > 0">(loc);
    D borrow = 0;
    for (usize i = size_; i-- > 0;) {
      DivRem<D> r = full_div_rem<D>(base_[i], other, borrow, loc);
      base_[i] = r.quotient;
      borrow = r.remainder;
    }
    return borrow;
  }
  // q = self / d and r = self % d, bit by bit. Panics: `d` is zero
  // ("assertion failed: !d.is_zero()").
  constexpr void div_rem(const Bignum& d, Bignum& q, Bignum& r, Location loc = {}) const {
    if (d.is_zero()) panicking::assertion::failed<"!d.is_zero()">(loc);
    q = Bignum();
    r = Bignum();
    r.size_ = d.size_;
    q.size_ = 1;
    bool q_is_zero = true;
    for (usize i = bit_length(); i-- > 0;) {
      r.mul_pow2(1, loc);
      r.base_[0] = static_cast<D>(r.base_[0] | get_bit(i, loc));
      if (r >= d) {
        r.sub(d, loc);
        if (q_is_zero) {
          q.size_ = i / BITS + 1;
          q_is_zero = false;
        }
        q.base_[i / BITS] = static_cast<D>(q.base_[i / BITS] | (D(1) << (i % BITS)));
      }
    }
  }

  // Equal when every digit is, used or not.
  constexpr bool operator==(const Bignum& other) const {
    for (usize i = 0; i < N; ++i)
      if (base_[i] != other.base_[i]) return false;
    return true;
  }
  constexpr auto operator<=>(const Bignum& other) const {
    for (usize i = max(size_, other.size_); i-- > 0;)
      if (base_[i] != other.base_[i]) return base_[i] <=> other.base_[i];
    return ::std::strong_ordering::equal;
  }

 private:
  constexpr Bignum(const Bignum&) = default;

  static constexpr usize max(usize a, usize b) { return a < b ? b : a; }

  // "assertion failed: digits < N".
  struct AssertionText {
    char bytes[40];
    usize len;
  };
  static constexpr AssertionText DIGITS_ASSERTION_TEXT = [] {
    AssertionText t{};
    for (char c : "assertion failed: digits < ") {
      if (c != 0) t.bytes[t.len++] = c;
    }
    char digits[20];
    usize n = 0;
    for (usize v = N; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) t.bytes[t.len++] = digits[--n];
    return t;
  }();
  static constexpr Str DIGITS_ASSERTION =
      Str::from_utf8_unchecked(DIGITS_ASSERTION_TEXT.bytes, DIGITS_ASSERTION_TEXT.len);

  constexpr D& at(usize i, const Location& loc) {
    if (i >= N) panicking::panic_bounds_check(i, N, loc);
    return base_[i];
  }
  constexpr D at(usize i, const Location& loc) const {
    if (i >= N) panicking::panic_bounds_check(i, N, loc);
    return base_[i];
  }

  // ret = aa * bb; returns the size. Fastest when `aa` is the shorter.
  static constexpr usize mul_inner(Bignum& ret, Slice<const D> aa, Slice<const D> bb,
                                   const Location& loc) {
    usize retsz = 0;
    for (usize i = 0; i < aa.len(); ++i) {
      D a = aa.as_ptr()[i];
      if (a == 0) continue;
      usize sz = bb.len();
      D carry = 0;
      for (usize j = 0; j < bb.len(); ++j) {
        D& slot = ret.at(i + j, loc);
        MulAdd<D> r = full_mul_add<D>(a, bb.as_ptr()[j], slot, carry);
        slot = r.low;
        carry = r.carry;
      }
      if (carry > 0) ret.at(i + sz++, loc) = carry;
      if (retsz < i + sz) retsz = i + sz;
    }
    return retsz;
  }

  template <class T>
  friend struct core::fmt::Debug;

  usize size_ = 0;
  D base_[N] = {};
};

// The big integer of float formatting.
using Big32x40 = Bignum<u32, 40>;

namespace tests {
// A tiny instance with the same operations, whose limits tests can reach.
using Big8x3 = Bignum<u8, 3>;
}  // namespace tests

}  // namespace quon::core::num::bignum

namespace quon::core::fmt {

// "0x" and the top digit in lower-case hexadecimal, then each lower digit as
// "_" and all its hexadecimal digits: 0x1_00000000.
template <core::num::bignum::Digit D, usize N>
struct Debug<core::num::bignum::Bignum<D, N>> {
  static Result fmt(const core::num::bignum::Bignum<D, N>& x, Formatter& f) {
    constexpr usize WIDTH = 2 * sizeof(D);
    usize sz = x.size_ < 1 ? 1 : x.size_;
    u8 buf[2 + 2 * sizeof(D) * (N + 1)];
    usize len = 0;
    auto hex = [&](D v, bool pad) {
      u8 tmp[WIDTH];
      usize n = 0;
      do {
        tmp[n++] = "0123456789abcdef"[v & 15];
        v = static_cast<D>(v >> 4);
      } while (v != 0);
      if (pad)
        while (n < WIDTH) tmp[n++] = '0';
      while (n > 0) buf[len++] = tmp[--n];
    };
    buf[len++] = '0';
    buf[len++] = 'x';
    hex(x.base_[sz - 1], false);
    for (usize i = sz - 1; i-- > 0;) {
      buf[len++] = '_';
      hex(x.base_[i], true);
    }
    return f.write_str(Str::from_utf8_unchecked(buf, len));
  }
};

}  // namespace quon::core::fmt
