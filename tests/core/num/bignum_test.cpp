// The fixed-size big integers: every operation against native arithmetic,
// the capacity limits on the small instance, and the Debug form.
#include "quon/core/num/bignum.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/num/random.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace bignum = quon::core::num::bignum;
using bignum::Big32x40;
using bignum::tests::Big8x3;

namespace {

using num_test::Rng;

template <class B>
std::string debug(const B& b) {
  String s = format("{:?}"_f, b);
  return std::string(s.as_str().as_chars(), s.len());
}

// The value of the used digits.
template <class B>
u128 value(const B& b) {
  // Starts at the most significant digit, shifting what it has before adding the next: 8-bit
  // digits 3, 2, 1 give 0x010203. An empty number gives 0. The value must fit 128 bits, or its top
  // digits are shifted out.
  u128 v = 0;
  auto d = b.digits();
  for (usize i = d.len(); i-- > 0;) v = (v << B::BITS) | d.as_ptr()[i];
  return v;
}

// from_u64 takes just 64 bits, so the high half is loaded first, moved up, and the low half added.
Big32x40 big(u128 v) {
  Big32x40 x = Big32x40::from_u64(static_cast<u64>(v >> 64));
  x.mul_pow2(64);
  x.add(Big32x40::from_u64(static_cast<u64>(v)));
  return x;
}

TEST(FullOps, DoubleWidthResults) {
  using bignum::DivRem;
  using bignum::MulAdd;
  // The largest operands still fit two digits: 255 * 255 + 255 + 255 is 65535, high digit 255 and
  // low digit 255.
  EXPECT_EQ(bignum::full_mul_add<u8>(255, 255, 255, 255), (MulAdd<u8>{255, 255}));
  EXPECT_EQ(bignum::full_mul_add<u16>(0x1234, 0x10, 1, 2), (MulAdd<u16>{0x1, 0x2343}));
  EXPECT_EQ(bignum::full_mul_add<u32>(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
            (MulAdd<u32>{0xFFFFFFFF, 0xFFFFFFFF}));
  // The arguments are low digit, divisor, high digit: 0x0F34 / 0x10 is 0xF3, remainder 4. The high
  // digit is below the divisor, which keeps the quotient within one digit.
  EXPECT_EQ(bignum::full_div_rem<u8>(0x34, 0x10, 0x0F), (DivRem<u8>{0xF3, 4}));
  EXPECT_EQ(bignum::full_div_rem<u32>(5, 7, 6), (DivRem<u32>{0xDB6DB6DC, 1}));
  EXPECT_DEATH((void)bignum::full_div_rem<u16>(1, 0, 0), "'attempt to divide by zero'");
}

TEST(FromU64, SizeIsOnePastTheHighestNonZeroDigit) {
  // The mantissa of 1.0 in Dragon: its low digit is zero.
  Big32x40 one = Big32x40::from_u64(u64(1) << 54);
  EXPECT_EQ(one.size(), 2u);
  EXPECT_EQ(value(one), u128(1) << 54);
  // Zero has no digits when made by from_u64, but one when made by from_small, so size can't serve
  // as a test for zero.
  EXPECT_EQ(Big32x40::from_u64(0).size(), 0u);
  EXPECT_EQ(Big32x40::from_u64(~u64(0)).size(), 2u);
  EXPECT_EQ(Big8x3::from_u64(0x10000).size(), 3u);
  EXPECT_EQ(Big8x3::from_small(0).size(), 1u);
  // Bit 24 needs a fourth 8-bit digit, one past the capacity of 3.
  EXPECT_DEATH((void)Big8x3::from_u64(0x1000000), "the len is 3 but the index is 3");
}

TEST(Bignum, OperationsAgreeWithNativeArithmetic) {
  Rng rng{7};
  for (int i = 0; i < 3000; ++i) {
    // The random right shift varies the bit length, so that small and one-digit values occur
    // beside full 64-bit ones.
    u64 a = rng.next() >> rng.below(64), b = rng.next() >> rng.below(64);
    u32 small = static_cast<u32>(rng.next() >> rng.below(32));
    Big32x40 x = Big32x40::from_u64(a), y = Big32x40::from_u64(b);
    // Operations change the number in place and return it, hence the clone in front of each one.
    EXPECT_EQ(value(x.clone().add(y)), u128(a) + b);
    EXPECT_EQ(value(x.clone().add_small(small)), u128(a) + small);
    EXPECT_EQ(value(x.clone().mul_small(small)), u128(a) * small);
    EXPECT_EQ(value(x.clone().mul_digits(y.digits())), u128(a) * b);
    usize shift = rng.below(64);
    EXPECT_EQ(value(x.clone().mul_pow2(shift)), u128(a) << shift);
    // With exponents up to 26 the power stays below 2^61, and a below 2^60 keeps the native
    // product within 128 bits.
    usize e = rng.below(27);
    u128 p5 = 1;
    for (usize k = 0; k < e; ++k) p5 *= 5;
    if (a < (u64(1) << 60)) EXPECT_EQ(value(x.clone().mul_pow5(e)), u128(a) * p5);
    EXPECT_EQ(x < y, a < b);
    EXPECT_EQ(x == y, a == b);
    // sub panics on a negative result, so only ordered pairs are tried.
    if (a >= b) EXPECT_EQ(value(x.clone().sub(y)), u128(a - b));
    if (small != 0) {
      // The quotient replaces the number itself while the remainder is returned, so a copy is
      // divided.
      Big32x40 q = x.clone();
      EXPECT_EQ(q.div_rem_small(small), a % small);
      EXPECT_EQ(value(q), a / small);
    }
    if (b != 0) {
      // Multiplying by 2^32 + 1 makes the dividend up to four digits long, beyond what from_u64
      // can build, yet it still fits u128 for the native check.
      Big32x40 wide = big(u128(a) * 0x1'0000'0001 + small), q, r;
      wide.div_rem(y, q, r);
      EXPECT_EQ(value(q), (u128(a) * 0x1'0000'0001 + small) / b);
      EXPECT_EQ(value(r), (u128(a) * 0x1'0000'0001 + small) % b);
    }
    // __builtin_clzll is undefined for 0, so that case is split off. For 5 it gives 61, hence 3
    // bits.
    EXPECT_EQ(x.bit_length(), a == 0 ? 0u : 64u - __builtin_clzll(a));
    usize bit = rng.below(64);
    EXPECT_EQ(x.get_bit(bit), (a >> bit) & 1);
    EXPECT_EQ(x.is_zero(), a == 0);
  }
}

TEST(Bignum, ComparisonAndEqualityIgnoreUnusedSize) {
  Big32x40 x = Big32x40::from_u64(u64(1) << 40);
  x.sub(Big32x40::from_u64(u64(1) << 40));  // zero, size 2
  EXPECT_EQ(x.size(), 2u);
  EXPECT_TRUE(x.is_zero());
  EXPECT_EQ(x, Big32x40::from_u64(0));
  EXPECT_TRUE(x < Big32x40::from_small(1));
  EXPECT_EQ(x.bit_length(), 0u);
  // A shift by 100 is three whole digits and 4 bits. The two zero digits are kept, and no carry
  // adds a sixth.
  EXPECT_EQ(x.mul_pow2(100).size(), 2u + 3u);
}

TEST(Bignum, LargeValuesKeepEveryDigit) {
  // 2^1279, the top bit of the capacity, then divided back down.
  Big32x40 x = Big32x40::from_small(1);
  // 1279 is 39 * 32 + 31, the highest bit of the fortieth digit.
  x.mul_pow2(1279);
  EXPECT_EQ(x.size(), 40u);
  EXPECT_EQ(x.bit_length(), 1280u);
  Big32x40 d = Big32x40::from_small(1), q, r;
  d.mul_pow2(1200);
  x.div_rem(d, q, r);
  EXPECT_EQ(value(q), u128(1) << 79);
  EXPECT_TRUE(r.is_zero());
  Big32x40 p = Big32x40::from_small(1);
  p.mul_pow5(500);  // 5^500 < 2^1161
  Big32x40 back = p.clone();
  // 5^500 is too large for `value`, so it is checked by dividing back: 500 divisions without
  // remainder must end at 1.
  for (int i = 0; i < 500; ++i) EXPECT_EQ(back.div_rem_small(5), 0u);
  EXPECT_EQ(value(back), 1u);
}

TEST(Bignum, CapacityAndArgumentPanics) {
  // All 24 bits are set, so a carry out of the top digit has nowhere to go.
  Big8x3 max = Big8x3::from_u64(0xFFFFFF);
  EXPECT_EQ(value(Big8x3::from_u64(0xFFFFFE).add(Big8x3::from_small(1))), 0xFFFFFFu);
  EXPECT_DEATH((void)max.clone().add(Big8x3::from_small(1)), "the len is 3 but the index is 3");
  EXPECT_DEATH((void)max.clone().add_small(1), "the len is 3 but the index is 3");
  EXPECT_DEATH((void)max.clone().mul_small(2), "the len is 3 but the index is 3");
  EXPECT_DEATH((void)max.clone().mul_pow2(1), "the len is 3 but the index is 3");
  // Moving by whole digits has its own check, made on the digit count, so the message differs from
  // that of a carried bit.
  EXPECT_DEATH((void)Big8x3::from_small(1).mul_pow2(24), "'assertion failed: digits < 3'");
  EXPECT_DEATH((void)Big32x40::from_small(1).mul_pow2(1280), "'assertion failed: digits < 40'");
  EXPECT_DEATH((void)Big8x3::from_small(1).sub(Big8x3::from_small(2)),
               "'assertion failed: noborrow'");
  EXPECT_DEATH((void)Big8x3::from_small(1).div_rem_small(0), "'assertion failed: other > 0'");
  Big8x3 q, r;
  EXPECT_DEATH(Big8x3::from_small(1).div_rem(Big8x3::from_u64(0), q, r),
               "'assertion failed: !d.is_zero\\(\\)'");
  // The small instance multiplies by 5^3 per step.
  EXPECT_EQ(value(Big8x3::from_small(1).mul_pow5(7)), 78125u);
}

TEST(Bignum, Debug) {
  EXPECT_EQ(debug(Big32x40::from_u64(0)), "0x0");
  // The top digit is printed without leading zeros, while lower ones are padded to full width,
  // eight hex places here and two for 8-bit digits.
  EXPECT_EQ(debug(Big32x40::from_u64(u64(1) << 32)), "0x1_00000000");
  EXPECT_EQ(debug(Big32x40::from_u64(0xABCDEF0123456789)), "0xabcdef01_23456789");
  EXPECT_EQ(debug(Big8x3::from_u64(0x10203)), "0x1_02_03");
  EXPECT_EQ(debug(Big8x3::from_small(0xFE)), "0xfe");
}

}  // namespace
