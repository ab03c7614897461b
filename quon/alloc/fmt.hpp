// `alloc::fmt::format`: formatting into a new `String`.
//
//     String s = fmt::format("{:>5}|{:<5}|"_f, 42, Str("ab"));  // "   42|ab   |"
#pragma once

#include <string.h>

#include "quon/alloc/string.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"

namespace quon::alloc::fmt {

// Appends the output of `args` to `out`.
// Panics: a formatting function returned an error.
QUON_EXPORT void format_into(String& out, core::fmt::Arguments args);

// Runs `args` into `out`. Panics: a formatting function returned an error.
QUON_EXPORT void write_or_panic(core::fmt::Write& out, core::fmt::Arguments args);

// The sink of `format`: short output collects on the stack and goes to the
// heap in one allocation, of the capacity that a string starting at
// `capacity` and growing with each write would have reached. Longer output
// moves to that string when it outgrows the stack and carries on there.
class FormatBuffer final : public core::fmt::Write {
 public:
  explicit FormatBuffer(usize capacity) : capacity_(capacity) {}

  core::fmt::Result write_str(Str text) override {
    usize n = text.len();
    if (on_heap_ || n > STACK - len_) return spill(text);
    // The growth rule of `String`, on a capacity that is not allocated yet.
    if (capacity_ - len_ < n) {
      usize doubled = capacity_ * 2;
      capacity_ = doubled > len_ + n ? doubled : len_ + n;
      if (capacity_ < 8) capacity_ = 8;
    }
    ::memcpy(stack_ + len_, text.as_ptr(), n);
    len_ += n;
    return Ok();
  }

  String finish() && {
    if (!on_heap_) move_to_heap();
    return ::std::move(heap_);
  }

 private:
  static constexpr usize STACK = 256;

  QUON_EXPORT core::fmt::Result spill(Str text);
  QUON_EXPORT void move_to_heap();

  usize capacity_;
  usize len_ = 0;
  bool on_heap_ = false;
  // Owned here, in the caller's frame, so that a panic frees it.
  String heap_;
  u8 stack_[STACK];
};

// The output of `args`. Inline, so that the buffer belongs to the caller's
// frame while the arguments' formatting functions run: one that panics
// leaves nothing behind.
inline String format_inner(core::fmt::Arguments args) {
  FormatBuffer out(args.estimated_capacity());
  write_or_panic(out, args);
  return ::std::move(out).finish();
}

// The text of `args`; a record with no arguments is copied without running.
inline String format(core::fmt::Arguments args) {
  Option<Str> s = args.as_str();
  if (s.is_some()) return String::from(s.unwrap_unchecked());
  return format_inner(args);
}

template <core::fmt::compile::Literal L, class... A>
String format(core::fmt::FormatString<L> f, const A&... args) {
  return format(core::fmt::Arguments(format_args(f, args...)));
}

}  // namespace quon::alloc::fmt

namespace quon {
using alloc::fmt::format;
}
