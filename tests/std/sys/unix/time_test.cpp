/*
 * Checks time arithmetic at the edges of its integer types, where a carry, borrow or overflow
 * would show. `Timespec` holds signed seconds with nanoseconds that always count upwards, so
 * moments before zero need a borrow. `Instant` holds unsigned ticks. The checked operations must
 * give none when a result does not fit, and the expected values are worked out by hand or in
 * 128-bit arithmetic.
 */
#include "quon/std/sys/unix/time.hpp"

#include <gtest/gtest.h>

#include <random>

using quon::Duration;
using quon::i64;
using quon::u128;
using quon::u32;
using quon::u64;
using namespace quon::std::sys::unix::time;

namespace {

constexpr i64 I64_MAX = INT64_MAX;
constexpr i64 I64_MIN = INT64_MIN;

void expect_timespec(quon::Option<Timespec> t, i64 sec, u32 nsec) {
  // A failed `ASSERT` returns from this helper only, which keeps `unwrap` from running on none;
  // the calling test goes on.
  ASSERT_TRUE(t.is_some());
  EXPECT_EQ(t.unwrap().tv_sec(), sec);
  EXPECT_EQ(t.unwrap().tv_nsec(), nsec);
}

TEST(MulDiv, ExactWhereTheResultFits) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 100000; ++i) {
    // `numer` stays below 2^24 and `denom` lies in 1 to 2^24, never zero. The random shift spreads
    // `value` over all magnitudes instead of nearly always huge ones.
    u64 numer = rng() >> 40, denom = (rng() >> 40) + 1, value = rng() >> (rng() % 64);
    // The product has at most 64 + 24 = 88 bits, so the 128-bit reference cannot overflow.
    u128 exact = u128(value) * numer / denom;
    if (exact >> 64) continue;
    ASSERT_EQ(mul_div_u64(value, numer, denom), u64(exact))
        << value << '*' << numer << '/' << denom;
  }
  // This quotient is about 41 times 2^64, so the cast keeps its low 64 bits and the function must
  // wrap to the same value.
  EXPECT_EQ(mul_div_u64(~u64(0), 125, 3), u64(u128(~u64(0)) * 125 / 3));
  EXPECT_DEATH((void)mul_div_u64(1, 1, 0), "'attempt to divide by zero'");
}

TEST(Timespec, NanosecondsMustBeBelowOneSecond) {
  // Nanoseconds count upwards even for negative seconds: this is 5 seconds before zero plus
  // 0.999999999, or -4.000000001 s.
  EXPECT_EQ(Timespec::make(-5, 999'999'999).tv_nsec(), 999'999'999u);
  EXPECT_DEATH((void)Timespec::make(0, 1'000'000'000),
               "'assertion failed: tv_nsec >= 0 && tv_nsec < NSEC_PER_SEC as i64'");
  EXPECT_DEATH((void)Timespec::make(0, -1), "assertion failed: tv_nsec >= 0");
}

TEST(Timespec, SubtractionGivesTheGapOnEitherSide) {
  auto a = Timespec::make(10, 100);
  auto b = Timespec::make(8, 200);
  // The nanoseconds need a borrow: 100 + 1,000,000,000 - 200 = 999,999,900, which leaves 10 - 1 -
  // 8 = 1 second. Swapping the operands gives the same gap as the error value.
  EXPECT_EQ(a.sub_timespec(b).unwrap(), Duration::make(1, 999'999'900));
  EXPECT_EQ(b.sub_timespec(a).unwrap_err(), Duration::make(1, 999'999'900));
  EXPECT_EQ(a.sub_timespec(a).unwrap(), Duration::ZERO);
  // The whole signed range apart is still representable as a duration.
  auto lo = Timespec::make(I64_MIN, 0);
  auto hi = Timespec::make(I64_MAX, 999'999'999);
  // The seconds differ by 2^64 - 1, which overflows `i64` but just fits the unsigned seconds of a
  // duration.
  EXPECT_EQ(hi.sub_timespec(lo).unwrap(), Duration::MAX);
  EXPECT_EQ(lo.sub_timespec(hi).unwrap_err(), Duration::MAX);
  EXPECT_EQ(Timespec::make(0, 0).sub_timespec(Timespec::make(-1, 999'999'999)).unwrap(),
            Duration::from_nanos(1));
}

TEST(Timespec, CheckedAddAndSubStayInTheSignedRange) {
  auto epoch = Timespec::zero();
  expect_timespec(epoch.checked_sub_duration(Duration::from_nanos(1)), -1, 999'999'999);
  expect_timespec(Timespec::make(1, 999'999'999).checked_add_duration(Duration::from_nanos(1)), 2,
                  0);
  expect_timespec(epoch.checked_add_duration(Duration::make(u64(I64_MAX), 999'999'999)), I64_MAX,
                  999'999'999);
  EXPECT_TRUE(epoch.checked_add_duration(Duration::from_secs(u64(I64_MAX) + 1)).is_none());
  // The seconds alone would fit; it is the carry out of the nanoseconds that overflows.
  EXPECT_TRUE(
      Timespec::make(I64_MAX, 999'999'999).checked_add_duration(Duration::from_nanos(1)).is_none());
  EXPECT_TRUE(
      Timespec::make(1, 0).checked_add_duration(Duration::from_secs(u64(I64_MAX))).is_none());
  // -1 - (2^63 - 1) is exactly -2^63, the lowest second there is.
  expect_timespec(Timespec::make(-1, 0).checked_sub_duration(Duration::from_secs(u64(I64_MAX))),
                  I64_MIN, 0);
  EXPECT_TRUE(Timespec::make(I64_MIN, 0).checked_sub_duration(Duration::from_nanos(1)).is_none());
  // 2^63 seconds are refused here although `I64_MIN` is itself a valid second, reached above in a
  // different way.
  EXPECT_TRUE(epoch.checked_sub_duration(Duration::from_secs(u64(I64_MAX) + 1)).is_none());
}

TEST(Timespec, NowIsAfterTheEpochAndRecent) {
  Timespec now = Timespec::now();
  EXPECT_GT(now.tv_sec(), 1'600'000'000);  // after 2020
  EXPECT_EQ(now.tv_nsec() % 1000, 0u);     // microsecond clock
}

TEST(Instant, TicksConvertThroughTheTimebase) {
  inner::Instant a(1000), b(3'000'001'500);
  // The ticks differ by 3,000,000,500, which reads as 3 s and 500 ns, so one tick is one
  // nanosecond here.
  EXPECT_EQ(b.checked_sub_instant(a).unwrap(), Duration::make(3, 500));
  EXPECT_TRUE(a.checked_sub_instant(b).is_none());
  EXPECT_EQ(a.checked_add_duration(Duration::make(3, 500)).unwrap(), b);
  EXPECT_EQ(b.checked_sub_duration(Duration::make(3, 500)).unwrap(), a);
  // 1000 - 1001 would fall below zero, which unsigned ticks cannot hold.
  EXPECT_TRUE(a.checked_sub_duration(Duration::from_nanos(1001)).is_none());
  EXPECT_TRUE(a.checked_add_duration(Duration::from_secs(18'446'744'074)).is_none());  // > 2^64 ns
  EXPECT_TRUE(inner::Instant(~u64(0)).checked_add_duration(Duration::from_nanos(1)).is_none());
}

}  // namespace
