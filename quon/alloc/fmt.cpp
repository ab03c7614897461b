/*
 * Runs format arguments into an existing string through a sink, and turns an error returned by a
 * formatting function into a panic.
 */
#include "quon/alloc/fmt.hpp"

#include "quon/core/panicking.hpp"

namespace quon::alloc::fmt {

void format_into(String& out, core::fmt::Arguments args) {
  string::StringWrite sink(out);
  core::fmt::Result r = core::fmt::write(sink, args);
  if (r.is_err()) {
    core::fmt::Error e = ::std::move(r).unwrap_err_unchecked();
    core::panicking::panic_fmt(
        format_args("a formatting trait implementation returned an error: {:?}"_f, e), Location{});
  }
}

}  // namespace quon::alloc::fmt
