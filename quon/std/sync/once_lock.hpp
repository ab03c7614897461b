// `OnceLock<T>`: a cell written at most once, safely from any thread.
//
//     #include "quon/std/io/error.hpp"
//     constinit OnceLock<String> NAME;
//     const String& n = NAME.get_or_init([] { return String::from("quon"); });
//     Result<void, String> again = NAME.set(String::from("other"));   // Err: full
//     Option<const String&> now = NAME.get();
//     Result<u32, io::Error> load();
//     constinit OnceLock<u32> LEVEL;
//     Result<const u32*, io::Error> c = LEVEL.get_or_try_init(load);  // retried after Err
//
// Initialisers racing for an empty cell run one at a time until one
// succeeds; the others wait, then see its value. An initialiser that fails
// or panics leaves the cell empty for the next caller. An initialiser must
// not touch its own cell: that waits forever.
#pragma once

#include "quon/core/construct_at.hpp"
#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/once.hpp"

namespace quon::std::sync {

template <class T>
class OnceLock {
 public:
  constexpr OnceLock() : once_(), slot_() {}
  OnceLock(const OnceLock&) = delete;
  OnceLock& operator=(const OnceLock&) = delete;
  ~OnceLock()
    requires ::std::is_trivially_destructible_v<T>
  = default;
  ~OnceLock() {
    if (is_initialized()) slot_.value.~T();
  }

  // The value, or `None` while the cell is empty (or being written).
  Option<const T&> get() const {
    if (!is_initialized()) return None;
    return slot_.value;
  }
  Option<T&> get_mut() {
    if (!is_initialized()) return None;
    return slot_.value;
  }

  // Stores `value` if the cell is empty; `Err(value)` when it is full.
  Result<void, T> set(T value) const {
    Option<T> offered = Some(::std::move(value));
    (void)get_or_init([&] { return offered.take().unwrap_unchecked(); });
    if (offered.is_some()) return Err(::std::move(offered).unwrap_unchecked());
    return Ok();
  }

  // The value, first storing `f()` if the cell is empty. Panics: whatever
  // `f` panics with (the cell stays empty).
  template <class F>
  const T& get_or_init(F&& f) const {
    auto never_fails = [&f]() -> Result<T, Never> { return Ok(T(::std::forward<F>(f)())); };
    return *get_or_try_init(never_fails).unwrap_unchecked();
  }

  // The value, first storing the value of `f()` (a `Result<T, E>`) if the
  // cell is empty; `f`'s error leaves the cell empty and is returned.
  template <class F, class R = ::std::invoke_result_t<F&&>>
  Result<const T*, typename R::Error> get_or_try_init(F&& f) const {
    if (QUON_LIKELY(is_initialized())) return Ok(&slot_.value);
    using E = typename R::Error;
    Option<E> error;
    once_.call_once_force([&](OnceState& state) {
      R made = ::std::forward<F>(f)();
      if (made.is_ok()) {
        ::std::construct_at(&slot_.value, ::std::move(made).unwrap_unchecked());
      } else {
        error = Some(::std::move(made).unwrap_err_unchecked());
        state.poison();  // open for another try
      }
    });
    if (error.is_some()) return Err(::std::move(error).unwrap_unchecked());
    return Ok(&slot_.value);
  }

  // The value, leaving the cell empty.
  Option<T> take() {
    if (!is_initialized()) return None;
    Option<T> out = Some(::std::move(slot_.value));
    slot_.value.~T();
    ::std::construct_at(&once_);
    return out;
  }
  Option<T> into_inner() && { return take(); }

 private:
  struct Never {};
  union Slot {
    constexpr Slot() : empty() {}
    ~Slot()
      requires ::std::is_trivially_destructible_v<T>
    = default;
    ~Slot() {}
    struct {
    } empty;
    T value;
  };

  QUON_INLINE bool is_initialized() const { return once_.is_completed(); }

  Once once_;
  mutable Slot slot_;
};

}  // namespace quon::std::sync

namespace quon::core::fmt {
// Once(5), or Once(Uninit) while empty.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::OnceLock<T>> {
  static Result fmt(const ::quon::std::sync::OnceLock<T>& cell, Formatter& f) {
    Option<const T&> value = cell.get();
    if (value.is_none()) return f.write_str("Once(Uninit)");
    return f.debug_tuple_field1_finish("Once", value.unwrap_unchecked());
  }
};
}  // namespace quon::core::fmt
