#include "quon/alloc/fmt.hpp"

#include "quon/core/panicking.hpp"

namespace quon::alloc::fmt {

String format_inner(core::fmt::Arguments args) {
  String out = String::with_capacity(args.estimated_capacity());
  string::StringWrite sink(out);
  core::fmt::Result r = core::fmt::write(sink, args);
  if (r.is_err()) {
    core::fmt::Error e = ::std::move(r).unwrap_err_unchecked();
    core::panicking::panic_fmt(
        format_args("a formatting trait implementation returned an error: {:?}"_f, e), Location{});
  }
  return out;
}

}  // namespace quon::alloc::fmt
