// `RawFloat<F>`: what decimal-to-float conversion needs to know about `f32`
// (`float`) and `f64` (`double`), and the bit-level `integer_decode` and
// `classify`.
//
//     RawFloat<double>::pow10_fast_path(22);   // 1e22, exact
//     integer_decode(1.0);                    // {1 << 52, -52, 1}
#pragma once

#include <bit>
#include <concepts>

#include "quon/core/primitive.hpp"

namespace quon::core::num {

// The kinds of float value, in this order.
enum class FpCategory : u8 { Nan, Infinite, Zero, Subnormal, Normal };

}  // namespace quon::core::num

namespace quon::core::num::dec2flt {

template <class F>
concept ParsableFloat = ::std::same_as<F, float> || ::std::same_as<F, double>;

// The integer parts of a float: value = sign * mantissa * 2^exponent.
struct IntegerDecoded {
  u64 mantissa;
  i16 exponent;
  i8 sign;  // 1 or -1
};

template <class F>
struct RawFloat;

template <>
struct RawFloat<double> {
  using Bits = u64;
  static constexpr i32 MANTISSA_EXPLICIT_BITS = 52;
  static constexpr i32 EXPONENT_BIAS = 1075;  // of the integer mantissa
  // Exact ties are possible only for decimal exponents in this range: 5^-q
  // must divide a 64-bit mantissa, and 5^q must fit 54 bits.
  static constexpr i32 MIN_EXPONENT_ROUND_TO_EVEN = -4;
  static constexpr i32 MAX_EXPONENT_ROUND_TO_EVEN = 23;
  // Exact powers of ten reach 10^22; with up to 15 more digits shifted into
  // the mantissa, the fast path covers exponents to 37.
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -22;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 22;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 37;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64(2) << MANTISSA_EXPLICIT_BITS;
  static constexpr i32 MINIMUM_EXPONENT = -1023;
  static constexpr i32 INFINITE_POWER = 0x7FF;
  // Any 64-bit mantissa times 10^q is below half the smallest subnormal for
  // smaller q, and above the largest float for larger q.
  static constexpr i32 SMALLEST_POWER_OF_TEN = -342;
  static constexpr i32 LARGEST_POWER_OF_TEN = 308;

  static constexpr double POW10[32] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // 10^i, exact, for 0 <= i <= 22.
  static double pow10_fast_path(usize i) { return POW10[i & 31]; }
  static double from_u64(u64 v) { return static_cast<double>(v); }
  static double from_u64_bits(u64 bits) { return ::std::bit_cast<double>(bits); }
  static double nan() { return __builtin_nan(""); }
  static double infinity() { return __builtin_inf(); }
};

template <>
struct RawFloat<float> {
  using Bits = u32;
  static constexpr i32 MANTISSA_EXPLICIT_BITS = 23;
  static constexpr i32 EXPONENT_BIAS = 150;
  static constexpr i32 MIN_EXPONENT_ROUND_TO_EVEN = -17;
  static constexpr i32 MAX_EXPONENT_ROUND_TO_EVEN = 10;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -10;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 10;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 17;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64(2) << MANTISSA_EXPLICIT_BITS;
  static constexpr i32 MINIMUM_EXPONENT = -127;
  static constexpr i32 INFINITE_POWER = 0xFF;
  static constexpr i32 SMALLEST_POWER_OF_TEN = -65;
  static constexpr i32 LARGEST_POWER_OF_TEN = 38;

  static constexpr float POW10[16] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  // 10^i, exact, for 0 <= i <= 10.
  static float pow10_fast_path(usize i) { return POW10[i & 15]; }
  static float from_u64(u64 v) { return static_cast<float>(v); }
  static float from_u64_bits(u64 bits) { return ::std::bit_cast<float>(static_cast<u32>(bits)); }
  static float nan() { return __builtin_nanf(""); }
  static float infinity() { return __builtin_inff(); }
};

// Mantissa, exponent and sign of a float's bits; zero gives mantissa 0.
template <ParsableFloat F>
constexpr IntegerDecoded integer_decode(F value) {
  using R = RawFloat<F>;
  constexpr i32 m = R::MANTISSA_EXPLICIT_BITS;
  u64 bits = ::std::bit_cast<typename R::Bits>(value);
  i8 sign = bits >> (sizeof(F) * 8 - 1) ? -1 : 1;
  i32 exponent = static_cast<i32>((bits >> m) & R::INFINITE_POWER);
  u64 fraction = bits & ((u64(1) << m) - 1);
  u64 mantissa = exponent == 0 ? fraction << 1 : fraction | (u64(1) << m);
  return {mantissa, static_cast<i16>(exponent - R::EXPONENT_BIAS), sign};
}

template <ParsableFloat F>
constexpr FpCategory classify(F value) {
  using R = RawFloat<F>;
  constexpr i32 m = R::MANTISSA_EXPLICIT_BITS;
  u64 bits = ::std::bit_cast<typename R::Bits>(value);
  u64 exponent = (bits >> m) & R::INFINITE_POWER;
  u64 fraction = bits & ((u64(1) << m) - 1);
  if (exponent == static_cast<u64>(R::INFINITE_POWER))
    return fraction == 0 ? FpCategory::Infinite : FpCategory::Nan;
  if (exponent == 0) return fraction == 0 ? FpCategory::Zero : FpCategory::Subnormal;
  return FpCategory::Normal;
}

}  // namespace quon::core::num::dec2flt
