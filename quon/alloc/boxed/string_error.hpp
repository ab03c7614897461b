// `StringError`: a message turned into an error object on the heap.
//
//     Box<StringError> e = StringError::boxed(String::from("disk on fire"));
//     format("{}"_f, *e);   // "disk on fire"
#pragma once

#include <utility>

#include "quon/alloc/boxed/box.hpp"
#include "quon/alloc/string.hpp"

namespace quon::alloc::boxed {

class StringError {
 public:
  explicit StringError(String message) : message_(::std::move(message)) {}
  // `message` in a new heap box.
  static Box<StringError> boxed(String message) {
    return Box<StringError>::make(::std::move(message));
  }

  // The message itself.
  Str description() const { return message_.as_str(); }

 private:
  String message_;
};

}  // namespace quon::alloc::boxed

namespace quon {
using alloc::boxed::StringError;
}

namespace quon::core::fmt {
// The message as it is.
template <>
struct Display<::quon::alloc::boxed::StringError> {
  static Result fmt(const ::quon::alloc::boxed::StringError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
// The message quoted and escaped, as text prints.
template <>
struct Debug<::quon::alloc::boxed::StringError> {
  static Result fmt(const ::quon::alloc::boxed::StringError& e, Formatter& f) {
    return Debug<Str>::fmt(e.description(), f);
  }
};
}  // namespace quon::core::fmt
