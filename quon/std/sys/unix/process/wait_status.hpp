// The `waitpid` status word, in this kernel's layout: the low 7 bits are 0
// for an exit (code in the next byte), 1 to 126 for a death by signal (0x80
// marks a core dump), 0x7F for a stop (signal in the next byte); 0xFFFF is
// a continue.
//
//     Option<i32> code = wait_status::code(0x100);   // Some(1)
//     Option<i32> sig = wait_status::signal(0x86);   // Some(6), and core_dumped is true
//     Str name = wait_status::signal_name(9);        // " (SIGKILL)"
#pragma once

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::process::wait_status {

inline constexpr i32 CONTINUED = 0xFFFF;

constexpr Option<i32> code(i32 s) {
  if ((s & 0x7F) != 0) return None;
  return Some(s >> 8);
}
constexpr Option<i32> signal(i32 s) {
  i32 low = s & 0x7F;
  if (low == 0 || low == 0x7F) return None;
  return Some(low);
}
constexpr bool core_dumped(i32 s) { return signal(s).is_some() && (s & 0x80) != 0; }
constexpr Option<i32> stopped_signal(i32 s) {
  if ((s & 0x7F) != 0x7F || s == CONTINUED) return None;
  return Some(s >> 8);
}
constexpr bool continued(i32 s) { return s == CONTINUED; }

// " (SIGHUP)" and the like for the signals this C library numbers, "" for
// any other number.
QUON_EXPORT Str signal_name(i32 signal);

}  // namespace quon::std::sys::unix::process::wait_status

#pragma pop_macro("unix")
