// `Result<T, E>`: a value or an error.
//
//     struct ParseError {};
//     Result<u32, ParseError> parse(Str s);
//     Result<u32, ParseError> twice(Str s) {
//       u32 n = QUON_TRY(parse(s));   // returns the error to our caller
//       return Ok(n * 2);
//     }
//     Result<void, ParseError> done() { return Ok(); }
//
// `T` may be `void`. A `Result` must be looked at: dropping one unread does
// not compile. Unwrapping the wrong side panics at the caller's line and shows
// the other side's Debug form.
#pragma once

#include <concepts>
#include "quon/core/construct_at.hpp"
#include <new>
#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/fmt/traits.hpp"
#include "quon/core/option.hpp"
#include "quon/core/panic/location.hpp"

namespace quon::core::result {

// Panics with `msg`, ": " and the Debug form of `*value`; the failure path of
// `unwrap`, `expect` and their `_err` forms.
[[noreturn]] QUON_EXPORT void unwrap_failed(Str msg, const void* value, fmt::FormatFn debug,
                                            Location loc);

// What `Ok(v)` and `Err(e)` make: they convert to any `Result` whose side can
// be built from them.
template <class T>
struct OkValue {
  T value;
};
template <>
struct OkValue<void> {};
template <class E>
struct ErrValue {
  E error;
};

template <class T>
constexpr OkValue<::std::decay_t<T>> Ok(T&& value) {
  return {::std::forward<T>(value)};
}
constexpr OkValue<void> Ok() { return {}; }
template <class E>
constexpr ErrValue<::std::decay_t<E>> Err(E&& error) {
  return {::std::forward<E>(error)};
}

namespace detail {
struct Unit {
  constexpr bool operator==(const Unit&) const = default;
};
template <class T>
using Stored = ::std::conditional_t<::std::is_void_v<T>, Unit, T>;

template <class T>
[[noreturn]] void fail_with_debug(Str msg, const T& value, Location loc) {
  static_assert(fmt::Implements<fmt::Debug, T>, "unwrapping needs Debug of the other side");
  unwrap_failed(msg, &value, &fmt::format_erased<fmt::Debug, T>, loc);
}
}  // namespace detail

template <class T, class E>
class [[nodiscard]] Result {
  using V = detail::Stored<T>;

 public:
  using Value = T;
  using Error = E;

  template <class U>
    requires(::std::is_void_v<T> && ::std::is_void_v<U>) ||
            (!::std::is_void_v<U> && ::std::is_constructible_v<V, U &&>)
  constexpr Result(OkValue<U>&& ok) : ok_(true) {
    if constexpr (::std::is_void_v<T>) {
      ::std::construct_at(&value_);
    } else {
      ::std::construct_at(&value_, ::std::move(ok.value));
    }
  }
  template <class U>
    requires ::std::is_constructible_v<E, U&&>
  constexpr Result(ErrValue<U>&& err) : ok_(false) {
    ::std::construct_at(&error_, ::std::move(err.error));
  }

