// `io::Error`: the one error type of every operating-system operation, and
// `io::Result<T>`, a `T` or that error.
//
//     #include <errno.h>
//     io::Result<usize> r = Err(io::Error::from_raw_os_error(ENOENT));
//     io::Error e = io::Error::last_os_error();       // from errno
//     io::Error k = io::ErrorKind::Interrupted;       // a bare kind
//     io::Error c = io::Error::from_static_message(io::error::constants::INVALID_UTF8);
//     io::Error t = io::Error::make(io::ErrorKind::Other, "disk on fire");
//     String a = format("{}"_f, r.unwrap_err());      // "No such file or directory (os error 2)"
//     String b = format("{:?}"_f, k);                 // "Kind(Interrupted)"
//
// An error is one machine word (error/repr_bitpacked.hpp). Only errors made
// with `make` or `other` allocate: they own an error object behind the error
// interface (`core::error::Error`). Errors move and never copy.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "quon/alloc/boxed/string_error.hpp"
#include "quon/alloc/ffi/c_str.hpp"
#include "quon/alloc/string.hpp"
#include "quon/config.hpp"
#include "quon/core/error.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/error/constants.hpp"
#include "quon/std/io/error/kind.hpp"
#include "quon/std/io/error/repr_bitpacked.hpp"
#include "quon/std/sys/unix/decode_error_kind.hpp"
#include "quon/std/sys/unix/os.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::io::error {

using core::error::BoxedError;

class Error {
  using Repr = repr_bitpacked::Repr;
  using ErrorData = repr_bitpacked::ErrorData;
  using Tag = repr_bitpacked::Tag;

 public:
  // An error of `kind` with no further detail.
  Error(ErrorKind kind) : repr_(Repr::pack(ErrorData::simple(kind))) {}
  // The operating-system error `code` (an `errno` value).
  static Error from_raw_os_error(i32 code) { return Error(Repr::pack(ErrorData::os(code))); }
  // The calling thread's current `errno`; call it before anything else can
  // change `errno`.
  static Error last_os_error() { return from_raw_os_error(sys::unix::os::get_errno()); }
  // A constant error; `message` must outlive every error made from it (the
  // library's are in error/constants.hpp).
  static Error from_static_message(const SimpleMessage& message) {
    return Error(Repr::pack(ErrorData::simple_message(&message)));
  }
  static Error from_static_message(const SimpleMessage&&) = delete;

  // An error of `kind` owning `message` (as a `StringError`).
  QUON_EXPORT static Error make(ErrorKind kind, Str message);
  QUON_EXPORT static Error make(ErrorKind kind, String message);
  // An error of `kind` owning `error`, moved to the heap.
  template <class E>
    requires ::std::derived_from<::std::remove_cvref_t<E>, core::error::Error>
  static Error make(ErrorKind kind, E&& error) {
    return _new(kind, BoxedError::make<::std::remove_cvref_t<E>>(::std::forward<E>(error)));
  }
  // An error of `kind` owning the error object `error`.
  QUON_EXPORT static Error _new(ErrorKind kind, BoxedError error);
  // `make` with kind `Other`.
  static Error other(Str message) { return make(ErrorKind::Other, message); }
  static Error other(String message) { return make(ErrorKind::Other, ::std::move(message)); }
  template <class E>
    requires ::std::derived_from<::std::remove_cvref_t<E>, core::error::Error>
  static Error other(E&& error) {
    return make(ErrorKind::Other, ::std::forward<E>(error));
  }

  // A C string that held a NUL: the constant `InvalidInput` error "data
  // provided contains a nul byte"; the rejected bytes are dropped.
  Error(::quon::alloc::ffi::c_str::NulError) : Error(from_static_message(constants::NUL_IN_DATA)) {}

  Error(Error&&) = default;
  Error& operator=(Error&&) = default;

  ErrorKind kind() const {
    ErrorData d = repr_.data();
    switch (d.tag) {
      case Tag::Os: return sys::unix::decode_error_kind(d.code);
      case Tag::Simple: return d.kind;
      case Tag::SimpleMessage: return d.message->kind;
      case Tag::Custom: return d.custom->kind;
    }
    __builtin_unreachable();
  }
  // The operating-system code, for errors made from one.
  Option<i32> raw_os_error() const {
    ErrorData d = repr_.data();
    if (d.tag != Tag::Os) return None;
    return Some(d.code);
  }
  // The owned error object, for errors made with `make` or `other`.
  Option<const core::error::Error&> get_ref() const {
    ErrorData d = repr_.data();
    if (d.tag != Tag::Custom) return None;
    return Option<const core::error::Error&>(*d.custom->error);
  }
  Option<core::error::Error&> get_mut() {
    ErrorData d = repr_.data();
    if (d.tag != Tag::Custom) return None;
    return Option<core::error::Error&>(*d.custom->error);
  }
  // Moves the owned error object out, freeing the record around it.
  QUON_EXPORT Option<BoxedError> into_inner() &&;

  // The error interface: a fixed text for the error, and the owned object's
  // source (never the owned object itself).
  QUON_EXPORT Str description() const;
  Option<const core::error::Error&> source() const {
    ErrorData d = repr_.data();
    if (d.tag != Tag::Custom) return None;
    return d.custom->error->source();
  }
  Option<const core::error::Error&> cause() const {
    ErrorData d = repr_.data();
    if (d.tag != Tag::Custom) return None;
    return d.custom->error->cause();
  }

  // "{text} (os error {code})", the kind's description, the message, or the
  // owned object's Display.
  QUON_EXPORT core::fmt::Result fmt_display(core::fmt::Formatter& f) const;
  // Os { code, kind, message }, Kind(kind), Error { kind, message }, or
  // Custom { kind, error }.
  QUON_EXPORT core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

 private:
  explicit Error(Repr repr) : repr_(::std::move(repr)) {}
  Repr repr_;
};

static_assert(sizeof(Error) == sizeof(usize), "an error is one word");

}  // namespace quon::std::io::error

namespace quon::std::io {
using error::Error;
using error::ErrorKind;
// The outcome of an I/O operation: a `T` or an `io::Error`.
template <class T>
using Result = ::quon::core::result::Result<T, Error>;
}  // namespace quon::std::io

namespace quon::core::fmt {
template <>
struct Display<::quon::std::io::error::Error> {
  static Result fmt(const ::quon::std::io::error::Error& e, Formatter& f) {
    return e.fmt_display(f);
  }
};
template <>
struct Debug<::quon::std::io::error::Error> {
  static Result fmt(const ::quon::std::io::error::Error& e, Formatter& f) { return e.fmt_debug(f); }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
