// The clocks under `std::time`: `Timespec`, a wall-clock reading in seconds
// and nanoseconds since 1970-01-01 00:00:00 UTC, and `inner::Instant`, a
// reading of the Mach absolute clock.
//
//     Timespec t = Timespec::make(-1, 999'999'999);      // just before the epoch
//     Result<Duration, Duration> d = t.sub_timespec(Timespec::zero());  // Err(1ns)
//     inner::Instant start = inner::Instant::now();
#pragma once

#include <compare>

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/result.hpp"
#include "quon/core/time.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::time {

inline constexpr i64 NSEC_PER_SEC = 1'000'000'000;

// value * numer / denom, exact while the result fits, without a 128-bit
// product. Panics: `denom` is 0 ("attempt to divide by zero").
QUON_EXPORT u64 mul_div_u64(u64 value, u64 numer, u64 denom);

class Timespec {
 public:
  // Panics: `tv_nsec` outside [0, 10^9).
  QUON_EXPORT static Timespec make(i64 tv_sec, i64 tv_nsec);
  static constexpr Timespec zero() { return Timespec(0, 0); }
  // The current wall-clock time. Panics: the clock cannot be read (an
  // unwrap failure showing the `io::Error`).
  QUON_EXPORT static Timespec now();

  constexpr i64 tv_sec() const { return tv_sec_; }
  constexpr u32 tv_nsec() const { return tv_nsec_; }

  // `Ok(self - other)` when self is not earlier, else `Err(other - self)`.
  QUON_EXPORT Result<Duration, Duration> sub_timespec(const Timespec& other) const;
  // `None` when the result leaves the signed 64-bit seconds.
  QUON_EXPORT Option<Timespec> checked_add_duration(Duration d) const;
  QUON_EXPORT Option<Timespec> checked_sub_duration(Duration d) const;

  constexpr auto operator<=>(const Timespec&) const = default;

 private:
  constexpr Timespec(i64 tv_sec, u32 tv_nsec) : tv_sec_(tv_sec), tv_nsec_(tv_nsec) {}

  i64 tv_sec_;
  u32 tv_nsec_;
};

namespace inner {

// Ticks of `mach_absolute_time`.
class Instant {
 public:
  constexpr explicit Instant(u64 t) : t_(t) {}
  QUON_EXPORT static Instant now();
  constexpr u64 ticks() const { return t_; }

  // `None` when `earlier` is later than this reading.
  QUON_EXPORT Option<Duration> checked_sub_instant(const Instant& earlier) const;
  // `None` when the tick count overflows.
  QUON_EXPORT Option<Instant> checked_add_duration(Duration d) const;
  QUON_EXPORT Option<Instant> checked_sub_duration(Duration d) const;

  constexpr auto operator<=>(const Instant&) const = default;

 private:
  u64 t_;
};

}  // namespace inner

}  // namespace quon::std::sys::unix::time

#pragma pop_macro("unix")