  constexpr Result(const Result&)
    requires ::std::is_trivially_copy_constructible_v<V> &&
                 ::std::is_trivially_copy_constructible_v<E>
  = default;
  constexpr Result(const Result& other)
    requires(::std::is_copy_constructible_v<V> && ::std::is_copy_constructible_v<E> &&
             !(::std::is_trivially_copy_constructible_v<V> &&
               ::std::is_trivially_copy_constructible_v<E>))
      : ok_(other.ok_) {
    if (ok_)
      ::std::construct_at(&value_, other.value_);
    else
      ::std::construct_at(&error_, other.error_);
  }
  constexpr Result(Result&&)
    requires ::std::is_trivially_move_constructible_v<V> &&
                 ::std::is_trivially_move_constructible_v<E>
  = default;
  constexpr Result(Result&& other) noexcept(
      ::std::is_nothrow_move_constructible_v<V>&& ::std::is_nothrow_move_constructible_v<E>)
    requires(::std::is_move_constructible_v<V> && ::std::is_move_constructible_v<E> &&
             !(::std::is_trivially_move_constructible_v<V> &&
               ::std::is_trivially_move_constructible_v<E>))
      : ok_(other.ok_) {
    if (ok_)
      ::std::construct_at(&value_, ::std::move(other.value_));
    else
      ::std::construct_at(&error_, ::std::move(other.error_));
  }
  constexpr Result& operator=(Result other)
    requires ::std::is_move_constructible_v<V> && ::std::is_move_constructible_v<E>
  {
    destroy();
    ok_ = other.ok_;
    if (ok_)
      ::std::construct_at(&value_, ::std::move(other.value_));
    else
      ::std::construct_at(&error_, ::std::move(other.error_));
    return *this;
  }
  constexpr ~Result()
    requires ::std::is_trivially_destructible_v<V> && ::std::is_trivially_destructible_v<E>
  = default;
  constexpr ~Result() noexcept(
      ::std::is_nothrow_destructible_v<V>&& ::std::is_nothrow_destructible_v<E>) {
    destroy();
  }

  constexpr bool is_ok() const { return ok_; }
  constexpr bool is_err() const { return !ok_; }

  // The value. Panics: an error, with "called `Result::unwrap()` on an `Err`
  // value: " and the error's Debug form.
  constexpr decltype(auto) unwrap(Location loc = {}) && {
    if (!ok_) detail::fail_with_debug("called `Result::unwrap()` on an `Err` value", error_, loc);
    return ::std::move(*this).unwrap_unchecked();
  }
  constexpr decltype(auto) unwrap(Location loc = {}) & {
    if (!ok_) detail::fail_with_debug("called `Result::unwrap()` on an `Err` value", error_, loc);
    return unwrap_unchecked();
  }
  // The value. Panics: an error, with `msg`, ": " and the error's Debug form.
  constexpr decltype(auto) expect(Str msg, Location loc = {}) && {
    if (!ok_) detail::fail_with_debug(msg, error_, loc);
    return ::std::move(*this).unwrap_unchecked();
  }
  constexpr decltype(auto) expect(Str msg, Location loc = {}) & {
    if (!ok_) detail::fail_with_debug(msg, error_, loc);
    return unwrap_unchecked();
  }
  // The error. Panics: a value, with "called `Result::unwrap_err()` on an `Ok`
  // value: " and the value's Debug form.
  constexpr E unwrap_err(Location loc = {}) && {
    if (ok_) detail::fail_with_debug("called `Result::unwrap_err()` on an `Ok` value", value_, loc);
    return ::std::move(error_);
  }
  constexpr E& unwrap_err(Location loc = {}) & {
    if (ok_) detail::fail_with_debug("called `Result::unwrap_err()` on an `Ok` value", value_, loc);
    return error_;
  }
  constexpr E expect_err(Str msg, Location loc = {}) && {
    if (ok_) detail::fail_with_debug(msg, value_, loc);
    return ::std::move(error_);
  }

  // Safety: the result must be `Ok` (or `Err` for the `_err` forms).
  constexpr decltype(auto) unwrap_unchecked() && {
    if constexpr (::std::is_void_v<T>)
      return;
    else
      return T(::std::move(value_));
  }
  constexpr decltype(auto) unwrap_unchecked() & {
    if constexpr (::std::is_void_v<T>)
      return;
    else
      return static_cast<T&>(value_);
  }
  constexpr const V& unwrap_unchecked() const& { return value_; }
  constexpr E unwrap_err_unchecked() && { return ::std::move(error_); }
  constexpr const E& unwrap_err_unchecked() const& { return error_; }

  template <class U = T>
    requires(!::std::is_void_v<U>)
  constexpr U unwrap_or(U fallback) && {
    return ok_ ? ::std::move(value_) : ::std::move(fallback);
  }

