// A formatting sink over a fixed buffer that the caller rewinds for each
// value: no bounds check, so the timed loop pays for the formatting only.
#pragma once

#include "quon/prelude.hpp"

template <quon::core::primitive::usize N>
struct FixedBuffer final : quon::core::fmt::Write {
  char bytes[N];
  quon::core::primitive::usize len = 0;
  quon::core::fmt::Result write_str(quon::Str s) override {
    __builtin_memcpy(bytes + len, s.as_chars(), s.len());
    len += s.len();
    return quon::Ok();
  }
};
