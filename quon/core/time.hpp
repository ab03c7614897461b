// `Duration`: a span of time, whole seconds plus nanoseconds, with exact
// arithmetic and a readable Debug form.
//
//     Duration d = Duration::from_millis(1500);        // 1.5s
//     Duration twice = d * 2;                          // panics on overflow
//     Option<Duration> sum = d.checked_add(Duration::MAX);   // None
//     String s = format("{:?} {:.0?}"_f, d, d);        // "1.5s 2s"
//     Result<Duration, time::TryFromFloatSecsError> r = Duration::try_from_secs_f64(0.25);
//
// Operators panic on overflow (and `/` on a zero divisor); the `checked_`
// forms return `None` instead.
#pragma once

#include <compare>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/result.hpp"

namespace quon::core::time {

inline constexpr u32 NANOS_PER_SEC = 1'000'000'000;
inline constexpr u32 NANOS_PER_MILLI = 1'000'000;
inline constexpr u32 NANOS_PER_MICRO = 1'000;

// Why float seconds did not convert.
enum class TryFromFloatSecsErrorKind : u8 { Negative, OverflowOrNan };

// A float seconds value that is negative, NaN, infinite or too large.
class TryFromFloatSecsError {
 public:
  constexpr explicit TryFromFloatSecsError(TryFromFloatSecsErrorKind kind) : kind_(kind) {}
  constexpr TryFromFloatSecsErrorKind kind() const { return kind_; }
  QUON_EXPORT Str description() const;
  constexpr bool operator==(const TryFromFloatSecsError&) const = default;

 private:
  TryFromFloatSecsErrorKind kind_;
};

namespace detail {
// The panics of the operators, raised from the library's own lines.
[[noreturn]] QUON_EXPORT void overflow_in_new();
[[noreturn]] QUON_EXPORT void overflow_adding();
[[noreturn]] QUON_EXPORT void overflow_subtracting();
[[noreturn]] QUON_EXPORT void overflow_multiplying();
[[noreturn]] QUON_EXPORT void divide_by_zero();
[[noreturn]] QUON_EXPORT void float_secs_failed(TryFromFloatSecsError error);
}  // namespace detail

class Duration {
 public:
  static const Duration ZERO;
  // 2^64 - 1 seconds and 999,999,999 nanoseconds.
  static const Duration MAX;

  constexpr Duration() : secs_(0), nanos_(0) {}

  // `secs` plus `nanos`, whose whole seconds are carried over.
  // Panics: the seconds overflow ("overflow in Duration::new").
  static constexpr Duration make(u64 secs, u32 nanos) {
    if (nanos < NANOS_PER_SEC) return Duration(secs, nanos);
    u64 total;
    if (__builtin_add_overflow(secs, u64(nanos / NANOS_PER_SEC), &total)) detail::overflow_in_new();
    return Duration(total, nanos % NANOS_PER_SEC);
  }
  static constexpr Duration from_secs(u64 secs) { return Duration(secs, 0); }
  static constexpr Duration from_millis(u64 millis) {
    return Duration(millis / 1000, u32(millis % 1000) * NANOS_PER_MILLI);
  }
  static constexpr Duration from_micros(u64 micros) {
    return Duration(micros / 1'000'000, u32(micros % 1'000'000) * NANOS_PER_MICRO);
  }
  static constexpr Duration from_nanos(u64 nanos) {
    return Duration(nanos / NANOS_PER_SEC, u32(nanos % NANOS_PER_SEC));
  }

  // Float seconds, rounded to the nearest nanosecond (ties to even). Fails
  // with `Negative` below zero (-0.0 is zero), with `OverflowOrNan` for NaN,
  // infinities and values of 2^64 seconds or more.
  QUON_EXPORT static Result<Duration, TryFromFloatSecsError> try_from_secs_f64(double secs);
  QUON_EXPORT static Result<Duration, TryFromFloatSecsError> try_from_secs_f32(float secs);
  // The same. Panics: where `try_from_` fails, with the error's description.
  static Duration from_secs_f64(double secs) {
    auto r = try_from_secs_f64(secs);
    if (r.is_err()) detail::float_secs_failed(r.unwrap_err_unchecked());
    return r.unwrap_unchecked();
  }
  static Duration from_secs_f32(float secs) {
    auto r = try_from_secs_f32(secs);
    if (r.is_err()) detail::float_secs_failed(r.unwrap_err_unchecked());
    return r.unwrap_unchecked();
  }

  constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }
  // Whole seconds.
  constexpr u64 as_secs() const { return secs_; }
  // The part below one second, in the given unit.
  constexpr u32 subsec_millis() const { return nanos_ / NANOS_PER_MILLI; }
  constexpr u32 subsec_micros() const { return nanos_ / NANOS_PER_MICRO; }
  constexpr u32 subsec_nanos() const { return nanos_; }
  // The whole span in the given unit, truncated.
  constexpr u128 as_millis() const { return u128(secs_) * 1000 + nanos_ / NANOS_PER_MILLI; }
  constexpr u128 as_micros() const { return u128(secs_) * 1'000'000 + nanos_ / NANOS_PER_MICRO; }
  constexpr u128 as_nanos() const { return u128(secs_) * NANOS_PER_SEC + nanos_; }
  constexpr double as_secs_f64() const { return double(secs_) + double(nanos_) / NANOS_PER_SEC; }
  constexpr float as_secs_f32() const { return float(secs_) + float(nanos_) / NANOS_PER_SEC; }

