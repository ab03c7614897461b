/*
 * Does checked arithmetic on two clocks. `Timespec` keeps its nanoseconds in [0, 10^9) and carries
 * or borrows a second whenever a sum or difference leaves that range. `Instant` stays in raw ticks
 * and converts only when a `Duration` comes in or goes out, through the cached timebase and
 * `mul_div_u64`. Results that do not fit the stored fields come back as `None`.
 */
#include "quon/std/sys/unix/time.hpp"

#include <sys/time.h>

#include <atomic>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/sys/unix/darwin/mach_time.hpp"

namespace quon::std::sys::unix::time {

using core::time::NANOS_PER_SEC;

// Splitting `value` into `q * denom + r` means only `r * numer` is multiplied before dividing. For
// 10 * 125 / 3, q = 3 and r = 1 give 375 + 41 = 416. With a 32-bit `numer` and `denom`, as in the
// timebase, `r * numer` cannot overflow.
u64 mul_div_u64(u64 value, u64 numer, u64 denom) {
  if (denom == 0) core::panicking::panic("attempt to divide by zero", {});
  u64 q = value / denom;
  u64 r = value % denom;
  return q * numer + r * numer / denom;
}

Timespec Timespec::make(i64 tv_sec, i64 tv_nsec) {
  // The defaulted comparison orders by seconds, then nanoseconds, which is right only while the
  // nanoseconds stay below one second.
  if (!(tv_nsec >= 0 && tv_nsec < NSEC_PER_SEC))
    core::panicking::assertion::failed<"tv_nsec >= 0 && tv_nsec < NSEC_PER_SEC as i64">();
  return Timespec(tv_sec, u32(tv_nsec));
}

Timespec Timespec::now() {
  timeval tv;
  if (gettimeofday(&tv, nullptr) == -1) {
    io::Error e = io::Error::last_os_error();
    core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &e,
                                &core::fmt::format_erased<core::fmt::Debug, io::Error>, {});
  }
  return make(tv.tv_sec, i64(tv.tv_usec) * 1000);
}

Result<Duration, Duration> Timespec::sub_timespec(const Timespec& other) const {
  // The swapped call cannot land here again, so it returns `Ok` and the unchecked unwrap holds.
  if (*this < other) return Err(other.sub_timespec(*this).unwrap_unchecked());
  // The seconds' difference fits in 64 unsigned bits even where the signed
  // subtraction would overflow.
  u64 secs = u64(tv_sec_) - u64(other.tv_sec_);
  if (tv_nsec_ >= other.tv_nsec_) return Ok(Duration::make(secs, tv_nsec_ - other.tv_nsec_));
  // Borrows a second: 5.2 s - 3.7 s gives secs = 2, then 1 s and 500,000,000 ns. `secs` is at
  // least 1 here, because self is not earlier yet has fewer nanoseconds.
  return Ok(Duration::make(secs - 1, tv_nsec_ + NANOS_PER_SEC - other.tv_nsec_));
}

Option<Timespec> Timespec::checked_add_duration(Duration d) const {
  // A larger count would turn negative in the cast to `i64`.
  if (d.as_secs() > u64(INT64_MAX)) return None;
  i64 secs;
  if (__builtin_add_overflow(tv_sec_, i64(d.as_secs()), &secs)) return None;
  // At most 1,999,999,998, which fits in a `u32` and needs no more than one carry.
  u32 nsec = tv_nsec_ + d.subsec_nanos();
  if (nsec >= NANOS_PER_SEC) {
    if (__builtin_add_overflow(secs, i64(1), &secs)) return None;
    nsec -= NANOS_PER_SEC;
  }
  return Some(make(secs, nsec));
}

Option<Timespec> Timespec::checked_sub_duration(Duration d) const {
  if (d.as_secs() > u64(INT64_MAX)) return None;
  i64 secs;
  if (__builtin_sub_overflow(tv_sec_, i64(d.as_secs()), &secs)) return None;
  // Signed, so that a borrow shows as a negative value: zero minus 1 ns gives -1, stored as -1 s
  // and 999,999,999 ns.
  i64 nsec = i64(tv_nsec_) - i64(d.subsec_nanos());
  if (nsec < 0) {
    if (__builtin_sub_overflow(secs, i64(1), &secs)) return None;
    nsec += NSEC_PER_SEC;
  }
  return Some(make(secs, nsec));
}

namespace inner {

namespace info {
// The timebase, read once: 0 until then, else (denominator << 32) | numerator.
// Racing first readers store the same value, so relaxed order is enough.
::std::atomic<u64> INFO_BITS{0};

darwin::mach_timebase_info_data_t get() {
  u64 bits = INFO_BITS.load(::std::memory_order_relaxed);
  if (bits == 0) {
    darwin::mach_timebase_info_data_t tb{0, 0};
    (void)darwin::mach_timebase_info(&tb);
    // Both halves share one atomic word, so a reader cannot pair a numerator with the wrong
    // denominator.
    bits = (u64(tb.denom) << 32) | tb.numer;
    INFO_BITS.store(bits, ::std::memory_order_relaxed);
  }
  return {u32(bits), u32(bits >> 32)};
}
}  // namespace info

Instant Instant::now() { return Instant(darwin::mach_absolute_time()); }

Option<Duration> Instant::checked_sub_instant(const Instant& earlier) const {
  if (earlier.t_ > t_) return None;
  auto tb = info::get();
  u64 ticks = t_ - earlier.t_;
  // Hot in timing loops; the usual 1/1 timebase needs no divisions.
  u64 nanos = tb.numer == tb.denom ? ticks : mul_div_u64(ticks, tb.numer, tb.denom);
  return Some(Duration::from_nanos(nanos));
}

namespace {
// The duration in ticks; `None` when its nanoseconds exceed 64 bits.
Option<u64> to_ticks(Duration d) {
  u64 nanos;
  if (__builtin_mul_overflow(d.as_secs(), u64(NANOS_PER_SEC), &nanos) ||
      __builtin_add_overflow(nanos, u64(d.subsec_nanos()), &nanos))
    return None;
  auto tb = info::get();
  // The inverse ratio of `checked_sub_instant`, rounded down to whole ticks: at 125/3, 1000 ns is
  // 24 ticks and 41 ns is 0.
  return Some(tb.numer == tb.denom ? nanos : mul_div_u64(nanos, tb.denom, tb.numer));
}
}  // namespace

Option<Instant> Instant::checked_add_duration(Duration d) const {
  u64 ticks = QUON_TRY(to_ticks(d));
  u64 t;
  if (__builtin_add_overflow(t_, ticks, &t)) return None;
  return Some(Instant(t));
}

Option<Instant> Instant::checked_sub_duration(Duration d) const {
  u64 ticks = QUON_TRY(to_ticks(d));
  u64 t;
  // Ticks are unsigned, so a result before tick 0 is `None`.
  if (__builtin_sub_overflow(t_, ticks, &t)) return None;
  return Some(Instant(t));
}

}  // namespace inner

}  // namespace quon::std::sys::unix::time
