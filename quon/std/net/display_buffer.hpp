// `DisplayBuffer<N>`: N bytes on the stack as a text sink, for addresses
// printed with a width or precision, which must be padded as one piece.
//
//     core::fmt::Result pad_pair(core::fmt::Formatter& f, u32 a, u32 b) {
//       DisplayBuffer<15> buf;
//       QUON_TRY(core::fmt::write(buf, format_args("{}.{}"_f, a, b)));   // fails past 15 bytes
//       return f.pad(buf.as_str());
//     }
#pragma once

#include "quon/core/fmt.hpp"

namespace quon::std::net {

template <usize N>
class DisplayBuffer final : public core::fmt::Write {
 public:
  // Appends all of `text`, or nothing when it would not fit.
  core::fmt::Result write_str(Str text) override {
    if (text.len() > N - len_) return Err(core::fmt::Error{});
    __builtin_memcpy(buf_ + len_, text.as_bytes().as_ptr(), text.len());
    len_ += text.len();
    return Ok();
  }
  Str as_str() const { return Str::from_utf8_unchecked(buf_, len_); }

 private:
  char buf_[N];
  usize len_ = 0;
};

}  // namespace quon::std::net