  // The value as an `Option`, dropping any error.
  template <class U = T>
    requires(!::std::is_void_v<U>)
  constexpr Option<U> ok() && {
    if (!ok_) return None;
    return Some(::std::move(value_));
  }
  // The error as an `Option`.
  constexpr Option<E> err() && {
    if (ok_) return None;
    return Some(::std::move(error_));
  }
  constexpr Option<const E&> err() const& {
    if (ok_) return None;
    return Option<const E&>(error_);
  }

  // `Ok(f(value))` or the same error.
  template <class F>
  constexpr auto map(F&& f) && {
    using U = decltype(call(f));
    if (!ok_) return Result<U, E>(Err(::std::move(error_)));
    if constexpr (::std::is_void_v<U>) {
      call(f);
      return Result<U, E>(Ok());
    } else {
      return Result<U, E>(Ok(call(f)));
    }
  }
  // The same value or `Err(f(error))`.
  template <class F>
  constexpr auto map_err(F&& f) && {
    using G = ::std::invoke_result_t<F, E&&>;
    if (!ok_) return Result<T, G>(Err(::std::forward<F>(f)(::std::move(error_))));
    if constexpr (::std::is_void_v<T>)
      return Result<T, G>(Ok());
    else
      return Result<T, G>(Ok(::std::move(value_)));
  }
  // `f(value)` (itself a `Result` with the same error type) or the error.
  template <class F>
  constexpr auto and_then(F&& f) && {
    using R = decltype(call(f));
    if (!ok_) return R(Err(::std::move(error_)));
    return call(f);
  }

  constexpr bool operator==(const Result& other) const
    requires ::std::equality_comparable<V> && ::std::equality_comparable<E>
  {
    if (ok_ != other.ok_) return false;
    return ok_ ? value_ == other.value_ : error_ == other.error_;
  }

 private:
  template <class F>
  constexpr decltype(auto) call(F& f) {
    if constexpr (::std::is_void_v<T>)
      return f();
    else
      return f(::std::move(value_));
  }
  constexpr void destroy() {
    if (ok_)
      value_.~V();
    else
      error_.~E();
  }

  union {
    V value_;
    E error_;
  };
  bool ok_;
};

// Support for `QUON_TRY`: tells a failed `Result` or `Option` apart and
// returns what the enclosing function passes on.
template <class T, class E>
constexpr bool try_failed(const Result<T, E>& r) {
  return r.is_err();
}
template <class T, class E>
constexpr ErrValue<E> try_residual(Result<T, E>&& r) {
  return {::std::move(r).unwrap_err_unchecked()};
}
template <class T, class E>
constexpr decltype(auto) try_output(Result<T, E>&& r) {
  return ::std::move(r).unwrap_unchecked();
}
template <class T>
constexpr bool try_failed(const Option<T>& o) {
  return o.is_none();
}
template <class T>
constexpr option::NoneType try_residual(Option<T>&&) {
  return option::None;
}
template <class T>
constexpr decltype(auto) try_output(Option<T>&& o) {
  return ::std::move(o).unwrap_unchecked();
}

}  // namespace quon::core::result

namespace quon::core::fmt {
template <template <class> class Trait, class T>
Result format_erased(const void* value, Formatter& f) {
  return Trait<T>::fmt(*static_cast<const T*>(value), f);
}
}  // namespace quon::core::fmt

// Evaluates a `Result` (or `Option`): its value when it succeeded, otherwise
// returns its error (or `None`) from the enclosing function, converting the
// error to that function's error type.
#define QUON_TRY(...)                                                          \
  __extension__({                                                              \
    auto&& quon_try_value_ = (__VA_ARGS__);                                    \
    if (QUON_UNLIKELY(::quon::core::result::try_failed(quon_try_value_)))      \
      return ::quon::core::result::try_residual(::std::move(quon_try_value_)); \
    ::quon::core::result::try_output(::std::move(quon_try_value_));            \
  })

namespace quon {
using core::result::Err;
using core::result::Ok;
using core::result::Result;
}  // namespace quon
