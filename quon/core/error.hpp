// `core::error::Error`: the interface every error object implements, so that
// errors of any type can be printed, chained and owned through one pointer.
//
//     struct ParseError final : core::error::Error {
//       fmt::Result fmt_display(fmt::Formatter& f) const override { return f.pad("bad input"); }
//       fmt::Result fmt_debug(fmt::Formatter& f) const override { return f.write_str("ParseError"); }
//     };
//     BoxedError e = BoxedError::make<ParseError>();
//     String s = format("{}"_f, *e);              // "bad input"
//     Source chain = e->sources();
//     for (Option<const Error&> cur = chain.next(); cur.is_some(); cur = chain.next()) use(cur);
//
// Any type derived from `Error` formats with `{}` and `{:?}` through the
// interface. Error objects live on the library's heap: `new` and `delete`
// of them go through the allocator entry points (`__quon_alloc` and friends),
// and `BoxedError` owns one.
#pragma once

#include <concepts>
#include <new>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::error {

class Source;

class Error {
 public:
  virtual ~Error() = default;
  // The `{:?}` form.
  virtual fmt::Result fmt_debug(fmt::Formatter& f) const = 0;
  // The `{}` form.
  virtual fmt::Result fmt_display(fmt::Formatter& f) const = 0;
  // The lower-level error this one wraps, if any.
  virtual Option<const Error&> source() const { return None; }
  // A short fixed text; prefer Display.
  virtual Str description() const { return "description() is deprecated; use Display"; }
  // The older name of `source`.
  virtual Option<const Error&> cause() const { return source(); }

  // This error, then its source, its source's source, and so on.
  inline Source sources() const;

  // Error objects are allocated through the library's allocator, with the
  // object's own size and alignment; allocation failure goes to the
  // allocation-error handler, so `new` never returns null.
  QUON_EXPORT static void* operator new(usize size);
  QUON_EXPORT static void* operator new(usize size, ::std::align_val_t align);
  QUON_EXPORT static void operator delete(void* ptr, usize size);
  QUON_EXPORT static void operator delete(void* ptr, usize size, ::std::align_val_t align);

 protected:
  Error() = default;
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
};

// Walks a chain of errors: each step yields the current error and moves to
// its `source`.
class Source {
 public:
  explicit Source(Option<const Error&> current) : current_(current) {}

  Option<const Error&> next() {
    Option<const Error&> out = current_;
    if (current_.is_some()) current_ = current_.unwrap_unchecked().source();
    return out;
  }
  Option<const Error&> current() const { return current_; }

 private:
  Option<const Error&> current_;
};

inline Source Error::sources() const { return Source(Option<const Error&>(*this)); }

// An error object on the heap, owned through the interface. Destroying it
// runs the object's destructor and frees its block with the object's size.
// A moved-from `BoxedError` holds nothing.
class BoxedError {
 public:
  // A new `E` built from `args`.
  template <class E, class... A>
    requires ::std::derived_from<E, Error>
  static BoxedError make(A&&... args) {
    return BoxedError(new E(::std::forward<A>(args)...));
  }
  // Safety: `ptr` must come from `new` of a type derived from `Error`, or
  // from `into_raw`.
  static BoxedError from_raw(Error* ptr) { return BoxedError(ptr); }

  BoxedError(BoxedError&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  BoxedError& operator=(BoxedError&& other) {
    if (this != &other) {
      delete ptr_;
      ptr_ = other.ptr_;
      other.ptr_ = nullptr;
    }
    return *this;
  }
  BoxedError(const BoxedError&) = delete;
  BoxedError& operator=(const BoxedError&) = delete;
  ~BoxedError() { delete ptr_; }

  Error& operator*() const { return *ptr_; }
  Error* operator->() const { return ptr_; }
  Error* get() const { return ptr_; }
  // Gives up ownership without destroying the object.
  Error* into_raw() && {
    Error* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  explicit BoxedError(Error* ptr) : ptr_(ptr) {}
  Error* ptr_;
};

}  // namespace quon::core::error

namespace quon::core::fmt {
template <class E>
  requires ::std::derived_from<E, error::Error>
struct Display<E> {
  static Result fmt(const E& e, Formatter& f) { return e.fmt_display(f); }
};
template <class E>
  requires ::std::derived_from<E, error::Error>
struct Debug<E> {
  static Result fmt(const E& e, Formatter& f) { return e.fmt_debug(f); }
};
template <>
struct Debug<error::Source> {
  static Result fmt(const error::Source& s, Formatter& f) {
    return f.debug_struct_field1_finish("Source", "current", s.current());
  }
};
template <>
struct Display<error::BoxedError> {
  static Result fmt(const error::BoxedError& e, Formatter& f) { return e->fmt_display(f); }
};
template <>
struct Debug<error::BoxedError> {
  static Result fmt(const error::BoxedError& e, Formatter& f) { return e->fmt_debug(f); }
};
}  // namespace quon::core::fmt
