/*
 * Backs the clock types with the work kept out of the header: taking readings, raising the
 * overflow panics and writing debug output.
 */
#include "quon/std/time.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::time {

namespace detail {
// Reached from the additions of both clock types, so a SystemTime overflow also speaks of an
// "instant".
void add_overflow() { core::panicking::panic("overflow when adding duration to instant", {}); }
void sub_overflow() {
  core::panicking::panic("overflow when subtracting duration from instant", {});
}
}  // namespace detail

Instant Instant::now() { return Instant(Inner::now()); }

SystemTime SystemTime::now() { return SystemTime(Timespec::now()); }

}  // namespace quon::std::time

namespace quon::core::fmt {

Result Debug<::quon::std::time::Instant>::fmt(const ::quon::std::time::Instant& i, Formatter& f) {
  return f.debug_struct_field1_finish("Instant", "t", i.ticks());
}

Result Debug<::quon::std::time::SystemTime>::fmt(const ::quon::std::time::SystemTime& t,
                                                 Formatter& f) {
  // Half a second before the epoch shows as tv_sec -1 and tv_nsec 500000000, since the nanoseconds
  // count upwards from the second.
  return f.debug_struct_field2_finish("SystemTime", "tv_sec", t.tv_sec(), "tv_nsec", t.tv_nsec());
}

Result Debug<::quon::std::time::SystemTimeError>::fmt(const ::quon::std::time::SystemTimeError& e,
                                                      Formatter& f) {
  return f.debug_tuple_field1_finish("SystemTimeError", e.duration());
}

}  // namespace quon::core::fmt
