// `Option<T>`: a value that may be absent.
//
//     Option<usize> find(Str s);
//     Option<usize> i = find("x");
//     if (i.is_some()) use(i.unwrap());
//     usize j = find("y").unwrap_or(0);
//     return None;  return Some(3);
//
// `Option<T&>` holds a reference. An `Option` must be looked at: dropping one
// unread does not compile. Unwrapping `None` panics at the caller's line.
#pragma once

#include <concepts>
#include "quon/core/construct_at.hpp"
#include <new>
#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/panic/location.hpp"

namespace quon::core::str {
// A bare declaration is enough for the `const Str&` parameters below. The full text view is
// included at the end of this header, because its searching members return options and need
// `Option` first.
class Str;
}
namespace quon {
using core::str::Str;
}

namespace quon::core::option {

// Panics with `msg`; the failure path of `Option::expect`.
[[noreturn]] QUON_EXPORT void expect_failed(const Str& msg, Location loc);

// Panics with "called `Option::unwrap()` on a `None` value".
[[noreturn]] QUON_EXPORT void unwrap_failed(Location loc);

// The constructor takes an `int` and is explicit, so `{}` cannot turn into a `NoneType`. That
// keeps `opt = {}` from having a second meaning through the `NoneType` constructor.
struct NoneType {
  explicit constexpr NoneType(int) {}
};
inline constexpr NoneType None{0};

// What `Some(v)` makes: converts to any `Option<T>` that can hold a `U`.
template <class U>
struct SomeValue {
  U value;
};
// The type is decayed, so an lvalue argument is copied into the result and an rvalue is moved.
// `Some(3)` is a `SomeValue<int>` and takes its final type only on conversion, for example to
// `Option<usize>`.
template <class U>
constexpr SomeValue<::std::decay_t<U>> Some(U&& value) {
  return {::std::forward<U>(value)};
}

template <class T>
class [[nodiscard]] Option;

template <class T>
inline constexpr bool is_option = false;
// Matches the reference form too, since `Option<X&>` is also an `Option<T>`. A const-qualified
// option type does not match, so strip qualifiers before asking.
template <class T>
inline constexpr bool is_option<Option<T>> = true;

// A union holds either `none_` or the value, and `some_` tells which. The rule behind every member
// is that `value_` is alive exactly while `some_` is true. Copy, move and destruction come in two
// constrained versions: defaulted where `T` is trivial for that operation, so that the option
// stays trivial as well, and handwritten otherwise.
template <class T>
class [[nodiscard]] Option {
  static_assert(!::std::is_reference_v<T> && !::std::is_void_v<T>);

 public:
  using Value = T;

  // Activates `none_`, so no `T` is built and `T` needs no default constructor.
  constexpr Option() : none_(), some_(false) {}
  constexpr Option(NoneType) : Option() {}
  // Tests for constructibility, not convertibility, so an explicit constructor of `T` is also used
  // here without being named.
  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Option(SomeValue<U>&& some) : value_(::std::move(some.value)), some_(true) {}
  template <class U>
    requires ::std::is_constructible_v<T, const U&>
  constexpr Option(const SomeValue<U>& some) : value_(some.value), some_(true) {}

  constexpr Option(const Option&)
    requires ::std::is_trivially_copy_constructible_v<T>
  = default;
  // Starts with `none_` active and builds a value only if `other` has one; reading `other.value_`
  // otherwise would touch an object that does not exist.
  constexpr Option(const Option& other)
    requires(::std::is_copy_constructible_v<T> && !::std::is_trivially_copy_constructible_v<T>)
      : none_(), some_(other.some_) {
    if (some_) ::std::construct_at(&value_, other.value_);
  }
  constexpr Option(Option&&)
    requires ::std::is_trivially_move_constructible_v<T>
  = default;
  // Moves the value but leaves `other.some_` set, so a moved-from option is still `Some`, holding
  // a moved-from value. Use `take()` where the source must become `None`.
  constexpr Option(Option&& other) noexcept(::std::is_nothrow_move_constructible_v<T>)
    requires(::std::is_move_constructible_v<T> && !::std::is_trivially_move_constructible_v<T>)
      : none_(), some_(other.some_) {
    if (some_) ::std::construct_at(&value_, ::std::move(other.value_));
  }
  // Trivial destruction is required as well, because a plain member-wise copy would overwrite a
  // live value without running its destructor.
  constexpr Option& operator=(const Option&)
    requires ::std::is_trivially_copy_assignable_v<T> && ::std::is_trivially_destructible_v<T>
  = default;
  constexpr Option& operator=(const Option& other)
    requires(::std::is_copy_constructible_v<T> &&
             !(::std::is_trivially_copy_assignable_v<T> && ::std::is_trivially_destructible_v<T>))
  {
    // Without this test, self-assignment would destroy the value in `reset()` and then find
    // nothing to copy.
    if (this != &other) {
      // Destroying and rebuilding means `T` needs only a copy constructor, not assignment. If that
      // constructor throws, the option is left as `None`, since `emplace` sets the flag last.
      reset();
      if (other.some_) emplace(other.value_);
    }
    return *this;
  }
  constexpr Option& operator=(Option&&)
    requires ::std::is_trivially_move_assignable_v<T> && ::std::is_trivially_destructible_v<T>
  = default;
  constexpr Option& operator=(Option&& other)
    requires(::std::is_move_constructible_v<T> &&
             !(::std::is_trivially_move_assignable_v<T> && ::std::is_trivially_destructible_v<T>))
  {
    if (this != &other) {
      // Same steps as copy assignment; the source again stays `Some` with a moved-from value.
      reset();
      if (other.some_) emplace(::std::move(other.value_));
    }
    return *this;
  }
  constexpr ~Option()
    requires ::std::is_trivially_destructible_v<T>
  = default;
  constexpr ~Option() noexcept(::std::is_nothrow_destructible_v<T>) { reset(); }

