// `BoxedStr`: UTF-8 text owned on the heap, with no spare capacity.
//
//     BoxedStr name = BoxedStr::from("quon");
//     BoxedStr frozen = String::from("text").into_boxed_str();
//     String again = String::from(::std::move(frozen));   // no copy
//
// The block holds exactly `len()` bytes; empty text allocates nothing.
#pragma once

#include <utility>

#include "quon/alloc/boxed/slice.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/str/view.hpp"

namespace quon::alloc::boxed {

class BoxedStr {
 public:
  BoxedStr() = default;
  // A copy of `text` in a block of exactly its length.
  static BoxedStr from(Str text) { return BoxedStr(BoxedSlice<u8>::from_slice(text.as_bytes())); }
  // Safety: `bytes` must be valid UTF-8.
  static BoxedStr from_boxed_utf8_unchecked(BoxedSlice<u8> bytes) {
    return BoxedStr(::std::move(bytes));
  }

  BoxedStr clone() const { return BoxedStr(bytes_.clone()); }

  usize len() const { return bytes_.len(); }
  bool is_empty() const { return bytes_.is_empty(); }
  Str as_str() const { return Str::from_utf8_unchecked(bytes_.as_ptr(), bytes_.len()); }
  operator Str() const { return as_str(); }
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  BoxedSlice<u8> into_boxed_bytes() && { return ::std::move(bytes_); }

  bool operator==(const BoxedStr& other) const { return as_str() == other.as_str(); }
  bool operator==(Str other) const { return as_str() == other; }

 private:
  explicit BoxedStr(BoxedSlice<u8> bytes) : bytes_(::std::move(bytes)) {}

  BoxedSlice<u8> bytes_;
};

}  // namespace quon::alloc::boxed

namespace quon {
using alloc::boxed::BoxedStr;
}

namespace quon::core::fmt {
template <>
struct Display<::quon::alloc::boxed::BoxedStr> {
  static Result fmt(const ::quon::alloc::boxed::BoxedStr& s, Formatter& f) {
    return f.pad(s.as_str());
  }
};
template <>
struct Debug<::quon::alloc::boxed::BoxedStr> {
  static Result fmt(const ::quon::alloc::boxed::BoxedStr& s, Formatter& f) {
    return Debug<Str>::fmt(s.as_str(), f);
  }
};
}  // namespace quon::core::fmt
