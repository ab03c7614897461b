/*
 * Tests Duration, a count of whole seconds plus nanoseconds below one billion, from construction
 * through arithmetic and float conversion to its Debug text. Most cases go through
 * expect_duration, which compares the two parts, and sit at the edges where a carry, a borrow or
 * an overflow occurs. Checked operations are expected to return none at the limits, while the
 * operators must panic with a fixed message. Float conversion is compared both with hand-picked
 * values and with reference_nanos, which computes the rounded count in wider arithmetic.
 */
#include "quon/core/time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::Duration;
using quon::core::time::TryFromFloatSecsError;
using quon::core::time::TryFromFloatSecsErrorKind;

namespace {

constexpr u64 U64_MAX = ~u64(0);

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// Compares the parts separately, so a failure shows which one is off and a nanosecond count that
// was not carried cannot pass.
void expect_duration(Duration d, u64 secs, u32 nanos) {
  EXPECT_EQ(d.as_secs(), secs);
  EXPECT_EQ(d.subsec_nanos(), nanos);
}

TEST(Duration, NewCarriesWholeSecondsOutOfNanos) {
  // 2'000'000'001 ns hold two whole seconds, so 5 becomes 7 and 1 ns is left.
  expect_duration(Duration::make(5, 2'000'000'001), 7, 1);
  expect_duration(Duration::make(U64_MAX, 999'999'999), U64_MAX, 999'999'999);
  // The three carried seconds land exactly on U64_MAX, which is still valid.
  expect_duration(Duration::make(U64_MAX - 3, 3'999'999'999u), U64_MAX, 999'999'999);
  EXPECT_EQ(Duration::make(U64_MAX, 999'999'999), Duration::MAX);
  // One nanosecond more than MAX carries a second that no longer fits.
  EXPECT_DEATH((void)Duration::make(U64_MAX, 1'000'000'000), "'overflow in Duration::new'");
}

TEST(Duration, UnitConstructorsAndAccessors) {
  expect_duration(Duration::from_millis(1500), 1, 500'000'000);
  expect_duration(Duration::from_micros(2'000'001), 2, 1000);
  // The 20 digits of U64_MAX split after the eleventh: 18'446'744'073 seconds and 709'551'615 ns.
  expect_duration(Duration::from_nanos(U64_MAX), 18'446'744'073, 709'551'615);
  // U64_MAX leaves 615 when divided by 1000, and 615 ms are 615'000'000 ns.
  expect_duration(Duration::from_millis(U64_MAX), U64_MAX / 1000, 615'000'000);
  Duration d = Duration::make(3, 123'456'789);
  // The subsec accessors truncate and leave out the seconds, while the as_ forms below include
  // them: 123 against 3 * 1000 + 123.
  EXPECT_EQ(d.subsec_millis(), 123u);
  EXPECT_EQ(d.subsec_micros(), 123'456u);
  EXPECT_EQ(d.as_millis(), u128(3123));
  EXPECT_EQ(d.as_micros(), u128(3'123'456));
  EXPECT_EQ(d.as_nanos(), u128(3'123'456'789));
  // The total is far beyond 64 bits, hence the u128 on both sides.
  EXPECT_EQ(Duration::MAX.as_nanos(), u128(U64_MAX) * 1'000'000'000 + 999'999'999);
  EXPECT_DOUBLE_EQ(Duration::from_millis(2500).as_secs_f64(), 2.5);
  EXPECT_TRUE(Duration::ZERO.is_zero());
  EXPECT_FALSE(Duration::from_nanos(1).is_zero());
}

TEST(Duration, OrderIsSecondsThenNanos) {
  EXPECT_LT(Duration::make(1, 999'999'999), Duration::make(2, 0));
  EXPECT_LT(Duration::make(2, 0), Duration::make(2, 1));
  EXPECT_EQ(Duration::from_millis(1000), Duration::from_secs(1));
}

TEST(Duration, Arithmetic) {
  expect_duration(Duration::make(1, 600'000'000) + Duration::make(0, 500'000'000), 2, 100'000'000);
  // A second is borrowed: 1'100'000'000 - 200'000'000 leaves 900'000'000 ns and no seconds.
  expect_duration(Duration::make(1, 100'000'000) - Duration::make(0, 200'000'000), 0, 900'000'000);
  expect_duration(Duration::make(1, 500'000'000) * 3, 4, 500'000'000);
  expect_duration(3u * Duration::make(1, 500'000'000), 4, 500'000'000);
  expect_duration(Duration::from_secs(1) / 3, 0, 333'333'333);
  // The odd second left by 7 / 2 becomes 500'000'000 ns; the half nanosecond is dropped.
  expect_duration(Duration::make(7, 1) / 2, 3, 500'000'000);
  // Nanosecond products carry into seconds.
  expect_duration(Duration::make(0, 999'999'999) * 0xFFFF'FFFFu, 4'294'967'290, 705'032'705);
  // 2^64 - 1 is (2^32 - 1) * (2^32 + 1), so the seconds divide evenly, and 999'999'999 ns is less
  // than the divisor.
  expect_duration(Duration::MAX / 0xFFFF'FFFFu, 4'294'967'297, 0);
  // U64_MAX is odd, so the spare second adds 500'000'000 ns to the 499'999'999 from halving the
  // nanoseconds.
  expect_duration(Duration::MAX / 2, U64_MAX / 2, 999'999'999);
  expect_duration(Duration::make(10, 1) / 3, 3, 333'333'333);

  // The steps run 10 s, 10.5 s, 9.5 s, 19 s and finally 4.75 s.
  Duration d = Duration::from_secs(10);
  d += Duration::from_millis(500);
  d -= Duration::from_secs(1);
  d *= 2;
  d /= 4;
  expect_duration(d, 4, 750'000'000);
}

TEST(Duration, CheckedFormsReturnNoneAtTheLimits) {
  Duration one_ns = Duration::from_nanos(1);
  // The seconds do not overflow by themselves here; the carry from the nanoseconds does it.
  EXPECT_TRUE(Duration::MAX.checked_add(one_ns).is_none());
  EXPECT_TRUE(Duration::make(U64_MAX, 0).checked_add(Duration::from_secs(1)).is_none());
  // A carry that ends exactly at U64_MAX seconds must still succeed.
  EXPECT_EQ(Duration::make(U64_MAX - 1, 999'999'999).checked_add(one_ns),
            Option<Duration>(Some(Duration::from_secs(U64_MAX))));
  EXPECT_TRUE(Duration::ZERO.checked_sub(one_ns).is_none());
  // The seconds are equal, so the missing nanosecond has no second to borrow from.
  EXPECT_TRUE(Duration::from_secs(1).checked_sub(Duration::make(1, 1)).is_none());
  EXPECT_EQ(Duration::from_secs(1).checked_sub(one_ns),
            Option<Duration>(Some(Duration::make(0, 999'999'999))));
  EXPECT_TRUE(Duration::MAX.checked_mul(2).is_none());
  EXPECT_TRUE(Duration::make(U64_MAX, 500'000'000).checked_mul(1).is_some());
  // Twice U64_MAX / 2 is U64_MAX - 1, and the two half seconds carry the last one, so the product
  // just fits.
  EXPECT_EQ(Duration::make(U64_MAX / 2, 500'000'000).checked_mul(2),
            Option<Duration>(Some(Duration::from_secs(U64_MAX))));
  // U64_MAX / 2 + 1 is 2^63, and doubling it gives 2^64, one too many.
  EXPECT_TRUE(Duration::from_secs(U64_MAX / 2 + 1).checked_mul(2).is_none());
  EXPECT_TRUE(Duration::from_secs(1).checked_div(0).is_none());
  EXPECT_EQ(Duration::MAX.checked_div(1), Option<Duration>(Some(Duration::MAX)));
}

TEST(DurationDeathTest, OperatorsPanicWithTheirMessages) {
  Duration one_ns = Duration::from_nanos(1);
  EXPECT_DEATH((void)(Duration::MAX + one_ns), "'overflow when adding durations'");
  EXPECT_DEATH((void)(Duration::ZERO - one_ns), "'overflow when subtracting durations'");
  EXPECT_DEATH((void)(Duration::MAX * 2), "'overflow when multiplying duration by scalar'");
  EXPECT_DEATH((void)(Duration::from_secs(1) / 0),
               "'divide by zero error when dividing duration by scalar'");
  // The compound operator must panic with the same text as the plain one. The pattern also fixes
  // the reported location to the library's source file, with line and column left open.
  EXPECT_DEATH(
      {
        Duration d = Duration::MAX;
        d += one_ns;
      },
      "'overflow when adding durations', quon/core/time\\.cpp:[0-9]+:[0-9]+");
}

TEST(Duration, FloatSecondsAtAndBeyondTheLimits) {
  using Kind = TryFromFloatSecsErrorKind;
  struct Case {
    double secs;
    u64 want_secs;
    u32 want_nanos;
  };
  // Negative zero counts as zero despite its sign. The two ties go in opposite directions,
  // 976562.5 down and 2929687.5 up, so neither rounding half up nor rounding half down would pass
  // both.
  const Case ok[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {1.5, 1, 500'000'000},
      {1e-20, 0, 0},
      {4.9e-324, 0, 0},                                    // the smallest subnormal
      {0.999e-9, 0, 1},                                    // rounds up to one nanosecond
      {0.9999999999, 1, 0},                                // rounding carries into the seconds
      {std::ldexp(1.0, -10), 0, 976'562},                  // 976562.5 ns: ties go to even
      {std::ldexp(3.0, -10), 0, 2'929'688},                // 2929687.5 ns
      {18446744073709549568.0, 18446744073709549568u, 0},  // the largest below 2^64
  };
  for (const Case& c : ok) {
    SCOPED_TRACE(c.secs);
    auto r = Duration::try_from_secs_f64(c.secs);
    // Must be fatal, because the unwrap below needs a value.
    ASSERT_TRUE(r.is_ok());
    expect_duration(r.unwrap(), c.want_secs, c.want_nanos);
  }
  auto fails = [](double secs) { return Duration::try_from_secs_f64(secs).unwrap_err().kind(); };
  // Rounding would turn this into zero nanoseconds, yet it must still be refused as negative.
  EXPECT_EQ(fails(-1e-300), Kind::Negative);
  EXPECT_EQ(fails(-5.0), Kind::Negative);
  // Negative infinity is reported by its sign, not by its size.
  EXPECT_EQ(fails(-INFINITY), Kind::Negative);
  // This is 2^64, the next double after the largest accepted value above.
  EXPECT_EQ(fails(18446744073709551616.0), Kind::OverflowOrNan);
  EXPECT_EQ(fails(INFINITY), Kind::OverflowOrNan);
  EXPECT_EQ(fails(NAN), Kind::OverflowOrNan);
  // The sign of a NaN must not turn the error into Negative.
  EXPECT_EQ(fails(-NAN), Kind::OverflowOrNan);

  // The float nearest 2.7 is about 2.7000000477, and its excess shows up as 48 ns.
  expect_duration(Duration::try_from_secs_f32(2.7f).unwrap(), 2, 700'000'048);
  // Floats of this size are 2048 apart, so 3e10f is really 30'000'001'024.
  expect_duration(Duration::try_from_secs_f32(3e10f).unwrap(), 30'000'001'024, 0);
  // The literal is below 2^64, but the nearest float is 2^64 itself.
  EXPECT_EQ(Duration::try_from_secs_f32(1.8446744e19f).unwrap_err().kind(), Kind::OverflowOrNan);
  EXPECT_EQ(Duration::try_from_secs_f32(-0.5f).unwrap_err().kind(), Kind::Negative);
  expect_duration(Duration::from_secs_f32(0.25f), 0, 250'000'000);
  expect_duration(Duration::from_secs_f64(2.5), 2, 500'000'000);
}

// Exact reference: a binary128 product of the fraction and 10^9 is exact for
// every double, so rounding it by hand gives the correctly rounded count.
u128 reference_nanos(double secs) {
  // The cast drops the fraction and is defined just for values from 0 up to, but not including,
  // 2^64, which callers must respect.
  __float128 whole = __float128(u64(secs));
  __float128 scaled = (__float128(secs) - whole) * 1'000'000'000;
  u128 q = u128(scaled);
  __float128 rest = scaled - __float128(q);
  // Rounds half to even: q goes up when the rest is over one half, or exactly one half with q odd.
  if (rest > __float128(0.5) || (rest == __float128(0.5) && (q & 1) != 0)) q += 1;
  // If q was rounded up to 10^9, the plain sum carries it into the seconds.
  return u128(u64(secs)) * 1'000'000'000 + q;
}

TEST(Duration, FloatSecondsRoundLikeAnExactReference) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  // Shifting by 11 keeps 53 bits, the precision of a double, and dividing by 2^53 gives a fraction
  // below 1. Scaled by at most 2^60, the value stays within the range of u64 and is never
  // negative, so the unwrap below is expected to succeed.
  for (int i = 0; i < 200000; ++i) {
    // Random bits with exponents from 2^-40 to 2^60.
    double secs = std::ldexp(double(rng() >> 11) / double(u64(1) << 53), int(rng() % 101) - 40);
    SCOPED_TRACE(secs);
    // Stops at the first mismatch instead of reporting up to 200000 of them.
    ASSERT_EQ(Duration::try_from_secs_f64(secs).unwrap().as_nanos(), reference_nanos(secs));
  }
}

TEST(Duration, FloatErrorForms) {
  TryFromFloatSecsError negative(TryFromFloatSecsErrorKind::Negative);
  TryFromFloatSecsError overflow(TryFromFloatSecsErrorKind::OverflowOrNan);
  EXPECT_EQ(text(format("{:?}"_f, negative)), "TryFromFloatSecsError { kind: Negative }");
  EXPECT_EQ(text(format("{:?}"_f, overflow)), "TryFromFloatSecsError { kind: OverflowOrNan }");
  EXPECT_EQ(text(format("{:#?}"_f, negative)), "TryFromFloatSecsError {\n    kind: Negative,\n}");
  EXPECT_EQ(text(format("{}"_f, negative)),
            "can not convert float seconds to Duration: value is negative");
  EXPECT_EQ(text(format("{}"_f, overflow)),
            "can not convert float seconds to Duration: value is either too big or NaN");
  EXPECT_EQ(overflow.description(),
            Str("can not convert float seconds to Duration: value is either too big or NaN"));
  // The panicking constructors use the error's display text as their message.
  EXPECT_DEATH((void)Duration::from_secs_f64(-1.0),
               "'can not convert float seconds to Duration: value is negative'");
  EXPECT_DEATH((void)Duration::from_secs_f32(NAN),
               "'can not convert float seconds to Duration: value is either too big or NaN'");
}

TEST(Duration, DebugPicksTheUnitAndRounds) {
  struct Case {
    String got;
    const char* want;
  };
  Duration ms_1_5 = Duration::from_micros(1500);
  // The unit follows from the value before rounding: 999'999'900 ns stays in milliseconds and
  // prints as 1000.00ms, not 1.00s. Rounding may also carry through the integer part, and for MAX
  // this gives 18446744073709551616, which no longer fits in a u64. A precision beyond the nine
  // stored digits is filled with zeros.
  Case cases[] = {
      {format("{:?}"_f, Duration::from_millis(1500)), "1.5s"},
      {format("{:?}"_f, Duration::from_nanos(1'000'001)), "1.000001ms"},
      {format("{:?}"_f, Duration::from_nanos(999)), "999ns"},
      {format("{:?}"_f, Duration::from_nanos(1500)), "1.5µs"},
      {format("{:?}"_f, Duration::ZERO), "0ns"},
      {format("{:?}"_f, Duration::from_secs(3)), "3s"},
      {format("{:?}"_f, Duration::from_nanos(123'456'789)), "123.456789ms"},
      {format("{:?}"_f, Duration::MAX), "18446744073709551615.999999999s"},
      {format("{:.0?}"_f, ms_1_5), "2ms"},
      {format("{:.3?}"_f, Duration::make(9, 999'600'000)), "10.000s"},
      {format("{:.2?}"_f, Duration::make(1, 995'000'000)), "2.00s"},
      {format("{:.2?}"_f, Duration::make(1, 994'999'999)), "1.99s"},
      {format("{:.2?}"_f, Duration::from_nanos(999'999'900)), "1000.00ms"},
      {format("{:.0?}"_f, Duration::from_nanos(999'999'999)), "1000ms"},
      {format("{:.0?}"_f, Duration::from_nanos(1499)), "1µs"},
      {format("{:.0?}"_f, Duration::MAX), "18446744073709551616s"},
      {format("{:.3?}"_f, Duration::MAX), "18446744073709551616.000s"},
      {format("{:.12?}"_f, Duration::make(1, 5)), "1.000000005000s"},
      {format("{:.1?}"_f, Duration::from_secs(1)), "1.0s"},
      {format("{:.4?}"_f, Duration::from_nanos(7)), "7.0000ns"},
      {format("{:+?}"_f, Duration::from_secs(1)), "+1s"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.got), c.want);
}

TEST(Duration, DebugPadsToTheWidth) {
  Duration d = Duration::from_millis(1500);
  EXPECT_EQ(text(format("{:8?}"_f, d)), "1.5s    ");
  EXPECT_EQ(text(format("{:>8?}"_f, d)), "    1.5s");
  // Of the five padding spaces, the odd one goes to the right.
  EXPECT_EQ(text(format("{:^9?}"_f, d)), "  1.5s   ");
  // A width smaller than the text never cuts it.
  EXPECT_EQ(text(format("{:2?}"_f, d)), "1.5s");
  EXPECT_EQ(text(format("{:4?}"_f, d)), "1.5s");
  EXPECT_EQ(text(format("{:*<10.2?}"_f, Duration::from_micros(1500))), "1.50ms****");
  // Width counts characters, not bytes: "1.5µs" has five characters in six bytes, so one space is
  // still added.
  EXPECT_EQ(text(format("{:6?}"_f, Duration::from_nanos(1500))), "1.5µs ");
  // The sign counts towards the width, so three spaces are added to "+2s".
  EXPECT_EQ(text(format("{:>+6?}"_f, Duration::from_secs(2))), "   +2s");
  // The digit gained by rounding is part of the 21 characters, leaving room for three spaces.
  EXPECT_EQ(text(format("{:>24.0?}"_f, Duration::MAX)), "   18446744073709551616s");
}

}  // namespace