  constexpr bool is_some() const { return some_; }
  constexpr bool is_none() const { return !some_; }

  // The value. Panics: `None`, with "called `Option::unwrap()` on a `None` value".
  constexpr T& unwrap(Location loc = {}) & {
    if (!some_) unwrap_failed(loc);
    return value_;
  }
  constexpr const T& unwrap(Location loc = {}) const& {
    if (!some_) unwrap_failed(loc);
    return value_;
  }
  // Returns by value, so that unwrapping a temporary option does not leave a reference into it.
  constexpr T unwrap(Location loc = {}) && {
    if (!some_) unwrap_failed(loc);
    return ::std::move(value_);
  }
  // The value. Panics: `None`, with `msg`.
  constexpr T& expect(const Str& msg, Location loc = {}) & {
    if (!some_) expect_failed(msg, loc);
    return value_;
  }
  constexpr const T& expect(const Str& msg, Location loc = {}) const& {
    if (!some_) expect_failed(msg, loc);
    return value_;
  }
  constexpr T expect(const Str& msg, Location loc = {}) && {
    if (!some_) expect_failed(msg, loc);
    return ::std::move(value_);
  }
  // Safety: the option must be `Some`.
  constexpr T& unwrap_unchecked() & { return value_; }
  constexpr const T& unwrap_unchecked() const& { return value_; }
  constexpr T unwrap_unchecked() && { return ::std::move(value_); }

  // The caller builds `fallback` even when it goes unused; `unwrap_or_else` calls its function
  // only for `None`.
  constexpr T unwrap_or(T fallback) const& { return some_ ? value_ : ::std::move(fallback); }
  constexpr T unwrap_or(T fallback) && {
    return some_ ? ::std::move(value_) : ::std::move(fallback);
  }
  template <class F>
  constexpr T unwrap_or_else(F&& make) && {
    return some_ ? ::std::move(value_) : ::std::forward<F>(make)();
  }

  // `Some(f(value))`, or `None`.
  template <class F>
  constexpr auto map(F&& f) && -> Option<::std::invoke_result_t<F, T&&>> {
    if (!some_) return None;
    return Some(::std::forward<F>(f)(::std::move(value_)));
  }
  // Lends the value to `f` by const reference, so the option keeps it; the rvalue overload above
  // moves it into `f`.
  template <class F>
  constexpr auto map(F&& f) const& -> Option<::std::invoke_result_t<F, const T&>> {
    if (!some_) return None;
    return Some(::std::forward<F>(f)(value_));
  }
  // `f(value)` (itself an `Option`), or `None`.
  template <class F>
  constexpr auto and_then(F&& f) && -> ::std::invoke_result_t<F, T&&> {
    if (!some_) return None;
    return ::std::forward<F>(f)(::std::move(value_));
  }

  constexpr Option<const T&> as_ref() const;
  constexpr Option<T&> as_mut();

  // Moves the value out, leaving `None`.
  constexpr Option take() {
    // Moving alone would leave this option `Some`, so `reset()` must follow to destroy the
    // moved-from value and clear the flag. On `None` both steps do nothing and the result is
    // `None`.
    Option out(::std::move(*this));
    reset();
    return out;
  }
  // Stores `value` and returns the previous content.
  constexpr Option replace(T value) {
    // `take()` also leaves this option empty, which `emplace` relies on.
    Option out = take();
    emplace(::std::move(value));
    return out;
  }
  // Stores `value` (dropping any previous one) and returns it.
  template <class... A>
  constexpr T& insert(A&&... args) {
    // The old value dies before the new one is built, so `args` must not refer to it.
    reset();
    return emplace(::std::forward<A>(args)...);
  }
  // Calls `make` only on `None`; an existing value is kept and returned.
  template <class F>
  constexpr T& get_or_insert_with(F&& make) {
    if (!some_) emplace(::std::forward<F>(make)());
    return value_;
  }

