// `StringError`: a message turned into an error object on the heap.
//
//     Box<StringError> e = StringError::boxed(String::from("disk on fire"));
//     format("{}"_f, *e);   // "disk on fire"
//     format("{:?}"_f, *e); // "\"disk on fire\""
//
// It implements the error interface (`core::error::Error`), so an I/O error
// made from text holds one behind that interface.
#pragma once

#include <utility>

#include "quon/alloc/boxed/box.hpp"
#include "quon/alloc/string.hpp"
#include "quon/core/error.hpp"

namespace quon::alloc::boxed {

class StringError final : public core::error::Error {
 public:
  explicit StringError(String message) : message_(::std::move(message)) {}
  // `message` in a new heap box.
  static Box<StringError> boxed(String message) {
    return Box<StringError>::make(::std::move(message));
  }

  // The message itself.
  Str description() const override { return message_.as_str(); }
  // The message as it is.
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override {
    return f.pad(message_.as_str());
  }
  // The message quoted and escaped.
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override {
    return core::fmt::Debug<Str>::fmt(message_.as_str(), f);
  }

 private:
  String message_;
};

}  // namespace quon::alloc::boxed

namespace quon {
using alloc::boxed::StringError;
}
