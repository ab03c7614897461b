// The pieces of float-to-decimal conversion: decoding, the sign, the digit
// layouts, rounding up, the estimators, the Grisu table and its scaling
// arithmetic, Dragon's powers of ten, and the strategies' own checks.
#include "quon/core/num/flt2dec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/num/random.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace flt2dec = quon::core::num::flt2dec;
namespace grisu = flt2dec::strategy::grisu;
namespace dragon = flt2dec::strategy::dragon;
using flt2dec::Decoded;
using flt2dec::FullDecoded;
using flt2dec::Part;
using flt2dec::Sign;
using quon::core::num::bignum::Big32x40;
using quon::core::num::diy_float::Fp;

namespace {

using num_test::Rng;

template <class T>
std::string debug(const T& v) {
  String s = format("{:?}"_f, v);
  return std::string(s.as_str().as_chars(), s.len());
}

// Goes through Formatted::write, so the length and writing code runs as well as the layout. The
// unwrap stops the test if the text needs more than 2048 bytes.
std::string render(Str sign, Slice<const Part> parts) {
  flt2dec::Formatted f{sign, parts};
  char out[2048];
  usize n = f.write(Slice<u8>::from_raw_parts(reinterpret_cast<u8*>(out), sizeof out)).unwrap();
  return std::string(out, n);
}

// The length comes from strlen, so the terminator is not part of the slice.
Slice<const u8> digits(const char* s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), strlen(s));
}

TEST(Decode, IntervalsOfEachKindOfValue) {
  using Kind = FullDecoded::Kind;
  // A finite want stands for mant * 2^exp, and the rounding interval reaches minus units below it
  // and plus units above it, in units of 2^exp. For 1.5 that is 3 * 2^52 * 2^-53 with one unit on
  // either side. The flag at the end says whether the interval's ends belong to it.
  struct Case {
    double v;
    bool negative;
    FullDecoded want;
  };
  // For 1.0 the unit is 2^-54. The lower neighbour is 2^-53 away and the upper one 2^-52, so the
  // halfway points lie 1 and 2 units off. The value after 1.0 has an odd mantissa, 2^52 + 1, and
  // so excludes its ends, because a tie would round to the even neighbour. The smallest subnormal
  // is expected as 2 * 2^-1075 with its ends included.
  const Case cases[] = {
      // Powers of two: the predecessor is half as far as the successor.
      {1.0, false, FullDecoded::of(Decoded{u64(1) << 54, 1, 2, -54, true})},
      {1.5, false, FullDecoded::of(Decoded{u64(3) << 52, 1, 1, -53, true})},
      {std::nextafter(1.0, 2.0), false,
       FullDecoded::of(Decoded{(u64(1) << 53) + 2, 1, 1, -53, false})},
      {-std::numeric_limits<double>::denorm_min(), true,
       FullDecoded::of(Decoded{2, 1, 1, -1075, true})},
      {std::numeric_limits<double>::min(), false,
       FullDecoded::of(Decoded{u64(1) << 54, 1, 2, -1076, true})},
      {std::numeric_limits<double>::max(), false,
       FullDecoded::of(Decoded{(u64(1) << 54) - 2, 1, 1, 970, false})},
      {-0.0, true, FullDecoded::of(Kind::Zero)},
      {-std::numeric_limits<double>::infinity(), true, FullDecoded::of(Kind::Infinite)},
      {-std::numeric_limits<double>::quiet_NaN(), true, FullDecoded::of(Kind::Nan)},
  };
  for (const Case& c : cases) {
    auto [negative, full] = flt2dec::decode(c.v);
    EXPECT_EQ(negative, c.negative) << c.v;
    EXPECT_EQ(full, c.want) << c.v;
  }
  EXPECT_EQ(flt2dec::decode(1.0f).full, FullDecoded::of(Decoded{u64(1) << 25, 1, 2, -25, true}));
  EXPECT_EQ(flt2dec::decode(std::numeric_limits<float>::denorm_min()).full,
            FullDecoded::of(Decoded{2, 1, 1, -150, true}));
  EXPECT_EQ(flt2dec::decode(0.1f).full, FullDecoded::of(Decoded{26843546, 1, 1, -28, false}));
}

