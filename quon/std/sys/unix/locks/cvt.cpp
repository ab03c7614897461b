/*
 * Turns an error code into an `io::Error` and panics with its `Debug` form, reporting the location
 * passed in rather than this function's own.
 */
#include "quon/std/sys/unix/locks/cvt.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/std/io/error.hpp"

namespace quon::std::sys::unix::locks {

void os_error_failed(int code, Location loc) {
  io::Error error = io::Error::from_raw_os_error(code);
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &error,
                              &core::fmt::format_erased<core::fmt::Debug, io::Error>, loc);
}

}  // namespace quon::std::sys::unix::locks
