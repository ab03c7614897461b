// Paths from test text, and formatted values as test text.
#pragma once

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/path.hpp"

namespace views {

inline std::string shown(quon::core::fmt::Arguments args) {
  quon::String s = quon::format(args);
  return std::string(s.as_str().as_chars(), s.len());
}
// The bytes of `s`, which must outlive the path.
inline quon::std::path::Path path(const std::string& s) {
  return quon::std::path::Path(
      quon::std::ffi::OsStr::from_bytes(quon::Slice<const quon::u8>::from_raw_parts(
          reinterpret_cast<const quon::u8*>(s.data()), s.size())));
}
// A view of the text itself (a temporary string would not outlive it).
inline quon::std::path::Path path(const char* s) {
  return quon::std::path::Path(
      quon::std::ffi::OsStr::from_bytes(quon::Slice<const quon::u8>::from_raw_parts(
          reinterpret_cast<const quon::u8*>(s), __builtin_strlen(s))));
}
inline std::string bytes(quon::std::path::Path p) {
  return std::string(reinterpret_cast<const char*>(p.as_bytes().as_ptr()), p.as_bytes().len());
}

}  // namespace views
