#include "quon/std/sys/unix/locks/cvt.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"

namespace quon::std::sys::unix::locks {

void os_error_failed(int code, Location loc) {
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &code,
                              &core::fmt::format_erased<core::fmt::Debug, int>, loc);
}

}  // namespace quon::std::sys::unix::locks
