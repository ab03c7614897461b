// `Cow<B>`: a borrowed view or the owned value behind it, for results that
// only sometimes need to allocate.
//
//     const u8 bytes[] = {'a', 0xFF};
//     Cow<Str> text = String::from_utf8_lossy(bytes);  // borrowed when valid
//     Str view = text;                                 // either way
//     String owned = ::std::move(text).into_owned();   // copies only if borrowed
//
// `B` is a copyable view type with a `ToOwned<B>` specialisation naming its
// owned form (`Str` owns as `String`).
#pragma once

#include "quon/core/construct_at.hpp"
#include <utility>

#include "quon/core/fmt.hpp"

namespace quon::alloc::borrow {

// Specialised for each view type `B`:
//   using Owned = ...;                  the owned form
//   static Owned to_owned(B view);      a copy
//   static B borrow(const Owned& o);    a view of it
template <class B>
struct ToOwned;

template <class B>
class Cow {
 public:
  using Owned = typename ToOwned<B>::Owned;

  static Cow borrowed(B view) { return Cow(view); }
  static Cow owned(Owned value) { return Cow(::std::move(value)); }

  Cow(Cow&& other) noexcept : owned_flag_(other.owned_flag_) {
    if (owned_flag_)
      ::std::construct_at(&owned_, ::std::move(other.owned_));
    else
      ::std::construct_at(&borrowed_, other.borrowed_);
  }
  Cow& operator=(Cow&& other) {
    if (this != &other) {
      destroy();
      ::std::construct_at(this, ::std::move(other));
    }
    return *this;
  }
  Cow(const Cow&) = delete;
  Cow& operator=(const Cow&) = delete;
  ~Cow() { destroy(); }

  // A borrowed `Cow` copies the view; an owned one clones the value.
  Cow clone() const { return owned_flag_ ? owned(owned_.clone()) : borrowed(borrowed_); }

  bool is_borrowed() const { return !owned_flag_; }
  bool is_owned() const { return owned_flag_; }
  // The view, whichever form is held.
  B borrow() const { return owned_flag_ ? ToOwned<B>::borrow(owned_) : borrowed_; }
  operator B() const { return borrow(); }

  // The owned value, copying the view first if needed.
  Owned& to_mut() {
    if (!owned_flag_) *this = owned(ToOwned<B>::to_owned(borrowed_));
    return owned_;
  }
  Owned into_owned() && {
    return owned_flag_ ? ::std::move(owned_) : ToOwned<B>::to_owned(borrowed_);
  }

  friend bool operator==(const Cow& a, const Cow& b) { return a.borrow() == b.borrow(); }
  friend bool operator==(const Cow& a, B b) { return a.borrow() == b; }

 private:
  explicit Cow(B view) : borrowed_(view), owned_flag_(false) {}
  explicit Cow(Owned&& value) : owned_(::std::move(value)), owned_flag_(true) {}
  void destroy() {
    if (owned_flag_) owned_.~Owned();
  }

  union {
    B borrowed_;
    Owned owned_;
  };
  bool owned_flag_;
};

}  // namespace quon::alloc::borrow

namespace quon {
using alloc::borrow::Cow;
}

namespace quon::core::fmt {
// A `Cow` formats as its view.
template <class B>
  requires Implements<Display, B>
struct Display<::quon::alloc::borrow::Cow<B>> {
  static Result fmt(const ::quon::alloc::borrow::Cow<B>& c, Formatter& f) {
    return Display<B>::fmt(c.borrow(), f);
  }
};
template <class B>
  requires Implements<Debug, B>
struct Debug<::quon::alloc::borrow::Cow<B>> {
  static Result fmt(const ::quon::alloc::borrow::Cow<B>& c, Formatter& f) {
    return Debug<B>::fmt(c.borrow(), f);
  }
};
}  // namespace quon::core::fmt