  // Two `None`s are equal, and `None` never equals a `Some`. The values are compared only when
  // both exist. `other` is read through its public members because `Option<U>` may be a different
  // class, including the reference form.
  template <class U>
  constexpr bool operator==(const Option<U>& other) const {
    if (some_ != other.is_some()) return false;
    return !some_ || value_ == other.unwrap_unchecked();
  }
  constexpr bool operator==(NoneType) const { return !some_; }

 private:
  // The option must be `None` here: building over a live value would skip its destructor. The flag
  // is set after construction, so a throwing constructor leaves `None`.
  template <class... A>
  constexpr T& emplace(A&&... args) {
    ::std::construct_at(&value_, ::std::forward<A>(args)...);
    some_ = true;
    return value_;
  }
  // Does nothing on `None`, so it may be called repeatedly without destroying a value twice.
  constexpr void reset() {
    if (some_) {
      value_.~T();
      some_ = false;
    }
  }

  // Gives the union a member that can be active when there is no `T`.
  struct Empty {};
  union {
    Empty none_;
    T value_;
  };
  bool some_;
};

// An optional reference: a pointer that is null for `None`.
template <class T>
class [[nodiscard]] Option<T&> {
 public:
  using Value = T&;

  constexpr Option() : ptr_(nullptr) {}
  constexpr Option(NoneType) : ptr_(nullptr) {}
  // Keeps only the address, so the referenced object must outlive the option.
  constexpr Option(T& value) : ptr_(&value) {}
  // Lets `Some(&x)` make a reference option, since `Some(x)` would copy `x`. A null pointer comes
  // out as `None`.
  template <class U>
    requires ::std::is_convertible_v<U*, T*>
  constexpr Option(SomeValue<U*> some) : ptr_(some.value) {}

  constexpr bool is_some() const { return ptr_ != nullptr; }
  constexpr bool is_none() const { return ptr_ == nullptr; }
  // A const option still gives a `T&`: its constness covers the pointer, not the object behind it.
  constexpr T& unwrap(Location loc = {}) const {
    if (!ptr_) unwrap_failed(loc);
    return *ptr_;
  }
  constexpr T& expect(const Str& msg, Location loc = {}) const {
    if (!ptr_) expect_failed(msg, loc);
    return *ptr_;
  }
  constexpr T& unwrap_unchecked() const { return *ptr_; }
  constexpr T& unwrap_or(T& fallback) const { return ptr_ ? *ptr_ : fallback; }
  template <class F>
  constexpr auto map(F&& f) const -> Option<::std::invoke_result_t<F, T&>> {
    if (!ptr_) return None;
    return Some(::std::forward<F>(f)(*ptr_));
  }
  // A copy of the referenced value.
  constexpr Option<::std::remove_const_t<T>> cloned() const {
    if (!ptr_) return None;
    return Some(*ptr_);
  }

  // Compares the referenced values, not their addresses.
  template <class U>
  constexpr bool operator==(const Option<U>& other) const {
    if (is_some() != other.is_some()) return false;
    return !ptr_ || *ptr_ == other.unwrap_unchecked();
  }
  constexpr bool operator==(NoneType) const { return !ptr_; }

 private:
  T* ptr_;
};

// The result points into this option, so it must not be used once the value is taken, replaced or
// destroyed.
template <class T>
constexpr Option<const T&> Option<T>::as_ref() const {
  if (!some_) return None;
  return Option<const T&>(value_);
}
template <class T>
constexpr Option<T&> Option<T>::as_mut() {
  if (!some_) return None;
  return Option<T&>(value_);
}

}  // namespace quon::core::option

namespace quon {
using core::option::None;
using core::option::Option;
using core::option::Some;
}  // namespace quon

namespace quon::core::char_ {
// Defined here because its body needs the complete `Option`. Codes that `is_scalar_value` rejects
// give `None`, so the unchecked `Raw` constructor is reached only by accepted ones.
constexpr option::Option<Char> Char::from_u32(u32 code) {
  if (!is_scalar_value(code)) return option::None;
  return option::Some(Char(code, Raw{}));
}
}  // namespace quon::core::char_

// Options of text are everywhere; the text view (and its searching members,
// which return options) comes with them.
#include "quon/core/str/view.hpp"