  constexpr Option<Duration> checked_add(Duration rhs) const {
    u64 secs;
    if (__builtin_add_overflow(secs_, rhs.secs_, &secs)) return None;
    u32 nanos = nanos_ + rhs.nanos_;
    if (nanos >= NANOS_PER_SEC) {
      nanos -= NANOS_PER_SEC;
      if (__builtin_add_overflow(secs, u64(1), &secs)) return None;
    }
    return Some(Duration(secs, nanos));
  }
  constexpr Option<Duration> checked_sub(Duration rhs) const {
    u64 secs;
    if (__builtin_sub_overflow(secs_, rhs.secs_, &secs)) return None;
    u32 nanos;
    if (nanos_ >= rhs.nanos_) {
      nanos = nanos_ - rhs.nanos_;
    } else {
      if (__builtin_sub_overflow(secs, u64(1), &secs)) return None;
      nanos = nanos_ + NANOS_PER_SEC - rhs.nanos_;
    }
    return Some(Duration(secs, nanos));
  }
  constexpr Option<Duration> checked_mul(u32 k) const {
    u64 total_nanos = u64(nanos_) * k;
    u64 secs;
    if (__builtin_mul_overflow(secs_, u64(k), &secs)) return None;
    if (__builtin_add_overflow(secs, total_nanos / NANOS_PER_SEC, &secs)) return None;
    return Some(Duration(secs, u32(total_nanos % NANOS_PER_SEC)));
  }
  // `None` for a zero divisor.
  constexpr Option<Duration> checked_div(u32 k) const {
    if (k == 0) return None;
    u64 secs = secs_ / k;
    u64 carry = secs_ % k;
    u64 extra_nanos = carry * NANOS_PER_SEC / k;
    return Some(make(secs, u32(nanos_ / k + extra_nanos)));
  }

  // Panics: "overflow when adding durations".
  constexpr Duration operator+(Duration rhs) const {
    Option<Duration> r = checked_add(rhs);
    if (r.is_none()) detail::overflow_adding();
    return r.unwrap_unchecked();
  }
  // Panics: "overflow when subtracting durations".
  constexpr Duration operator-(Duration rhs) const {
    Option<Duration> r = checked_sub(rhs);
    if (r.is_none()) detail::overflow_subtracting();
    return r.unwrap_unchecked();
  }
  // Panics: "overflow when multiplying duration by scalar".
  constexpr Duration operator*(u32 k) const {
    Option<Duration> r = checked_mul(k);
    if (r.is_none()) detail::overflow_multiplying();
    return r.unwrap_unchecked();
  }
  friend constexpr Duration operator*(u32 k, Duration d) { return d * k; }
  // Panics: "divide by zero error when dividing duration by scalar".
  constexpr Duration operator/(u32 k) const {
    Option<Duration> r = checked_div(k);
    if (r.is_none()) detail::divide_by_zero();
    return r.unwrap_unchecked();
  }
  constexpr Duration& operator+=(Duration rhs) { return *this = *this + rhs; }
  constexpr Duration& operator-=(Duration rhs) { return *this = *this - rhs; }
  constexpr Duration& operator*=(u32 k) { return *this = *this * k; }
  constexpr Duration& operator/=(u32 k) { return *this = *this / k; }

  // Seconds first, then nanoseconds.
  constexpr auto operator<=>(const Duration&) const = default;

 private:
  constexpr Duration(u64 secs, u32 nanos) : secs_(secs), nanos_(nanos) {}

  u64 secs_;
  u32 nanos_;  // always below NANOS_PER_SEC
};

inline constexpr Duration Duration::ZERO = Duration();
inline constexpr Duration Duration::MAX = Duration::make(~u64(0), NANOS_PER_SEC - 1);

// The Debug form: the largest unit of s, ms, µs and ns that the span reaches,
// with the formatter's precision (default: as many digits as needed) and
// width.
QUON_EXPORT fmt::Result fmt_duration(const Duration& d, fmt::Formatter& f);

}  // namespace quon::core::time

namespace quon::core::fmt {

template <>
struct Debug<time::Duration> {
  static Result fmt(const time::Duration& d, Formatter& f) { return time::fmt_duration(d, f); }
};
template <>
struct Debug<time::TryFromFloatSecsErrorKind> {
  QUON_EXPORT static Result fmt(const time::TryFromFloatSecsErrorKind& kind, Formatter& f);
};
template <>
struct Debug<time::TryFromFloatSecsError> {
  QUON_EXPORT static Result fmt(const time::TryFromFloatSecsError& e, Formatter& f);
};
template <>
struct Display<time::TryFromFloatSecsError> {
  static Result fmt(const time::TryFromFloatSecsError& e, Formatter& f) {
    return f.pad(e.description());
  }
};

}  // namespace quon::core::fmt

namespace quon {
using core::time::Duration;
}