TEST(Decode, Debug) {
  EXPECT_EQ(
      debug(flt2dec::decode(1.0).full),
      "Finite(Decoded { mant: 18014398509481984, minus: 1, plus: 2, exp: -54, inclusive: true })");
  EXPECT_EQ(debug(flt2dec::decode(0.0).full), "Zero");
  EXPECT_EQ(debug(flt2dec::decode(INFINITY).full), "Infinite");
  EXPECT_EQ(debug(flt2dec::decode(NAN).full), "Nan");
  // The two names are joined before comparing, so one check covers both.
  EXPECT_EQ(debug(Sign::Minus) + debug(Sign::MinusPlus), "MinusMinusPlus");
  EXPECT_EQ(debug(Fp{1, -2}), "Fp { f: 1, e: -2 }");
}

TEST(DetermineSign, NanIsNeverSigned) {
  FullDecoded nan = FullDecoded::of(FullDecoded::Kind::Nan);
  FullDecoded zero = FullDecoded::of(FullDecoded::Kind::Zero);
  auto s = [](Sign sign, FullDecoded d, bool neg) {
    Str t = flt2dec::determine_sign(sign, d, neg);
    return std::string(t.as_chars(), t.len());
  };
  // The bar keeps the two results apart, so a sign on either side would show up and could be
  // placed.
  EXPECT_EQ(s(Sign::MinusPlus, nan, true) + "|" + s(Sign::Minus, nan, true), "|");
  // Negative zero keeps its minus under both modes. Positive zero gets a plus only under
  // MinusPlus.
  EXPECT_EQ(s(Sign::Minus, zero, true) + s(Sign::Minus, zero, false), "-");
  EXPECT_EQ(s(Sign::MinusPlus, zero, true) + s(Sign::MinusPlus, zero, false), "-+");
}

// The digits are incremented in place and keep their length. Trailing nines turn into zeros and
// the digit before them goes up, as in 1299 to 1300. When all are nines, the buffer becomes 1 and
// zeros and the digit that no longer fits is returned: 999 becomes 100 plus '0', that is 1000.
// With no digits at all, the returned '1' is the whole result.
TEST(RoundUp, CarriesAndReportsTheNewDigit) {
  struct Case {
    const char* in;
    const char* out;
    char carry;  // 0 for none
  };
  const Case cases[] = {
      {"123", "124", 0}, {"1299", "1300", 0}, {"999", "100", '0'}, {"9", "1", '0'}, {"", "", '1'}};
  for (const Case& c : cases) {
    // A copy is needed because round_up writes into the buffer it is given.
    std::string d = c.in;
    Option<u8> carry =
        flt2dec::round_up(Slice<u8>::from_raw_parts(reinterpret_cast<u8*>(d.data()), d.size()));
    EXPECT_EQ(d, c.out);
    EXPECT_EQ(carry.is_some() ? char(carry.unwrap()) : 0, c.carry) << c.in;
  }
}

TEST(Layout, DecimalPlacesThePoint) {
  struct Case {
    const char* digits;
    i16 k;
    usize frac;
    const char* text;
    usize parts;
  };
  const Case cases[] = {
      {"123", -2, 0, "0.00123", 3}, {"123", -2, 8, "0.00123000", 4}, {"123", 0, 3, "0.123", 3},
      {"123", 0, 2, "0.123", 3},    {"123", 1, 0, "1.23", 3},        {"123", 1, 4, "1.2300", 4},
      {"123", 3, 0, "123", 2},      {"123", 5, 0, "12300", 2},       {"123", 3, 2, "123.00", 4},
  };
  for (const Case& c : cases) {
    Part parts[4];
    auto out = flt2dec::digits_to_dec_str(digits(c.digits), c.k, c.frac, parts);
    EXPECT_EQ(render("", out), c.text);
    // The number of parts is pinned along with the text. 123 with k = 3 fills two parts, just as
    // 12300 does.
    EXPECT_EQ(out.len(), c.parts) << c.text;
  }
  // This is 0.05 seen as parts: 48 and 46 are the bytes of "0.", then one zero, then 53 for the
  // digit 5.
  Part parts[4];
  EXPECT_EQ(debug(flt2dec::digits_to_dec_str(digits("5"), -1, 0, parts)),
            "[Copy([48, 46]), Zero(1), Copy([53])]");
}

