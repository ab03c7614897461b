// Fatal runtime errors: for states the library cannot survive.
//
//     if (broken) sys_common::rtabort("thread local panicked on drop");
//
// Writes "fatal runtime error: {message}\n" to standard error, unbuffered and
// ignoring write errors, then aborts. No panic hook runs and nothing unwinds.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/arguments.hpp"

namespace quon::std::sys_common {

[[noreturn]] QUON_EXPORT void rtabort(Str message);
[[noreturn]] QUON_EXPORT void rtabort_fmt(const core::fmt::Arguments& message);

}  // namespace quon::std::sys_common
