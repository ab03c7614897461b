// Fatal runtime errors: for states the library cannot survive.
//
//     void check(bool broken, i32 code) {
//       if (broken) sys_common::rtabort("thread local panicked on drop");
//       sys_common::rtabort_fmt(format_args("failed to initiate panic, error {}"_f, code));
//     }
//
// Writes "fatal runtime error: {message}\n" to the raw standard-error writer,
// ignoring write errors, then aborts (`sys::unix::abort_internal`). No panic
// hook runs, nothing unwinds and nothing is cleaned up.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/arguments.hpp"

namespace quon::std::sys_common {

[[noreturn]] QUON_EXPORT void rtabort(Str message);
[[noreturn]] QUON_EXPORT void rtabort_fmt(const core::fmt::Arguments& message);

}  // namespace quon::std::sys_common