// One digit goes before the point, so the printed exponent is k - 1: 12345 with k = 4 is 1.2345E3.
// min counts significant digits, not places, so 1 with min = 3 becomes 1.00e0.
TEST(Layout, ExponentPadsToTheDigitCount) {
  struct Case {
    const char* digits;
    i16 k;
    usize min;
    bool upper;
    const char* text;
  };
  const Case cases[] = {
      {"1", 1, 0, false, "1e0"},         {"1", 1, 3, false, "1.00e0"},
      {"12345", 4, 0, true, "1.2345E3"}, {"12345", 4, 7, false, "1.234500e3"},
      {"5", -323, 0, false, "5e-324"},   {"17", 309, 1, true, "1.7E308"},
  };
  for (const Case& c : cases) {
    Part parts[6];
    EXPECT_EQ(render("", flt2dec::digits_to_exp_str(digits(c.digits), c.k, c.min, c.upper, parts)),
              c.text);
  }
}

// The bounds apply to the exponent as it would be printed, with lo included and hi excluded. With
// -4 and 16, 1e-4 is still written as a decimal while 1e16 is not. Zero counts as exponent 0, so
// bounds starting at 1 turn it into 0e0.
TEST(Layout, ShortestWithDecimalBounds) {
  auto shortest = [](double v, i16 lo, i16 hi) {
    // Seventeen significant digits are enough to tell any two doubles apart, and the strategy
    // refuses a shorter buffer.
    u8 buf[17];
    Part parts[6];
    auto f = flt2dec::to_shortest_exp_str(grisu::format_shortest, v, Sign::Minus, lo, hi, false,
                                          buf, parts);
    return render(f.sign, f.parts);
  };
  EXPECT_EQ(shortest(1234.5, -4, 16), "1234.5");
  EXPECT_EQ(shortest(1e16, -4, 16), "1e16");
  EXPECT_EQ(shortest(1e-4, -4, 16), "0.0001");
  EXPECT_EQ(shortest(1e-5, -4, 16), "1e-5");
  EXPECT_EQ(shortest(0.0, -4, 16), "0");
  EXPECT_EQ(shortest(-0.0, 1, 16), "-0e0");
}

TEST(Layout, ExactRoundingToNothingKeepsTheSign) {
  u8 buf[1024];
  Part parts[6];
  auto fixed = [&](double v, usize frac) {
    auto f = flt2dec::to_exact_fixed_str(grisu::format_exact, v, Sign::MinusPlus, frac, buf, parts);
    return render(f.sign, f.parts);
  };
  EXPECT_EQ(fixed(-0.0001, 2), "-0.00");
  EXPECT_EQ(fixed(0.4, 0), "+0");
  // 0.5 is exactly half of the last place and goes to 0. Only something above half, such as 0.51,
  // goes up to 1.
  EXPECT_EQ(fixed(0.5, 0), "+0");
  EXPECT_EQ(fixed(0.51, 0), "+1");
  EXPECT_EQ(fixed(0.096, 1), "+0.1");
  // Here n is the count of significant digits, unlike frac above, which counts places after the
  // point.
  auto exp = [&](double v, usize n) {
    auto f = flt2dec::to_exact_exp_str(grisu::format_exact, v, Sign::Minus, n, true, buf, parts);
    return render(f.sign, f.parts);
  };
  EXPECT_EQ(exp(0.0, 1), "0E0");
  EXPECT_EQ(exp(0.0, 3), "0.00E0");
  // Rounding 9.99 to two digits carries out of the top. The result keeps two digits and the
  // exponent grows instead.
  EXPECT_EQ(exp(9.99, 2), "1.0E1");
  // Past the first seventeen digits, the output shows the exact value of the stored double, which
  // is not quite 10^300.
  EXPECT_EQ(exp(1e300, 30), "1.00000000000000005250476025520E300");
}

