// What the fuzz targets share: the input as a byte span or as text, and the
// check that ends the run on a mismatch (libFuzzer then shows and saves the
// input).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "quon/prelude.hpp"

namespace fuzz {

using namespace quon::prelude;

// libFuzzer may pass a null pointer with an empty input.
inline Slice<const u8> input(const uint8_t* data, size_t size) {
  static const u8 empty = 0;
  return Slice<const u8>::from_raw_parts(size == 0 ? &empty : data, size);
}

// The input as text, with a NUL-terminated copy for the C library; `None`
// when it is not UTF-8.
struct Text {
  Str view;
  ::std::string copy;
};

inline Option<Text> text_input(const uint8_t* data, size_t size) {
  auto text = quon::core::str::from_utf8(input(data, size));
  if (text.is_err()) return None;
  return Some(Text{text.unwrap(), ::std::string(reinterpret_cast<const char*>(data), size)});
}

inline void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "mismatch: %s\n", what);
  abort();
}

}  // namespace fuzz
