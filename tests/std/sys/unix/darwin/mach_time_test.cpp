/*
 * Checks that ticks scaled by the timebase read as `CLOCK_MONOTONIC` nanoseconds and never step
 * back.
 */
#include "quon/std/sys/unix/darwin/mach_time.hpp"

#include <gtest/gtest.h>
#include <time.h>

namespace darwin = quon::std::sys::unix::darwin;
using quon::u64;

namespace {

u64 monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return u64(ts.tv_sec) * 1'000'000'000 + u64(ts.tv_nsec);
}

TEST(MachTime, TimebaseIsAUsableRatio) {
  darwin::mach_timebase_info_data_t tb{0, 0};
  ASSERT_EQ(darwin::mach_timebase_info(&tb), darwin::KERN_SUCCESS);
  EXPECT_NE(tb.numer, 0u);
  EXPECT_NE(tb.denom, 0u);
}

TEST(MachTime, TicksFollowTheMonotonicClockAndNeverGoBack) {
  darwin::mach_timebase_info_data_t tb;
  ASSERT_EQ(darwin::mach_timebase_info(&tb), darwin::KERN_SUCCESS);
  // Clock readings on both sides bound the tick reading, so no tolerance is needed.
  u64 before = monotonic_ns();
  u64 ticks = darwin::mach_absolute_time();
  u64 after = monotonic_ns();
  // Multiplying first keeps precision: 5 ticks at 3/2 give 7, where dividing first would give 6.
  u64 ns = ticks * tb.numer / tb.denom;
  EXPECT_LE(before, ns);
  EXPECT_LE(ns, after);

  u64 last = darwin::mach_absolute_time();
  for (int i = 0; i < 100000; ++i) {
    u64 now = darwin::mach_absolute_time();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
