// `Fp`: a 64-bit mantissa with a binary exponent, the number type of Grisu.
//
//     Fp a{1ull << 63, -63};             // 1.0
//     Fp b = Fp{3, 0}.normalize();       // {0xC000000000000000, -62}
//     Fp c = a.mul(b);                   // 3.0, rounded high half
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::num::diy_float {

// The value f * 2^e.
struct Fp {
  u64 f;
  i16 e;

  // The rounded high 64 bits of the 128-bit product.
  constexpr Fp mul(Fp other) const {
    constexpr u64 MASK = 0xFFFF'FFFF;
    u64 a = f >> 32, b = f & MASK, c = other.f >> 32, d = other.f & MASK;
    u64 ac = a * c, bc = b * c, ad = a * d, bd = b * d;
    u64 tmp = (bd >> 32) + (ad & MASK) + (bc & MASK) + (1ull << 31);
    return Fp{ac + (ad >> 32) + (bc >> 32) + (tmp >> 32), static_cast<i16>(e + other.e + 64)};
  }

  // Shifted left until the top bit is set (zero shifts by 63 and stays zero).
  constexpr Fp normalize() const {
    int shift = f == 0 ? 63 : __builtin_clzll(f);
    return Fp{f << shift, static_cast<i16>(e - shift)};
  }

  // The same value with exponent `to`. Panics: `to` is above `e`, or the
  // shift would lose bits.
  constexpr Fp normalize_to(i16 to, Location loc = {}) const {
    int edelta = e - to;
    if (edelta < 0) panicking::assertion::failed<"edelta >= 0">(loc);
    u64 shifted = edelta >= 64 ? 0 : f << edelta;
    u64 back = edelta >= 64 ? 0 : shifted >> edelta;
    if (back != f) panicking::assert_failed(panicking::AssertKind::Eq, back, f, nullptr, loc);
    return Fp{shifted, to};
  }

  constexpr bool operator==(const Fp&) const = default;
};

}  // namespace quon::core::num::diy_float

namespace quon::core::fmt {
template <>
struct Debug<core::num::diy_float::Fp> {
  static Result fmt(const core::num::diy_float::Fp& v, Formatter& f) {
    return f.debug_struct_field2_finish("Fp", "f", v.f, "e", v.e);
  }
};
}  // namespace quon::core::fmt