// 10^(k-1) < v <= 10^(k+1): the exponent, or one too small.
TEST(Estimates, ScalingFactorIsExactOrOneTooSmall) {
  // m * 2^e against 10^k, decided exactly.
  auto compare = [](u64 m, int e, int k) {
    // Both sides stay whole numbers: a negative exponent multiplies the opposite side instead of
    // dividing its own. For e = -3 and k = 2, m is compared with 8 * 100.
    Big32x40 lhs = Big32x40::from_u64(m), rhs = Big32x40::from_small(1);
    if (e >= 0)
      lhs.mul_pow2(usize(e));
    else
      rhs.mul_pow2(usize(-e));
    if (k >= 0)
      dragon::mul_pow10(rhs, usize(k));
    else
      dragon::mul_pow10(lhs, usize(-k));
    return lhs <=> rhs;
  };
  const u64 mants[] = {
      1, 2, 3, 10, (u64(1) << 53) - 1, u64(1) << 53, (u64(1) << 54) + 2, 0x1FFFFFFFFFFFFF};
  for (u64 m : mants) {
    for (int e = -1077; e <= 971; ++e) {
      i16 k = flt2dec::estimator::estimate_scaling_factor(m, i16(e));
      // The lower bound is strict and the upper one is not. For v = 1 the estimate may be 0 or -1,
      // but 1 fails because 10^0 is not below 1.
      bool ok = compare(m, e, k - 1) > 0 && compare(m, e, k + 1) <= 0;
      // One failure ends the test, since a wrong estimator could otherwise report thousands of
      // pairs.
      if (!ok) {
        ADD_FAILURE() << m << " * 2^" << e << ": " << k;
        return;
      }
    }
  }
}

