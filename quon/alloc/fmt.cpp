#include "quon/alloc/fmt.hpp"

#include "quon/core/panicking.hpp"

namespace quon::alloc::fmt {

namespace {
usize estimated_capacity(const core::fmt::Arguments& args) {
  usize pieces_len = 0;
  for (const Str& piece : args.pieces()) pieces_len += piece.len();
  if (args.args().is_empty()) return pieces_len;
  // A text that starts with an argument and has little literal text gets no
  // head start; otherwise double the literal length.
  if (!args.pieces().is_empty() && args.pieces().as_ptr()[0].is_empty() && pieces_len < 16) return 0;
  usize doubled;
  return __builtin_mul_overflow(pieces_len, usize{2}, &doubled) ? 0 : doubled;
}
}  // namespace

String format_inner(core::fmt::Arguments args) {
  String out = String::with_capacity(estimated_capacity(args));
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
