/*
 * Formats a fatal message straight to the panic output and then aborts; the string form passes its
 * text as an argument, so braces in it stay literal.
 */
#include "quon/std/sys_common/rtabort.hpp"

#include "quon/core/fmt.hpp"
#include "quon/std/sys/unix/abort.hpp"
#include "quon/std/sys/unix/stdio.hpp"

namespace quon::std::sys_common {

void rtabort(Str message) { rtabort_fmt(format_args("{}"_f, message)); }

void rtabort_fmt(const core::fmt::Arguments& message) {
  auto out = sys::unix::stdio::panic_output();
  (void)core::fmt::write(out, "fatal runtime error: {}\n"_f, message);
  sys::unix::abort_internal();
}

}  // namespace quon::std::sys_common