TEST(Estimates, BufferLengthBoundsTheExactDigits) {
  // Negative exponents need far more room. 2^-n has about 0.7 * n significant digits, while 2^n
  // has about 0.3 * n, hence 828 bytes at -1077 against 324 at 971.
  EXPECT_EQ(flt2dec::estimate_max_buf_len(0), 21u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(-1077), 828u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(971), 324u);
  Rng rng{11};
  for (int i = 0; i < 300; ++i) {
    double v = num_test::random_finite_double(rng);
    auto d = flt2dec::decode(v).full;
    if (d.kind != FullDecoded::Kind::Finite) continue;
    char exact[1200];
    // No double has more than 767 significant digits, so 1101 of them show the value exactly,
    // followed by zeros.
    std::snprintf(exact, sizeof exact, "%.1100e", v);
    std::string digits;
    // Stopping at 'e' keeps the exponent's digits out of the count. The sign and the point are
    // skipped.
    for (const char* p = exact; *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits += *p;
    // Trailing zeros are padding from the long precision and would make the count too large. A
    // finite nonzero value always leaves at least one digit.
    digits.erase(digits.find_last_not_of('0') + 1);
    EXPECT_LE(digits.size(), flt2dec::estimate_max_buf_len(d.finite.exp)) << v;
  }
}

TEST(Grisu, CachedPowersCoverEveryWindow) {
  // Entry 40 can be checked by hand: 10^12 * 2^24 = 16777216000000000000, with exponent -24 to
  // undo the shift.
  const grisu::CachedPower& twelve = grisu::CACHED_POW10[40];
  EXPECT_EQ(twelve.k, 12);
  EXPECT_EQ(twelve.f, 16777216000000000000u);
  EXPECT_EQ(twelve.e, -24);
  // The windows the strategies ask for, over every normalized exponent.
  for (int e = -1138; e <= 960; ++e) {
    // Multiplying two Fp values adds their exponents plus 64, so this window puts the scaled
    // product's exponent between -60 and -32. For 1.0, normalized to 2^63 * 2^-63, it runs from
    // -61 to -33.
    i16 lo = i16(-60 - e - 64), hi = i16(-32 - e - 64);
    grisu::ScaledPower p = grisu::cached_power(lo, hi);
    ASSERT_TRUE(lo <= p.power.e && p.power.e <= hi) << e;
    // The table holds every eighth power starting at -308, so k leads back to its index: k = 4 is
    // entry 39.
    ASSERT_EQ(p.k, grisu::CACHED_POW10[(p.k + 308) / 8].k);
  }
  // 1.0 scaled: the power's k enters the exponent with its own sign.
  EXPECT_EQ(grisu::cached_power(-61, -33).k, 4);
  // A window beyond the last of the 81 entries must end in the index check.
  EXPECT_DEATH((void)grisu::cached_power(2000, 2030), "the len is 81 but the index is");
}

TEST(Grisu, MaxPow10NoMoreThan) {
  const u32 xs[] = {0, 9, 10, 99, 100, 999999999, 1000000000, 4294967295u};
  // No power of ten is as small as 0, so 0 shares the answer of 1 to 9: exponent 0 and power 1.
  const grisu::Pow10 want[] = {{0, 1},   {0, 1},         {1, 10},         {1, 10},
                               {2, 100}, {8, 100000000}, {9, 1000000000}, {9, 1000000000}};
  for (usize i = 0; i < 8; ++i) {
    grisu::Pow10 p = grisu::max_pow10_no_more_than(xs[i]);
    EXPECT_EQ(p.n, want[i].n) << xs[i];
    EXPECT_EQ(p.pow, want[i].pow) << xs[i];
  }
  // Against the plain search, around every power and at random.
  auto reference = [](u32 x) {
    // The search stops at 9 because 10^10 does not fit in 32 bits.
    u32 n = 0, pow = 1;
    while (n < 9 && u64(pow) * 10 <= x) ++n, pow *= 10;
    return grisu::Pow10{u8(n), pow};
  };
  Rng rng{14};
  for (u64 pow = 1; pow <= 1000000000; pow *= 10) {
    // The answer changes exactly at a power, so both neighbours are tried. The random shift varies
    // the bit length, so that small numbers turn up too. 5 * 10^9 is wrapped to 705032704 by the
    // u32 conversion, the same for both functions.
    for (u64 x : {pow - 1, pow, pow + 1, pow * 5, u64(rng.next() >> (32 + rng.below(32)))}) {
      grisu::Pow10 got = grisu::max_pow10_no_more_than(u32(x)), want = reference(u32(x));
      EXPECT_TRUE(got.n == want.n && got.pow == want.pow) << x;
    }
  }
}

TEST(Fp, MulIsTheRoundedHighHalf) {
  Rng rng{12};
  for (int i = 0; i < 10000; ++i) {
    u64 a = rng.next(), b = rng.next();
    Fp p = Fp{a, -3}.mul(Fp{b, 7});
    // Adding 2^63 before dropping the low 64 bits rounds to nearest, with a half going up. The 64
    // dropped bits reappear in the exponent.
    EXPECT_EQ(p.f, u64((u128(a) * b + (u128(1) << 63)) >> 64));
    EXPECT_EQ(p.e, -3 + 7 + 64);
    u64 m = rng.next() >> rng.below(64);
    // Zero has no leading one bit to move to the top, so it cannot be normalized.
    if (m == 0) continue;
    Fp n = Fp{m, 0}.normalize();
    // The shifts by 32, 16, 8, 4, 2 and 1 of the plain method.
    Fp slow{m, 0};
    // Each step shifts only if that many top bits are clear. For m = 1 all six steps apply, 63 in
    // total, giving 2^63 with exponent -63.
    for (int shift : {32, 16, 8, 4, 2, 1}) {
      if (slow.f >> (64 - shift) == 0) slow = Fp{slow.f << shift, i16(slow.e - shift)};
    }
    EXPECT_EQ(n, slow);
    EXPECT_EQ((Fp{m, 0}.normalize_to(i16(n.e))), n);
  }
  // normalize_to can only lower the exponent, since raising it would mean dropping low bits.
  EXPECT_DEATH((void)(Fp{1, 0}.normalize_to(1)), "'assertion failed: edelta >= 0'");
  // Bit 63 is already set here, so shifting by one would lose it, and the check on the shifted
  // value fails.
  EXPECT_DEATH((void)(Fp{u64(1) << 63, 0}.normalize_to(-1)),
               "assertion failed: `\\(left == right\\)`");
}

TEST(Dragon, PowersOfTenMatchRepeatedMultiplication) {
  // Starting from 7 rather than 1 shows that the value already held is multiplied, not replaced.
  // At the top of each round slow is 7 * 10^n.
  Big32x40 slow = Big32x40::from_small(7);
  for (usize n = 0; n <= 360; ++n) {
    Big32x40 fast = Big32x40::from_small(7);
    ASSERT_EQ(dragon::mul_pow10(fast, n), slow) << n;
    slow.mul_small(10);
  }
  // Built by 256 single steps, so the stored digits of 10^256 are checked without relying on
  // mul_pow10.
  Big32x40 p256 = Big32x40::from_small(1);
  for (int i = 0; i < 256; ++i) p256.mul_small(10);
  EXPECT_EQ(Big32x40::from_small(1).mul_digits(dragon::POW10TO256.slice()), p256);
}

TEST(Strategies, ShortestAgreeOnValuesGrisuDeclines) {
  // Grisu declines a small share of values; the fallback gives Dragon's digits.
  Rng rng{13};
  int declined = 0;
  // The search ends after 20 declined values or 20000 tries, whichever comes first.
  for (int i = 0; i < 20000 && declined < 20; ++i) {
    auto d = flt2dec::decode(num_test::random_finite_double(rng)).full;
    if (d.kind != FullDecoded::Kind::Finite) continue;
    // Two buffers keep one strategy's digits from overwriting the other's before they are
    // compared.
    u8 a[17], b[17];
    if (grisu::format_shortest_opt(d.finite, a).is_some()) continue;
    ++declined;
    flt2dec::Digits g = grisu::format_shortest(d.finite, a),
                    s = dragon::format_shortest(d.finite, b);
    EXPECT_TRUE(g.digits == s.digits && g.k == s.k);
  }
  // Without a declined value the comparison above would never run and the test would pass without
  // testing anything.
  EXPECT_GT(declined, 0);
}

TEST(Strategies, AssertTheirPreconditions) {
  u8 buf[17];
  Decoded d{2, 1, 1, 0, true};
  // The expected message is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH((void)grisu::format_shortest_opt(d, Slice<u8>(buf).slice_to(16)),
               "'assertion failed: buf.len\\(\\) >= MAX_SIG_DIGITS'");
  // 2^61 + 1 is over the limit, which leaves the top bits of the 64-bit mantissa free for the
  // interval's upper end.
  EXPECT_DEATH((void)grisu::format_shortest_opt(Decoded{u64(1) << 61, 1, 1, 0, true}, buf),
               "'assertion failed: d.mant \\+ d.plus < \\(1 << 61\\)'");
  EXPECT_DEATH((void)dragon::format_shortest(Decoded{2, 0, 1, 0, true}, buf),
               "'assertion failed: d.minus > 0'");
  EXPECT_DEATH((void)grisu::format_exact_opt(d, Slice<u8>(), -32768),
               "'assertion failed: !buf.is_empty\\(\\)'");
  Part parts[4];
  // The layouts expect a nonzero first digit, because k is counted from it.
  EXPECT_DEATH((void)flt2dec::digits_to_dec_str(digits("05"), 1, 0, parts),
               "'assertion failed: buf\\[0\\] > b'0''");
  // parts has four slots, enough for the decimal layout but not for the exponent one.
  EXPECT_DEATH((void)flt2dec::digits_to_exp_str(digits("5"), 1, 0, false, parts),
               "'assertion failed: parts.len\\(\\) >= 6'");
  u8 big[1024];
  Part six[6];
  EXPECT_DEATH(
      (void)flt2dec::to_exact_exp_str(grisu::format_exact, 1.0, Sign::Minus, 0, false, big, six),
      "'assertion failed: ndigits > 0'");
  // The 100-byte buffer is refused even though just two places are asked for.
  EXPECT_DEATH((void)flt2dec::to_exact_fixed_str(grisu::format_exact, 1e-300, Sign::Minus, 2,
                                                 Slice<u8>(big).slice_to(100), parts),
               "'assertion failed: buf.len\\(\\) >= maxlen'");
  EXPECT_DEATH((void)flt2dec::to_shortest_exp_str(grisu::format_shortest, 1.0, Sign::Minus, 2, 1,
                                                  false, buf, six),
               "'assertion failed: dec_bounds.0 <= dec_bounds.1'");
}

}  // namespace
