#include "quon/alloc/fmt.hpp"

#include "quon/core/panicking.hpp"

namespace quon::alloc::fmt {

void format_into(String& out, core::fmt::Arguments args) {
  string::StringWrite sink(out);
  write_or_panic(sink, args);
}

void write_or_panic(core::fmt::Write& out, core::fmt::Arguments args) {
  core::fmt::Result r = core::fmt::write(out, args);
  if (r.is_err()) {
    core::fmt::Error e = ::std::move(r).unwrap_err_unchecked();
    core::panicking::panic_fmt(
        format_args("a formatting trait implementation returned an error: {:?}"_f, e), Location{});
  }
}

void FormatBuffer::move_to_heap() {
  heap_ = String::with_capacity(capacity_);
  heap_.push_str(Str::from_utf8_unchecked(stack_, len_));
  on_heap_ = true;
}

core::fmt::Result FormatBuffer::spill(Str text) {
  if (!on_heap_) move_to_heap();
  heap_.push_str(text);
  return Ok();
}

}  // namespace quon::alloc::fmt
