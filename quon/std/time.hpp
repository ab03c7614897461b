// Clock readings: `Instant` (monotonic, for measuring elapsed time) and
// `SystemTime` (the wall clock, relative to `UNIX_EPOCH`).
//
//     void work();
//     Instant start = Instant::now();
//     work();
//     Duration took = start.elapsed();                   // never negative
//     Result<Duration, SystemTimeError> since = SystemTime::now().duration_since(UNIX_EPOCH);
//
// Arithmetic with a `Duration` panics on overflow; the `checked_` forms
// return `None` instead.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sys/unix/time.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::time {

using core::time::Duration;

namespace detail {
// "overflow when adding duration to instant" and its subtracting twin, for
// both kinds of clock reading.
[[noreturn]] QUON_EXPORT void add_overflow();
[[noreturn]] QUON_EXPORT void sub_overflow();
}  // namespace detail

// A reading of a monotonic clock that wall-clock changes do not move.
class Instant {
 public:
  QUON_EXPORT static Instant now();

  // The span from `earlier` to this reading; zero when `earlier` is later.
  Duration duration_since(Instant earlier) const {
    return checked_duration_since(earlier).unwrap_or(Duration::ZERO);
  }
  // `None` when `earlier` is later.
  Option<Duration> checked_duration_since(Instant earlier) const {
    return t_.checked_sub_instant(earlier.t_);
  }
  // The time since this reading; zero if the clock has not advanced.
  Duration elapsed() const { return now().duration_since(*this); }

  Option<Instant> checked_add(Duration d) const {
    return t_.checked_add_duration(d).map([](Inner t) { return Instant(t); });
  }
  Option<Instant> checked_sub(Duration d) const {
    return t_.checked_sub_duration(d).map([](Inner t) { return Instant(t); });
  }
  // Panics: "overflow when adding duration to instant".
  Instant operator+(Duration d) const {
    Option<Instant> r = checked_add(d);
    if (r.is_none()) detail::add_overflow();
    return r.unwrap_unchecked();
  }
  // Panics: "overflow when subtracting duration from instant".
  Instant operator-(Duration d) const {
    Option<Instant> r = checked_sub(d);
    if (r.is_none()) detail::sub_overflow();
    return r.unwrap_unchecked();
  }
  Instant& operator+=(Duration d) { return *this = *this + d; }
  Instant& operator-=(Duration d) { return *this = *this - d; }
  // `duration_since`: zero when `earlier` is later.
  Duration operator-(Instant earlier) const { return duration_since(earlier); }

  // The raw tick count.
  u64 ticks() const { return t_.ticks(); }
  auto operator<=>(const Instant&) const = default;

 private:
  using Inner = sys::unix::time::inner::Instant;
  explicit Instant(Inner t) : t_(t) {}
  Inner t_;
};

class SystemTime;

// `SystemTime::duration_since` found the other time later: by `duration()`.
class SystemTimeError {
 public:
  explicit SystemTimeError(Duration d) : d_(d) {}
  Duration duration() const { return d_; }
  Str description() const { return "other time was not earlier than self"; }
  bool operator==(const SystemTimeError&) const = default;

 private:
  Duration d_;
};

// A wall-clock reading; it may go backwards when the clock is set.
class SystemTime {
 public:
  static const SystemTime UNIX_EPOCH;

  // Panics: the clock cannot be read (an unwrap failure showing the
  // `io::Error`).
  QUON_EXPORT static SystemTime now();

  // `Err` holding the gap when `earlier` is later.
  Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const {
    return t_.sub_timespec(earlier.t_).map_err([](Duration d) { return SystemTimeError(d); });
  }
  // `now().duration_since(*this)`.
  Result<Duration, SystemTimeError> elapsed() const { return now().duration_since(*this); }

  Option<SystemTime> checked_add(Duration d) const {
    return t_.checked_add_duration(d).map([](Timespec t) { return SystemTime(t); });
  }
  Option<SystemTime> checked_sub(Duration d) const {
    return t_.checked_sub_duration(d).map([](Timespec t) { return SystemTime(t); });
  }
  // Panics: "overflow when adding duration to instant".
  SystemTime operator+(Duration d) const {
    Option<SystemTime> r = checked_add(d);
    if (r.is_none()) detail::add_overflow();
    return r.unwrap_unchecked();
  }
  // Panics: "overflow when subtracting duration from instant".
  SystemTime operator-(Duration d) const {
    Option<SystemTime> r = checked_sub(d);
    if (r.is_none()) detail::sub_overflow();
    return r.unwrap_unchecked();
  }
  SystemTime& operator+=(Duration d) { return *this = *this + d; }
  SystemTime& operator-=(Duration d) { return *this = *this - d; }

  // The platform's reading, as file times are stored.
  static constexpr SystemTime from_inner(sys::unix::time::Timespec t) { return SystemTime(t); }
  constexpr sys::unix::time::Timespec as_inner() const { return t_; }

  // Seconds since the epoch, negative before it, and the nanoseconds above them.
  i64 tv_sec() const { return t_.tv_sec(); }
  u32 tv_nsec() const { return t_.tv_nsec(); }
  constexpr auto operator<=>(const SystemTime&) const = default;

 private:
  using Timespec = sys::unix::time::Timespec;
  constexpr explicit SystemTime(Timespec t) : t_(t) {}
  Timespec t_;
};

inline constexpr SystemTime SystemTime::UNIX_EPOCH = SystemTime(sys::unix::time::Timespec::zero());
inline constexpr SystemTime UNIX_EPOCH = SystemTime::UNIX_EPOCH;

}  // namespace quon::std::time

namespace quon::core::fmt {

template <>
struct Debug<::quon::std::time::Instant> {
  QUON_EXPORT static Result fmt(const ::quon::std::time::Instant& i, Formatter& f);
};
template <>
struct Debug<::quon::std::time::SystemTime> {
  QUON_EXPORT static Result fmt(const ::quon::std::time::SystemTime& t, Formatter& f);
};
template <>
struct Debug<::quon::std::time::SystemTimeError> {
  QUON_EXPORT static Result fmt(const ::quon::std::time::SystemTimeError& e, Formatter& f);
};
template <>
struct Display<::quon::std::time::SystemTimeError> {
  static Result fmt(const ::quon::std::time::SystemTimeError&, Formatter& f) {
    return f.pad("second time provided was later than self");
  }
};

}  // namespace quon::core::fmt

#pragma pop_macro("unix")
