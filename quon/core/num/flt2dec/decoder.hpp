// Part of quon/core/num/flt2dec.hpp: a float as an integer mantissa, a binary
// exponent and the half-distances to its neighbours.
#pragma once

#include <bit>
#include <concepts>

#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::num::flt2dec::decoder {

// A finite non-zero value mant * 2^exp whose rounding interval is
// [(mant - minus) * 2^exp, (mant + plus) * 2^exp]; the ends read back to the
// value only when `inclusive` (an even mantissa, as input rounds half to even).
struct Decoded {
  u64 mant;
  u64 minus;
  u64 plus;
  i16 exp;
  bool inclusive;
  constexpr bool operator==(const Decoded&) const = default;
};

struct FullDecoded {
  enum class Kind : u8 { Nan, Infinite, Zero, Finite };
  Kind kind;
  Decoded finite;  // meaningful for `Finite` only

  static constexpr FullDecoded of(Kind kind) { return {kind, {}}; }
  static constexpr FullDecoded of(Decoded d) { return {Kind::Finite, d}; }
  constexpr bool operator==(const FullDecoded&) const = default;
};

// The integer decoding of a float type's bits.
template <class F>
struct DecodableFloat;

template <>
struct DecodableFloat<double> {
  using Bits = u64;
  static constexpr int FRACTION_BITS = 52;
  static constexpr int EXPONENT_BITS = 11;
  static constexpr int EXPONENT_BIAS = 1075;  // bias plus fraction bits
  static constexpr double min_pos_norm_value() { return 2.2250738585072014e-308; }
};
template <>
struct DecodableFloat<float> {
  using Bits = u32;
  static constexpr int FRACTION_BITS = 23;
  static constexpr int EXPONENT_BITS = 8;
  static constexpr int EXPONENT_BIAS = 150;
  static constexpr float min_pos_norm_value() { return 1.17549435e-38f; }
};

template <class F>
concept Float = ::std::same_as<F, float> || ::std::same_as<F, double>;

// (negative, value): the sign bit, so -0.0 and a NaN with it set are negative.
struct DecodeResult {
  bool negative;
  FullDecoded full;
};

template <Float F>
constexpr DecodeResult decode(F v) {
  using D = DecodableFloat<F>;
  using Bits = typename D::Bits;
  constexpr Bits FRACTION_MASK = (Bits(1) << D::FRACTION_BITS) - 1;
  constexpr Bits EXPONENT_MASK = (Bits(1) << D::EXPONENT_BITS) - 1;
  Bits bits = ::std::bit_cast<Bits>(v);
  bool negative = bits >> (8 * sizeof(Bits) - 1);
  Bits fraction = bits & FRACTION_MASK;
  Bits biased = (bits >> D::FRACTION_BITS) & EXPONENT_MASK;
  using Kind = FullDecoded::Kind;
  if (biased == EXPONENT_MASK)
    return {negative, FullDecoded::of(fraction ? Kind::Nan : Kind::Infinite)};
  if (biased == 0 && fraction == 0) return {negative, FullDecoded::of(Kind::Zero)};
  if (biased == 0) {
    // Neighbours at mant -+ 2: the mantissa is doubled for subnormals.
    u64 mant = u64(fraction) << 1;
    return {negative, FullDecoded::of(Decoded{mant, 1, 1, static_cast<i16>(-D::EXPONENT_BIAS),
                                              (mant & 1) == 0})};
  }
  u64 mant = fraction | (u64(1) << D::FRACTION_BITS);
  i16 exp = static_cast<i16>(int(biased) - D::EXPONENT_BIAS);
  bool even = (mant & 1) == 0;
  if (fraction == 0) {
    // A power of two: its predecessor is half as far as its successor.
    return {negative, FullDecoded::of(Decoded{mant << 2, 1, 2, static_cast<i16>(exp - 2), even})};
  }
  return {negative, FullDecoded::of(Decoded{mant << 1, 1, 1, static_cast<i16>(exp - 1), even})};
}

}  // namespace quon::core::num::flt2dec::decoder

namespace quon::core::fmt {

template <>
struct Debug<core::num::flt2dec::decoder::Decoded> {
  static Result fmt(const core::num::flt2dec::decoder::Decoded& d, Formatter& f) {
    return f.debug_struct_field5_finish("Decoded", "mant", d.mant, "minus", d.minus, "plus", d.plus,
                                        "exp", d.exp, "inclusive", d.inclusive);
  }
};

template <>
struct Debug<core::num::flt2dec::decoder::FullDecoded> {
  static Result fmt(const core::num::flt2dec::decoder::FullDecoded& d, Formatter& f) {
    using Kind = core::num::flt2dec::decoder::FullDecoded::Kind;
    switch (d.kind) {
      case Kind::Nan: return f.write_str("Nan");
      case Kind::Infinite: return f.write_str("Infinite");
      case Kind::Zero: return f.write_str("Zero");
      case Kind::Finite: break;
    }
    return f.debug_tuple_field1_finish("Finite", d.finite);
  }
};

}  // namespace quon::core::fmt
