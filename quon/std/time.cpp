#include "quon/std/time.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::time {

namespace detail {
void add_overflow() { core::panicking::panic("overflow when adding duration to instant", {}); }
void sub_overflow() { core::panicking::panic("overflow when subtracting duration from instant", {}); }
}  // namespace detail

Instant Instant::now() { return Instant(Inner::now()); }

SystemTime SystemTime::now() { return SystemTime(Timespec::now()); }

}  // namespace quon::std::time

namespace quon::core::fmt {

Result Debug<::quon::std::time::Instant>::fmt(const ::quon::std::time::Instant& i, Formatter& f) {
  return f.write_fmt(format_args("Instant {{ t: {} }}"_f, i.ticks()));
}

Result Debug<::quon::std::time::SystemTime>::fmt(const ::quon::std::time::SystemTime& t, Formatter& f) {
  return f.write_fmt(
      format_args("SystemTime {{ tv_sec: {}, tv_nsec: {} }}"_f, t.tv_sec(), t.tv_nsec()));
}

Result Debug<::quon::std::time::SystemTimeError>::fmt(const ::quon::std::time::SystemTimeError& e, Formatter& f) {
  QUON_TRY(f.write_str("SystemTimeError("));
  QUON_TRY(Debug<Duration>::fmt(e.duration(), f));
  return f.write_str(")");
}

}  // namespace quon::core::fmt
